#include "ai/SystemPromptBuilder.h"
#include "ai/AssistantParameters.h"
#include "ai/PromptTexts.h"
#include "engine/DemoSequenceLibrary.h"
#include "engine/ParameterMetadata.h"
#include "engine/SoundRanges.h"
#include "engine/TembraAudioProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>

namespace
{
juce::StringArray linesOf (const juce::String& text)
{
    return juce::StringArray::fromLines (text);
}

juce::StringArray libraryIdsWithPrefix (const juce::String& prefix)
{
    juce::StringArray ids;
    for (auto& id : DemoSequenceLibrary::getAllIds())
        if (id.startsWith (prefix))
            ids.add (id);
    return ids;
}

// Every demo id the block names, wherever it appears.
std::set<std::string> demoIdsMentioned (const juce::String& text)
{
    std::set<std::string> found;
    for (auto& id : DemoSequenceLibrary::getAllIds())
        if (text.contains (id))
            found.insert (id.toStdString());
    return found;
}

void setReal (juce::AudioProcessorValueTreeState& tree, const char* id, float realValue)
{
    auto* parameter = tree.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
}

std::vector<juce::String> allPrompts()
{
    std::vector<juce::String> prompts{ SystemPromptBuilder::buildCompactSystemPrompt(),
                                       SystemPromptBuilder::buildRefinementPrompt(),
                                       SystemPromptBuilder::buildQuestionPrompt(),
                                       SystemPromptBuilder::buildParameterQuestionPrompt ({ "filter_cutoff" }),
                                       SystemPromptBuilder::buildAcknowledgmentPrompt(),
                                       SystemPromptBuilder::buildClassificationPrompt(),
                                       SystemPromptBuilder::buildSummarizationPrompt() };
    for (auto& soundClass : DemoSequenceLibrary::getSoundClasses())
        prompts.push_back (SystemPromptBuilder::buildCreationPrompt (soundClass));
    prompts.push_back (SystemPromptBuilder::buildCreationPrompt ({}));
    return prompts;
}
} // namespace

TEST (SystemPromptBuilder, ResponseFormatNamesOnlyTheIdsOfTheRequestedClass)
{
    for (auto& soundClass : DemoSequenceLibrary::getSoundClasses())
    {
        SCOPED_TRACE (soundClass);
        const auto prefix = SystemPromptBuilder::getDemoPrefix (soundClass);
        const auto classIds = libraryIdsWithPrefix (prefix);
        ASSERT_FALSE (classIds.isEmpty());

        const auto block = SystemPromptBuilder::getResponseFormatBlock (soundClass);
        EXPECT_TRUE (block.contains ("demo_sequence MUST be one of: " + classIds.joinIntoString (", ") + "\n"));
        EXPECT_TRUE (block.contains ("\"demo_sequence\": \"" + classIds[0] + "\""));
        for (auto& id : demoIdsMentioned (block))
            EXPECT_TRUE (juce::String (id).startsWith (prefix)) << id;
        EXPECT_TRUE (block.contains ("IMPORTANT: You MUST always set keyboard_octave and demo_sequence."));
    }
    EXPECT_EQ (SystemPromptBuilder::getDemoPrefix ("percussion"), "perc_");
    EXPECT_TRUE (
        SystemPromptBuilder::getResponseFormatBlock ("percussion").contains ("\"demo_sequence\": \"perc_kick\""));
}

TEST (SystemPromptBuilder, ResponseFormatFallsBackToTheFullListByClass)
{
    juce::StringArray expectedList{ "demo_sequence IDs by class (pick from YOUR sound class's row only):" };
    for (auto& soundClass : DemoSequenceLibrary::getSoundClasses())
    {
        juce::StringArray ids;
        for (auto* sequence : DemoSequenceLibrary::getSequencesForClass (soundClass))
            ids.add (sequence->id);
        expectedList.add ("  " + soundClass + ": " + ids.joinIntoString (", "));
    }
    const auto fullList = expectedList.joinIntoString ("\n") + "\n";

    struct Case
    {
        const char* soundClass;
        juce::StringArray demoIds;
        const char* why;
    };
    const Case cases[] = {
        { "bass", {}, "no patterns registered" },
        { "bass", { "pad_only" }, "none for this class" },
        { "", DemoSequenceLibrary::getAllIds(), "refinement has no class" },
        { "drums", DemoSequenceLibrary::getAllIds(), "not a class word" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        const auto block = SystemPromptBuilder::getResponseFormatBlock (c.soundClass, c.demoIds);
        EXPECT_TRUE (block.contains (fullList));
        EXPECT_TRUE (block.contains ("\"demo_sequence\": \"bass_sub_groove\""));
        EXPECT_FALSE (block.contains ("MUST be one of"));
    }
    EXPECT_NE (DemoSequenceLibrary::getSequence ("bass_sub_groove"), nullptr);
    EXPECT_TRUE (SystemPromptBuilder::buildRefinementPrompt().contains (fullList));
}

TEST (SystemPromptBuilder, DemoTableGroupsIdsByPrefixInItsOwnClassOrder)
{
    const juce::StringArray ids{ "pad_x", "odd_one", "bass_a", "perc_k", "bass_b", "arp_z", "pluckish" };
    const auto lines = linesOf (SystemPromptBuilder::getRules (ids));
    const auto header = lines.indexOf ("| Sound class | Preferred demo_sequence IDs |");
    ASSERT_GE (header, 0);
    EXPECT_EQ (lines[header + 1], "|-------------|------------------------------|");
    EXPECT_EQ (lines[header + 2], "| bass | bass_a, bass_b |");
    EXPECT_EQ (lines[header + 3], "| pad | pad_x |");
    EXPECT_EQ (lines[header + 4], "| perc | perc_k |");
    EXPECT_EQ (lines[header + 5], "| arp | arp_z |");
    EXPECT_EQ (lines[header + 6], "");
    EXPECT_EQ (lines[header + 7], "Examples of correct selection:");

    // With the real library every pattern appears in exactly one row.
    const auto rules = SystemPromptBuilder::getRules();
    for (auto& id : DemoSequenceLibrary::getAllIds())
    {
        int rows = 0;
        for (auto& line : linesOf (rules))
            if (line.startsWith ("| ") && (line.contains (" " + id + ",") || line.contains (" " + id + " |")))
                ++rows;
        EXPECT_EQ (rows, 1) << id;
    }
    EXPECT_TRUE (rules.startsWith ("## Rules"));
}

TEST (SystemPromptBuilder, ParameterQuestionWordingFollowsTheNumberOfParameters)
{
    const auto one = SystemPromptBuilder::parameterQuestionInstructions ({ "filter_cutoff" });
    for (auto* singular : { "this specific synth parameter: filter_cutoff.\n\n",
                            "unless the user explicitly asks you "
                            "to change it.\n",
                            "- You may ONLY change this parameter: filter_cutoff. NEVER change any other parameter, "
                            "keyboard_octave, or demo_sequence.\n",
                            "- Explain how it shapes the sound" })
        EXPECT_TRUE (one.contains (singular)) << singular;
    EXPECT_FALSE (one.contains ("these"));

    const auto two = SystemPromptBuilder::parameterQuestionInstructions ({ "filter_cutoff", "filter_resonance" });
    for (auto* plural : { "these specific synth parameters: filter_cutoff, filter_resonance.\n\n", "to change them.\n",
                          "- You may ONLY change these parameters: filter_cutoff, filter_resonance.",
                          "- Explain how they shape the sound" })
        EXPECT_TRUE (two.contains (plural)) << plural;
    EXPECT_TRUE (two.contains ("{\"explanation\": \"your answer\", \"parameters\": {}}"));
    EXPECT_TRUE (
        SystemPromptBuilder::buildSharedSystemPrompt().contains (SystemPromptBuilder::getCompactParameterTable()));
}

TEST (SystemPromptBuilder, CreationPromptAssemblesItsBlocksInOrder)
{
    const auto generic = SystemPromptBuilder::creationInstructions ({});
    EXPECT_TRUE (generic.startsWith ("## Task: create a new sound\nYou are creating a  sound from scratch for a "
                                     "subtractive synthesizer."));
    EXPECT_TRUE (generic.contains ("## Sound Design Guide (Generic)"));
    EXPECT_FALSE (generic.contains ("MUST be one of")) << "no class, no narrowed pattern list";
    EXPECT_TRUE (SystemPromptBuilder::buildCreationPrompt ({}).contains ("demo_sequence IDs by class"));

    // The shared part first (format, parameters, checklist, rules), then the class's task: its patterns and guide.
    const auto fx = SystemPromptBuilder::buildCreationPrompt ("fx");
    const int format = fx.indexOf ("Respond with JSON:");
    const int table = fx.indexOf ("## Parameters (");
    const int critical = fx.indexOf ("## CRITICAL: You MUST set ALL of these parameter groups:");
    const int rules = fx.indexOf ("## Rules");
    const int task = fx.indexOf ("## Task: create a new sound");
    const int patterns = fx.indexOf ("demo_sequence MUST be one of: fx_");
    const int guide = fx.indexOf ("## FX Sound Design Guide");
    EXPECT_TRUE (0 < format && format < table && table < critical && critical < rules && rules < task &&
                 task < patterns && patterns < guide)
        << format << " " << table << " " << critical << " " << rules << " " << task << " " << patterns << " " << guide;
    EXPECT_TRUE (fx.startsWith (SystemPromptBuilder::buildSharedSystemPrompt()));
    EXPECT_TRUE (fx.contains ("### Everyday & Imitative Sounds (sirens, rings, weather, foley)"));

    for (auto& soundClass : DemoSequenceLibrary::getSoundClasses())
    {
        const auto guideText = SystemPromptBuilder::getCreationDataForClass (soundClass);
        EXPECT_TRUE (guideText.contains ("Sound Design Guide")) << soundClass;
        EXPECT_FALSE (guideText.contains ("(Generic)")) << soundClass;
        EXPECT_TRUE (guideText.contains ("MUST SET:")) << soundClass;
    }
}

// What the model is told about how far a modulation reaches must be what the synth does.
TEST (SystemPromptBuilder, PromptsQuoteTheEnginesModulationRanges)
{
    auto number = [] (double value) { return juce::String ((int) std::round (value)); };
    const auto envelopePitch = (double) SoundRanges::envelopePitchSemitones;
    const auto mastery = PromptTexts::parameterMastery();
    const auto fx = SystemPromptBuilder::getCreationDataForClass ("fx");
    const auto percussion = SystemPromptBuilder::getCreationDataForClass ("percussion");

    struct Case
    {
        const juce::String& text;
        juce::String phrase;
    };
    const Case cases[] = {
        { mastery, "(up to " + number (SoundRanges::envelopeCutoffOctaves) + " octaves at 1.0)" },
        { mastery, "a pitch envelope (" + number (envelopePitch) + " semitones at amount 1.0)" },
        { mastery, juce::String::fromUTF8 ("depth 1.0 means only \xc2\xb1") + number (SoundRanges::lfoPitchSemitones) +
                       " semitones" },
        { fx, "(the LFO bends at most " + number (SoundRanges::lfoPitchSemitones) + " semitones)" },
        { percussion, "up to " + number (envelopePitch) + " semitones at filter_env_amount=1.0" },
        { percussion, "filter_env_amount 0.3-0.5 (about " + number (0.3 * envelopePitch) + "-" +
                          number (0.5 * envelopePitch) + " semitones)" },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (c.text.contains (c.phrase)) << c.phrase;

    EXPECT_TRUE (SystemPromptBuilder::buildCompactSystemPrompt().contains (mastery));
    for (auto& prompt : allPrompts())
        EXPECT_FALSE (prompt.contains ("{{")) << "every range name was replaced";
}

TEST (SystemPromptBuilder, CompactPromptAsksForAnOctaveInsideTheCataloguesRange)
{
    const auto& octave = *ParameterMetadata::findDefinition ("keyboard_octave");
    const auto range = juce::String ((int) octave.start) + "-" + juce::String ((int) octave.end);
    EXPECT_EQ (range, "0-7");
    EXPECT_TRUE (SystemPromptBuilder::buildCompactSystemPrompt().contains ("\"keyboard_octave\": <int " + range + ">"));
}

// The creation prompt's checklist is the catalogue by group: every parameter once, the master left alone, and for
// the effects only their switches.
TEST (SystemPromptBuilder, CreationChecklistNamesEveryParameterOfTheCatalogueByGroup)
{
    const auto lines = linesOf (SystemPromptBuilder::buildCreationPrompt ("pad"));
    int line = lines.indexOf ("## CRITICAL: You MUST set ALL of these parameter groups:");
    ASSERT_GE (line, 0);

    std::map<std::string, int> mentions;
    juce::StringArray titles;
    for (int number = 1; lines[++line].isNotEmpty(); ++number)
    {
        const auto entry = lines[line];
        ASSERT_TRUE (entry.startsWith (juce::String (number) + ". ")) << entry;
        titles.add (entry.fromFirstOccurrenceOf (". ", false, false).upToFirstOccurrenceOf (":", false, false));
        const auto list = entry.fromFirstOccurrenceOf (": ", false, false).toStdString();
        const std::regex identifier (R"(\b[a-z][a-z0-9]*(?:_[a-z0-9]+)+\b|\bpolyphony\b|\bportamento\b)");
        for (auto it = std::sregex_iterator (list.begin(), list.end(), identifier); it != std::sregex_iterator(); ++it)
            ++mentions[it->str()];
    }
    EXPECT_EQ (titles.joinIntoString (", "),
               "Oscillators, Mix, Filter, Mod envelope, Amp envelope, Modulation, Expression, Width, Effects, Global");

    for (auto* definition : ParameterMetadata::allDefinitions())
    {
        SCOPED_TRACE (definition->id);
        const bool named = definition->group != ParameterGroup::master &&
                           (definition->group != ParameterGroup::effects || definition->kind == ParameterKind::toggle);
        EXPECT_EQ (mentions[definition->id], named ? 1 : 0);
    }
}

TEST (SystemPromptBuilder, ParameterTableMatchesTheCatalogue)
{
    const auto table = SystemPromptBuilder::getCompactParameterTable();
    const auto lines = linesOf (table.trimEnd());
    const auto& patch = AssistantParameters::patchParameters();
    EXPECT_EQ (lines[0], "## Parameters (" + juce::String ((int) patch.size() + 1) +
                             " total: " + juce::String ((int) patch.size()) + " synth + keyboard_octave)");
    EXPECT_TRUE (lines[lines.size() - 1].startsWith ("keyboard_octave: int 0-7 (4)"));

    // Each entry "id: kind start-end unit (default)", checked against the catalogue's numbers.
    const std::regex numeric (R"(^(?:int|float) (-?[0-9.]+)(?:\(OSC1\))?(?:-| to )(-?[0-9.]+).*\(([-0-9.]+)\)$)");
    const std::regex choice (R"(^([a-z_|]+) \((?:default: )?([a-z_]+)\)( -- .*)?$)");
    std::set<std::string> described;
    for (int i = 1; i < lines.size(); ++i)
    {
        // Effect switches and their settings share a line, separated by " | " (choice names use a bare '|').
        auto rest = lines[i];
        while (rest.isNotEmpty())
        {
            const auto entry = rest.upToFirstOccurrenceOf (" | ", false, false);
            rest = rest.fromFirstOccurrenceOf (" | ", false, false);
            SCOPED_TRACE (entry.toStdString());

            const auto id = entry.upToFirstOccurrenceOf (": ", false, false);
            const auto description = entry.fromFirstOccurrenceOf (": ", false, false).toStdString();
            auto* definition = ParameterMetadata::findDefinition (id);
            ASSERT_NE (definition, nullptr);
            EXPECT_TRUE (described.insert (definition->id).second) << "described once";

            std::smatch match;
            switch (definition->kind)
            {
                case ParameterKind::floating:
                case ParameterKind::integer:
                    ASSERT_TRUE (std::regex_match (description, match, numeric));
                    EXPECT_FLOAT_EQ (std::stof (match[1].str()), definition->start);
                    EXPECT_FLOAT_EQ (std::stof (match[2].str()), definition->end);
                    EXPECT_FLOAT_EQ (std::stof (match[3].str()), definition->defaultValue);
                    EXPECT_EQ (description.rfind (definition->kind == ParameterKind::integer ? "int " : "float ", 0),
                               0u);
                    break;
                case ParameterKind::choice:
                    ASSERT_TRUE (std::regex_match (description, match, choice));
                    EXPECT_EQ (juce::String (match[1].str()),
                               AssistantParameters::choiceNames (id).joinIntoString ("|"));
                    EXPECT_EQ (juce::String (match[2].str()), AssistantParameters::fallbackChoiceName (id));
                    break;
                case ParameterKind::toggle:
                    EXPECT_EQ (description, definition->defaultValue >= 0.5f ? "bool (true)" : "bool (false)");
                    break;
                case ParameterKind::notInTree:
                    ADD_FAILURE();
                    break;
            }
        }
    }
    for (auto* definition : patch)
        EXPECT_EQ (described.count (definition->id), 1u) << definition->id;
    EXPECT_TRUE (table.contains ("lfo_target: filter_cutoff|osc_mix|pitch (filter_cutoff)\n"));
    EXPECT_TRUE (table.contains ("dist_enabled: bool (false) | dist_amount: float 0-1 (0)\n"));
}

// The teaching texts are hand-written; the reply parser only understands catalogue ids, names and ranges, so every
// identifier and every recipe value the model may copy must be one the synth accepts.
TEST (SystemPromptBuilder, EveryIdentifierAndRecipeValueInThePromptsIsValid)
{
    std::set<std::string> known{ "keyboard_octave", "demo_sequence", "flag_bug", "bug_reporting_enabled" };
    for (auto* definition : ParameterMetadata::allDefinitions())
    {
        known.insert (definition->id);
        for (auto& name : definition->choiceNames())
            known.insert (name.toStdString());
    }
    for (auto& id : DemoSequenceLibrary::getAllIds())
        known.insert (id.toStdString());

    const std::regex identifier (R"(\b[a-z][a-z0-9]*(?:_[a-z0-9]+)+\b)");
    const std::regex assignment (R"(\b([a-z][a-z0-9_]*)=(-?\d+(?:\.\d+)?|[a-z_]+))");
    int assignments = 0;
    for (auto& prompt : allPrompts())
    {
        const auto text = prompt.toStdString();
        for (auto it = std::sregex_iterator (text.begin(), text.end(), identifier); it != std::sregex_iterator(); ++it)
            EXPECT_EQ (known.count (it->str()), 1u) << "unknown identifier " << it->str();

        for (auto it = std::sregex_iterator (text.begin(), text.end(), assignment); it != std::sregex_iterator(); ++it)
        {
            const juce::String id ((*it)[1].str()), value ((*it)[2].str());
            if (id == "identifier")
                continue;
            ++assignments;
            SCOPED_TRACE ((id + "=" + value).toStdString());
            auto* definition = ParameterMetadata::findDefinition (id);
            ASSERT_NE (definition, nullptr);
            switch (definition->kind)
            {
                case ParameterKind::choice:
                    EXPECT_TRUE (AssistantParameters::choiceNames (id).contains (value));
                    break;
                case ParameterKind::toggle:
                    EXPECT_TRUE (value == "true" || value == "false");
                    break;
                case ParameterKind::integer:
                case ParameterKind::floating:
                    EXPECT_TRUE (value.containsOnly ("-0123456789."));
                    EXPECT_GE (value.getFloatValue(), definition->start);
                    EXPECT_LE (value.getFloatValue(), definition->end);
                    break;
                case ParameterKind::notInTree:
                    ADD_FAILURE();
                    break;
            }
        }
    }
    EXPECT_GT (assignments, 100) << "the recipes were found at all";
}

TEST (SystemPromptBuilder, PatchStateWritesNamesBooleansAndNumbers)
{
    TembraAudioProcessor processor;
    auto& tree = processor.apvts;
    setReal (tree, "osc1_waveform", 3);
    setReal (tree, "lfo_target", 3); // pulse width has no name on the assistant's side
    setReal (tree, "filter_env_target", 2);
    setReal (tree, "delay_enabled", 1);
    setReal (tree, "filter_cutoff", 1234.5f);
    setReal (tree, "osc2_pitch", -7);
    setReal (tree, "env_attack", 0.3f);

    const auto message = SystemPromptBuilder::buildPatchStateMessage (tree);
    ASSERT_TRUE (message.startsWith ("Current patch state:\n"));
    const auto json = message.fromFirstOccurrenceOf ("\n", false, false);
    EXPECT_FALSE (json.containsChar ('\n'));
    const auto state = juce::JSON::parse (json);
    ASSERT_TRUE (state.isObject());

    juce::StringArray keys;
    for (auto& property : state.getDynamicObject()->getProperties())
        keys.add (property.name.toString());
    juce::StringArray expectedKeys;
    for (auto* definition : AssistantParameters::patchParameters())
        expectedKeys.add (definition->id);
    EXPECT_EQ (keys, expectedKeys);
    EXPECT_FALSE (keys.contains ("keyboard_octave"));

    EXPECT_EQ (state["osc1_waveform"], juce::var ("square"));
    EXPECT_EQ (state["osc2_waveform"], juce::var ("square"));
    EXPECT_EQ (state["lfo_target"], juce::var ("filter_cutoff"));
    EXPECT_EQ (state["filter_env_target"], juce::var ("both"));
    EXPECT_TRUE (state["delay_enabled"].isBool() && (bool) state["delay_enabled"]);
    EXPECT_TRUE (state["reverb_enabled"].isBool() && !(bool) state["reverb_enabled"]);
    EXPECT_TRUE (state["filter_cutoff"].isDouble());
    EXPECT_NEAR ((double) state["filter_cutoff"], 1234.5, 0.05);
    EXPECT_TRUE (state["osc2_pitch"].isInt() || state["osc2_pitch"].isInt64());
    EXPECT_EQ ((int) state["osc2_pitch"], -7);
    EXPECT_TRUE (json.contains ("\"env_attack\": 0.3,")) << "no float noise";
}

TEST (AssistantParameters, MirrorTheCatalogueExceptOctaveAndThePulseWidthTarget)
{
    const auto& patch = AssistantParameters::patchParameters();
    EXPECT_EQ ((int) patch.size(), ParameterMetadata::numTreeParameters - 1);
    for (auto* definition : patch)
        EXPECT_NE (juce::String (definition->id), "keyboard_octave");

    EXPECT_EQ (AssistantParameters::choiceNames ("lfo_target").joinIntoString (","), "filter_cutoff,osc_mix,pitch");
    EXPECT_EQ (AssistantParameters::choiceName ("lfo_target", 3), "filter_cutoff");
    EXPECT_EQ (AssistantParameters::choiceName ("osc1_waveform", 9), "saw");
    EXPECT_EQ (AssistantParameters::choiceName ("lfo_waveform", -1), "sine");
    EXPECT_EQ (AssistantParameters::choiceName ("filter_env_target", 1), "pitch");
    EXPECT_TRUE (AssistantParameters::choiceNames ("filter_cutoff").isEmpty());
    EXPECT_EQ (AssistantParameters::fallbackChoiceName ("no_such_id"), "");
}
