/*
 * Builds the text prompts sent to the model and the JSON snapshot of the current patch. Much of
 * the text is derived rather than fixed: the parameter table, group checklist, effect patterns and
 * octave range read the parameter catalogue, and the demo lists and table read the demo library
 * through a fixed class-to-prefix table. buildSharedSystemPrompt joins the response format,
 * parameter table, checklist and ownership rules, and each build...Prompt appends one task block
 * to it through standalone, so the task always comes last. getRules and buildCompactSystemPrompt
 * build a separate long prompt from PromptTexts pieces and the rules text.
 */
#include "ai/SystemPromptBuilder.h"

#include "ai/AssistantParameters.h"
#include "ai/PromptTexts.h"
#include "engine/DemoSequenceLibrary.h"
#include "engine/ParameterMetadata.h"

#include <cmath>

using PromptTexts::utf8;

namespace
{
// Demo ids carry their class as a prefix. The rules' demo table lists the classes in this order, each row labelled
// by its prefix.
struct DemoPrefix
{
    // Matched exactly, case and all, by getDemoPrefix.
    const char* soundClass;
    // Includes the trailing underscore, which demoTable drops for the row label.
    const char* prefix;
};

// demoRowOf takes the first prefix that matches and demoTable prints rows in this order. No two of
// these eight prefixes overlap, so an id matches at most one row.
const DemoPrefix demoPrefixes[] = {
    { "bass", "bass_" }, { "lead", "lead_" },       { "pluck", "pluck_" }, { "pad", "pad_" },
    { "keys", "keys_" }, { "percussion", "perc_" }, { "fx", "fx_" },       { "arp", "arp_" },
};

// Used when the template needs an id and the class has none to offer; a test keeps it in the library.
constexpr const char* fallbackExampleDemoId = "bass_sub_groove";

// Counts patch parameters only; keyboard_octave is added separately in getCompactParameterTable's
// heading.
juce::String patchParameterCount()
{
    return juce::String ((int) AssistantParameters::patchParameters().size());
}

// ---- compact parameter table -------------------------------------------------------------------------------------

juce::String formatNumber (float value)
{
    // Values within 1e-6 of a whole number print as integers, so 2.0f gives "2". Others print with
    // three decimals and lose trailing zeros: 0.25 gives "0.250", then "0.25".
    if (std::abs (value - std::round (value)) < 1.0e-6f)
        return juce::String ((int) std::round (value));
    auto text = juce::String (value, 3);
    while (text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);
    return text;
}

// Units are not part of the catalogue, but its naming is systematic enough to derive them.
juce::String unitOf (const juce::String& id)
{
    // Checked by suffix: "chorus_rate" and "filter_cutoff" get " Hz". An id ending in "_release"
    // gets " s", and an id matching no suffix gets no unit.
    if (id.endsWith ("_detune"))
        return " cents";
    if (id.endsWith ("_attack") || id.endsWith ("_decay") || id.endsWith ("_release") || id.endsWith ("_time"))
        return " s";
    if (id.endsWith ("_rate") || id.endsWith ("_cutoff") || id.endsWith ("_tuning"))
        return " Hz";
    return {};
}

// A few parameters read better with a hint on what their ends mean.
juce::String rangeText (const ParameterDefinition& definition)
{
    const juce::String id (definition.id);
    // osc_mix labels its ends with the oscillators instead of a unit.
    if (id == "osc_mix")
        return formatNumber (definition.start) + "(OSC1)-" + formatNumber (definition.end) + "(OSC2)";
    // A range that starts below zero uses " to " so the minus sign is not read as a dash: -1 and 1
    // give "-1 to 1", while 0 and 1 give "0-1". The unit follows the end value only.
    const auto separator = definition.start < 0.0f ? " to " : "-";
    return formatNumber (definition.start) + separator + formatNumber (definition.end) + unitOf (id);
}

juce::String noteFor (const juce::String& id)
{
    // Only filter_env_target gets a note, and only choice and float lines append notes.
    if (id == "filter_env_target")
        return " -- pitch mode for kick/tom drums";
    return {};
}

// Only the first line spells out "default:"; later lines show the default in bare parentheses
// after the pattern the first one set, e.g. a float with range 0 to 1 and default 0.5 reads "id:
// float 0-1 (0.5)". notInTree gives an empty string.
juce::String describeParameter (const ParameterDefinition& definition, bool isFirstLine)
{
    const juce::String id (definition.id);
    const auto defaultLabel = isFirstLine ? "(default: " : "(";
    switch (definition.kind)
    {
        case ParameterKind::choice:
            return id + ": " + AssistantParameters::choiceNames (id).joinIntoString ("|") + " " + defaultLabel +
                   AssistantParameters::fallbackChoiceName (id) + ")" + noteFor (id);
        case ParameterKind::toggle:
            return id + ": bool " + defaultLabel + (definition.defaultValue >= 0.5f ? "true" : "false") + ")";
        case ParameterKind::integer:
            return id + ": int " + rangeText (definition) + " " + defaultLabel +
                   formatNumber (definition.defaultValue) + ")";
        case ParameterKind::floating:
            return id + ": float " + rangeText (definition) + " " + defaultLabel +
                   formatNumber (definition.defaultValue) + ")" + noteFor (id);
        case ParameterKind::notInTree:
            break;
    }
    return {};
}

// "dist_" for dist_enabled and dist_amount: an effect switch and its settings share one line.
juce::String effectGroupOf (const ParameterDefinition& definition)
{
    const juce::String id (definition.id);
    // The underscore is kept, so a switch's settings are found with startsWith on "dist_" rather
    // than "dist".
    return id.upToFirstOccurrenceOf ("_", true, false);
}

// ---- creation checklist -----------------------------------------------------------------------------------------

// For effects a creation names the switches: one effect on is enough, and its settings follow the switch.
juce::String groupChecklistEntry (ParameterGroup group)
{
    juce::StringArray ids;
    // This reads every catalogued definition of the group, not only the patch parameters the table
    // lists. For effects only the toggles are named.
    for (auto* definition : ParameterMetadata::allDefinitions())
        if (definition->group == group &&
            (group != ParameterGroup::effects || definition->kind == ParameterKind::toggle))
            ids.add (definition->id);
    if (group == ParameterGroup::effects)
        return "enable at least one of " + ids.joinIntoString (", ") + " and set its sub-params";
    return ids.joinIntoString (", ");
}

// Every group of the catalogue in the order a sound is built, but the master, which the rules leave alone.
juce::String groupChecklist()
{
    juce::String text;
    int number = 0;
    // Groups are visited by casting each index below count. number counts only printed groups, so
    // skipping master leaves no gap in the numbering.
    for (int index = 0; index < (int) ParameterGroup::count; ++index)
    {
        const auto group = (ParameterGroup) index;
        if (group == ParameterGroup::master)
            continue;
        text << ++number << ". " << ParameterMetadata::groupTitle (group) << ": " << groupChecklistEntry (group)
             << "\n";
    }
    return text;
}

juce::String keyboardOctaveRange()
{
    // Always printed with a dash, e.g. a range of 1 to 7 as "1-7", unlike rangeText's " to " for
    // negative starts.
    const auto& octave = ParameterMetadata::definitionOf (ParameterKey::keyboardOctave);
    return formatNumber (octave.start) + "-" + formatNumber (octave.end);
}

// ---- demo ids --------------------------------------------------------------------------------------------------

juce::StringArray idsWithPrefix (const juce::StringArray& demoIds, const juce::String& prefix)
{
    // An empty prefix matches every id, so callers check the prefix before trusting the result.
    juce::StringArray matching;
    for (auto& id : demoIds)
        if (id.startsWith (prefix))
            matching.add (id);
    return matching;
}

// The class of an id by its prefix, in table order: the first matching prefix wins.
const DemoPrefix* demoRowOf (const juce::String& id)
{
    // Returns a pointer into the static table, so demoTable can compare rows by address; an id
    // with none of the prefixes gets nullptr and appears in no row.
    for (auto& row : demoPrefixes)
        if (id.startsWith (row.prefix))
            return &row;
    return nullptr;
}

// Every class with its patterns, straight from the library, for prompts that have no class to narrow it to.
juce::String demoIdsByClass()
{
    // Rows come from the library's own class list rather than demoPrefixes, and this ignores any
    // demoIds a caller passed.
    auto text = juce::String ("demo_sequence IDs by class (pick from YOUR sound class's row only):\n");
    for (auto& soundClass : DemoSequenceLibrary::getSoundClasses())
    {
        juce::StringArray ids;
        for (auto* sequence : DemoSequenceLibrary::getSequencesForClass (soundClass))
            ids.add (sequence->id);
        text << "  " << soundClass << ": " << ids.joinIntoString (", ") << "\n";
    }
    return text;
}

juce::String demoTable (const juce::StringArray& demoIds)
{
    auto text = juce::String ("| Sound class | Preferred demo_sequence IDs |\n"
                              "|-------------|------------------------------|\n");
    // Rows without ids are left out. The label is the prefix without its underscore, so percussion
    // appears as "perc".
    for (auto& row : demoPrefixes)
    {
        juce::StringArray ids;
        for (auto& id : demoIds)
            if (demoRowOf (id) == &row)
                ids.add (id);
        if (!ids.isEmpty())
            text << "| " << juce::String (row.prefix).dropLastCharacters (1) << " | " << ids.joinIntoString (", ")
                 << " |\n";
    }
    return text;
}

// ---- rules -----------------------------------------------------------------------------------------------------

juce::StringArray effectSwitches()
{
    juce::StringArray switches;
    // Every toggle among the patch parameters is treated as an effect switch by the rules text.
    for (auto* definition : AssistantParameters::patchParameters())
        if (definition->kind == ParameterKind::toggle)
            switches.add (definition->id);
    return switches;
}

juce::String effectParameterPatterns()
{
    juce::StringArray patterns;
    for (auto& toggle : effectSwitches())
        patterns.add (toggle.upToFirstOccurrenceOf ("_", true, false) + "*");
    return patterns.joinIntoString (", ");
}

juce::String ownershipBlockText()
{
    // Used by both rulesText and buildSharedSystemPrompt, so the two prompts describe the
    // ownership block in the same words.
    return R"(## Parameter ownership block
Each user message begins with the block "[Current non-default parameters]", listing every changed parameter as identifier=value followed by (ai) or (user-edited).
- (ai): you set it earlier; change it when the request calls for it.
- (user-edited): the user set it by hand. It is their authoritative intent: build around it.
- Parameters not listed are at their defaults.
A "[LOCKED parameters ...]" block may follow: never change those.
)";
}

juce::String rulesText()
{
    // The text ends with the demo selection heading; getRules places the demo table directly after
    // it, so that section reads complete only in that order.
    return utf8 (R"(## Rules
- Output only parameter identifiers from the tables ()") +
           patchParameterCount() + utf8 (R"( parameters); never invent new ones
- Keep every value inside its range
- In refinements, change only the parameters relevant to the request
- Relative words ("more", "less") change a value by 10-25%; strong words ("very", "extremely", "much") by 25-50%
- For questions, set "parameters" to {} and answer in "explanation"
- Always set keyboard_octave and demo_sequence for the sound class
- When enabling an effect, also set its sub-parameters
- Leave master_volume and master_tuning alone unless the user asks
- Leave polyphony alone unless the user asks for mono or poly, or the sound class requires it
- Teach in every reply: say why, not only what
- Warn proactively about mistakes the user is about to make
- Be honest about sounds this synth cannot make (FM bells, oscillator-sync leads): say so and offer the closest approximation
- The synth has a single LFO: one modulation target at a time

)") + ownershipBlockText() +
           utf8 (R"(
## Follow-up questions
End with one or two short follow-up questions or suggestions ("Want more movement? Try a slow LFO on the cutoff."), unless the user is clearly done.

## Parameter heuristics (defaults that match common usage)
- filter_cutoff starting points: bass 200–800 Hz, plucks 4000–8000 Hz, leads 2000–5000 Hz, pads/strings/keys 1000–4000 Hz, hi-hats 8000+ Hz; otherwise 2000 Hz. Above 10 kHz sounds thin on dark sounds; below 150 Hz sounds muffled.
- chorus_rate: pads 0.2–0.5 Hz, leads 0.4–1.0 Hz, otherwise 0.4 Hz. Never set chorus_rate above 1.5 Hz unless the user asks for speed ("fast vibrato", "warble", "fast chorus").
- Oscillator-mix safety: if osc_mix > 0.8 then osc2_level >= 0.1; if osc_mix < 0.2 then osc1_level >= 0.1 (not needed when noise_level >= 0.3).
- Effect enable rule: writing any effect parameter ()") +
           effectParameterPatterns() + ") requires setting its switch (" + effectSwitches().joinIntoString (", ") +
           utf8 (R"() to true.

## Demo sequence selection
Pick demo_sequence from the row of the matching sound class only. If no class fits, leave it empty (""). Only the ids in this table are valid; any other id is dropped.

)");
}

juce::String rulesClosingText()
{
    // The selection examples are fixed text and do not follow the demoIds passed to getRules.
    return utf8 (R"(
Examples of correct selection:
- "snappy snare" → percussion → perc_snare
- "warm pad" → pad → pad_slow_progression or pad_ambient_drift
- "acid bass" → bass → bass_acid_walk
- "bright pluck" → pluck → pluck_ascending_arp
Never pick an id from another class's row, even when its name sounds right.

## Capability honesty (synth limitations)
This synth has two oscillators (sine, triangle, saw, square), a noise source, one multi-mode filter (lowpass, highpass, bandpass), ADSR amp and mod envelopes, one LFO, unison and four effects (distortion, chorus, delay, reverb). It has no FM, additive, granular or wavetable synthesis, no sample playback and no physical modelling. When a request needs one of those, say so up front and build the best approximation.

## Velocity tracking — diagnosing user confusion
If velocity feels inverted or seems to do nothing, the cause is usually the controller's velocity curve or normal envelope behaviour, not a fault. velocity_to_filter opens the filter further on harder notes; velocity_to_amp makes harder notes louder (0 ignores velocity).

## Bug acknowledgment
The context block carries bug_reporting_enabled = true | false. When the user reports a bug: acknowledge it briefly, set "flag_bug": true in your JSON, never claim to have changed settings or fixed anything, and never ask the user to find or send files. The application adds the standard bug-report note itself.)");
}

// ---- small fixed prompts -----------------------------------------------------------------------------------------

juce::String questionReplyFormat()
{
    // Shared by both question tasks, so both ask for an empty parameters object.
    return "Return JSON:\n```json\n{\"explanation\": \"your answer\", \"parameters\": {}}\n```\n";
}

// The real value of a parameter for the model: numbers in the parameter's own units, without the float noise
// (0.30000001192...) that would cost tokens and teach nothing.
juce::var realValueOf (const ParameterDefinition& definition, const juce::RangedAudioParameter& parameter)
{
    // getValue is normalised to 0..1; convertFrom0to1 maps it back to the parameter's own range.
    const float real = parameter.convertFrom0to1 (parameter.getValue());
    if (definition.kind == ParameterKind::integer)
        return (int) std::round (real);
    // Non-integers are rounded to six decimals, so 0.30000001192 becomes 0.3.
    return std::round ((double) real * 1.0e6) / 1.0e6;
}
} // namespace

// An unknown or empty class gives an empty string, which callers take as no class.
juce::String SystemPromptBuilder::getDemoPrefix (const juce::String& soundClass)
{
    for (auto& row : demoPrefixes)
        if (soundClass == row.soundClass)
            return row.prefix;
    return {};
}

juce::String SystemPromptBuilder::getCompactParameterTable()
{
    // The heading adds one for keyboard_octave: 50 patch parameters give "51 total: 50 synth +
    // keyboard_octave".
    auto text = "## Parameters (" + juce::String ((int) AssistantParameters::patchParameters().size() + 1) +
                " total: " + patchParameterCount() + " synth + keyboard_octave)\n";

    juce::StringArray lines;
    juce::String effectPrefix;
    for (auto* definition : AssistantParameters::patchParameters())
    {
        // lines is empty only for the very first entry, so only that one carries "default:".
        const auto entry = describeParameter (*definition, lines.isEmpty());
        // An effect's settings continue the line its switch started.
        if (definition->kind != ParameterKind::toggle && effectPrefix.isNotEmpty() &&
            juce::String (definition->id).startsWith (effectPrefix))
        {
            lines.getReference (lines.size() - 1) << " | " << entry;
            continue;
        }
        // Any line that starts fresh resets the prefix; a non-toggle clears it, so a later
        // parameter sharing the prefix starts its own line.
        effectPrefix = definition->kind == ParameterKind::toggle ? effectGroupOf (*definition) : juce::String();
        lines.add (entry);
    }
    text << lines.joinIntoString ("\n") << "\n";

    // keyboard_octave is listed last, in the short default form; it is left out when
    // findDefinition finds nothing.
    if (auto* octave = ParameterMetadata::findDefinition (AssistantParameters::keyboardOctaveId))
        text << describeParameter (*octave, false) << "\n";
    return text;
}

juce::String SystemPromptBuilder::getResponseFormatBlock (const juce::String& soundClass)
{
    return getResponseFormatBlock (soundClass, DemoSequenceLibrary::getAllIds());
}

juce::String SystemPromptBuilder::getResponseFormatBlock (const juce::String& soundClass,
                                                          const juce::StringArray& demoIds)
{
    // This fallback id stays for an empty or unknown class, and for a class with no ids in
    // demoIds.
    juce::String exampleId = fallbackExampleDemoId;
    juce::String idConstraint;

    const auto prefix = getDemoPrefix (soundClass);
    if (prefix.isNotEmpty())
    {
        const auto classIds = idsWithPrefix (demoIds, prefix);
        if (!classIds.isEmpty())
        {
            // The class's first id becomes the example in the JSON template below.
            exampleId = classIds[0];
            idConstraint = "demo_sequence MUST be one of: " + classIds.joinIntoString (", ") + "\n" +
                           "NEVER use a demo_sequence id from another sound class.\n";
        }
    }
    // Without a usable class, the whole by-class listing is given, read from the library rather
    // than from demoIds.
    if (idConstraint.isEmpty())
        idConstraint = demoIdsByClass();

    return "Respond with JSON:\n"
           "```json\n"
           "{\n"
           "  \"explanation\": \"What you changed and why (1-3 sentences)\",\n"
           "  \"parameters\": { \"<parameter id>\": <value>, ... },  // only include parameters you are setting\n"
           "  \"keyboard_octave\": 4,\n"
           "  \"demo_sequence\": \"" +
           exampleId +
           "\"\n"
           "}\n"
           "```\n"
           "Reply with a plain JSON object: no comments, no placeholders.\n"
           "IMPORTANT: You MUST always set keyboard_octave and demo_sequence.\n"
           "keyboard_octave: Bass/Kick=1-2, Pad/Keys=3-4, Lead/Pluck/Arp=4-5, Hi-hat/FX=5-6.\n" +
           idConstraint +
           "Parameter values: choice params as strings (\"saw\",\"sine\",etc), bools as true/false, numbers as "
           "numbers.\n";
}

juce::String SystemPromptBuilder::getCreationDataForClass (const juce::String& soundClass)
{
    return PromptTexts::classGuide (soundClass);
}

juce::String SystemPromptBuilder::getRules()
{
    return getRules (DemoSequenceLibrary::getAllIds());
}

juce::String SystemPromptBuilder::getRules (const juce::StringArray& demoIds)
{
    // The order matters: rulesText ends on the demo heading, the table fills that section, and the
    // closing text carries on after it.
    return rulesText() + demoTable (demoIds) + rulesClosingText();
}

juce::String SystemPromptBuilder::buildCompactSystemPrompt()
{
    // Uses getRules with every library id.
    return PromptTexts::roleDefinition() + "\n\n" +
           "Respond with JSON: {\"explanation\": \"...\", \"parameters\": {only changed params}, "
           "\"keyboard_octave\": <int " +
           keyboardOctaveRange() + ">, \"demo_sequence\": <string>}.\n\n" + PromptTexts::educationalStyle() + "\n\n" +
           PromptTexts::parameterMastery() + "\n\n" + PromptTexts::soundClassReference() + "\n\n" + getRules();
}

juce::String SystemPromptBuilder::buildSharedSystemPrompt()
{
    // The empty class gives the fallback example id and the full by-class demo list, since this
    // one prompt serves every task.
    return "You are Tembra, a synthesizer assistant and sound design teacher inside a two-oscillator subtractive "
           "synthesizer. You create and modify patches and answer questions about them.\n\n" +
           getResponseFormatBlock ({}) + "\n" + getCompactParameterTable() + "\n" +
           "## CRITICAL: You MUST set ALL of these parameter groups:\n" + groupChecklist() +
           "\nWhen creating a new sound, set every group above: a professional patch sets 30-45 parameters. Do NOT be "
           "conservative.\n"
           "\n"
           "## Rules\n"
           "- Explain your sound design choices with acoustic reasoning\n"
           "- All values must be within the specified ranges\n"
           "- When enabling an effect, also set reasonable values for its sub-parameters\n"
           "\n" +
           ownershipBlockText() +
           "\n"
           "## The task block\n"
           "Every request ends with a block that starts with \"## Task:\" and says what this reply must be: a new "
           "sound, a change, an answer, a thank-you, a classification or a summary. Where it differs from the format "
           "above, the task block wins.\n";
}

juce::String SystemPromptBuilder::creationInstructions (const juce::String& soundClass)
{
    juce::String demoConstraint;
    const auto prefix = getDemoPrefix (soundClass);
    // For an empty prefix this would list every id; the check on the next line keeps that list out
    // of the prompt.
    const auto classIds = idsWithPrefix (DemoSequenceLibrary::getAllIds(), prefix);
    if (prefix.isNotEmpty() && !classIds.isEmpty())
        demoConstraint = "demo_sequence MUST be one of: " + classIds.joinIntoString (", ") + "\n";

    // "The checklist above" refers to groupChecklist in the shared prompt, so this block reads
    // correctly only after it, as standalone places it.
    return "## Task: create a new sound\n"
           "You are creating a " +
           soundClass +
           " sound from scratch for a subtractive synthesizer. Reply with the JSON object and set every parameter "
           "group of the checklist above.\n" +
           demoConstraint + "\n" + getCreationDataForClass (soundClass);
}

juce::String SystemPromptBuilder::refinementInstructions()
{
    return "## Task: modify the current patch\n"
           "Modify the current patch based on the user's request. Reply with the JSON object.\n"
           "- Only change parameters relevant to the user's request\n"
           "- Relative adjustments: \"more\"/\"less\" = 10-25% change, \"much more\"/\"much less\" = 25-50%, "
           "\"slightly\" = 5-10%\n"
           "- Explain what you changed and why with acoustic reasoning (1-3 sentences)\n"
           "- Do NOT change master_volume or master_tuning unless specifically asked\n"
           "- If the sound class changes significantly (e.g. bass to pad), set keyboard_octave and demo_sequence "
           "accordingly\n"
           "- When enabling an effect, also set reasonable values for its sub-parameters\n"
           "- Do not change polyphony unless the user requests mono/poly or the sound class requires it\n";
}

juce::String SystemPromptBuilder::questionInstructions()
{
    return "## Task: answer a question\n"
           "Answer the user's question about synthesis, sound design, or their current patch as a synthesizer "
           "teacher.\n" +
           questionReplyFormat() +
           "CRITICAL RULES:\n"
           "- NEVER include any parameters. The parameters object MUST be empty: {}\n"
           "- Do NOT set keyboard_octave or demo_sequence\n"
           "- Only answer the question. Do not modify the sound.\n"
           "- Answer clearly and concisely (under 200 words)\n"
           "- Reference the user's current patch state when relevant\n";
}

juce::String SystemPromptBuilder::parameterQuestionInstructions (const juce::StringArray& parameterIds)
{
    // More than one id picks plural wording; one id or an empty list uses the singular.
    const bool plural = parameterIds.size() > 1;
    const auto list = parameterIds.joinIntoString (", ");
    return "## Task: answer a question about parameters\n"
           "The user is asking about " +
           juce::String (plural ? "these specific synth parameters: " : "this specific synth parameter: ") + list +
           ".\n\n" + "Answer their question in the context of the current patch and the conversation so far.\n\n" +
           questionReplyFormat() + "\n" + "CRITICAL RULES:\n" +
           "- Primarily answer and inform. Keep the parameters object EMPTY ({}) unless the user explicitly asks you "
           "to change " +
           (plural ? "them." : "it.") + "\n" + "- You may ONLY change " +
           (plural ? "these parameters" : "this parameter") + ": " + list +
           ". NEVER change any other parameter, keyboard_octave, or demo_sequence.\n" + "- Explain how " +
           (plural ? "they shape" : "it shapes") + " the sound, referencing the current value(s).\n" +
           "- Answer clearly and concisely (under 200 words).\n";
}

juce::String SystemPromptBuilder::acknowledgmentInstructions()
{
    return "## Task: reply to thanks\n"
           "The user just gave you positive feedback. Respond with a short, warm acknowledgment in 1-2 sentences. Do "
           "NOT change any synth parameters. Do NOT change the keyboard_octave. Do NOT change the demo_sequence. Do "
           "NOT mention specific parameter values. Just acknowledge their feedback warmly and optionally offer one "
           "short suggestion for what they could try next if they want.\n"
           "Respond with PLAIN TEXT only, no JSON. Just your warm reply.";
}

juce::String SystemPromptBuilder::soundClassInstructions()
{
    return "## Task: classify the sound request\n"
           "Classify the user's sound request below. Return JSON: {\"class\": \"<category>\", \"variant\": "
           "\"<specific type, a few words>\"}\n"
           "\n"
           "Categories:\n"
           "- bass: sub, reese, acid, pluck bass, wobble, 808, funk, FM\n"
           "- pad: warm analog, shimmering, dark ambient, string, glass, evolving\n"
           "- lead: classic mono, supersaw, acid, soft, screaming, trance\n"
           "- pluck: basic, bell, crystal, marimba, guitar-like\n"
           "- arp: classic, techno, ambient, trance\n"
           "- keys: rhodes, organ, clav, piano, electric piano\n"
           "- fx: riser, sweep, impact, texture, noise, cinematic\n"
           "- percussion: kick, snare, hihat, clap, tom, cymbal, cowbell, rim\n"
           "\n"
           "Pick the most likely category. For the variant, name the specific sound type in a few words.";
}

juce::String SystemPromptBuilder::requestTypeInstructions()
{
    return "## Task: classify the message\n"
           "Classify the user's message below into one of these types: Creation, Refinement, Question, "
           "Acknowledgment. Respond with EXACTLY ONE WORD (the type name), not JSON.\n"
           "- Use 'Creation' if the user is asking to make a new sound.\n"
           "- Use 'Refinement' if the user is asking to tweak an existing sound.\n"
           "- Use 'Question' if the user is asking how something works.\n"
           "- Use 'Acknowledgment' if the user is expressing satisfaction or thanks without asking for any change.\n"
           "If unsure, default to 'Refinement'.";
}

juce::String SystemPromptBuilder::summaryInstructions()
{
    return "## Task: summarize the conversation\n"
           "Summarize the synth-design conversation above (the earlier summary, when there is one, and every turn "
           "since) in 150-200 tokens, not JSON, covering:\n"
           "\n"
           "- What sound the user is trying to make (specific descriptions, references, instruments)\n"
           "- Key design decisions made so far (specific parameters or directions tried)\n"
           "- Anything the user explicitly liked or rejected\n"
           "- Any open issues / unresolved feedback\n"
           "\n"
           "Use plain bullet text. Do not include parameter values unless the user mentioned them by name. Do not "
           "summarize the AI's verbose explanations -- focus on the user's intent and the design trajectory.\n"
           "\n"
           "Respond with ONLY the summary text, no preamble or sign-off.";
}

juce::String SystemPromptBuilder::standalone (const juce::String& instructions)
{
    // The task block always follows the shared prompt, matching its rule that the task block wins
    // where the two differ.
    return buildSharedSystemPrompt() + "\n" + instructions;
}

juce::String SystemPromptBuilder::buildCreationPrompt (const juce::String& soundClass)
{
    return standalone (creationInstructions (soundClass));
}

juce::String SystemPromptBuilder::buildRefinementPrompt()
{
    return standalone (refinementInstructions());
}

juce::String SystemPromptBuilder::buildQuestionPrompt()
{
    return standalone (questionInstructions());
}

juce::String SystemPromptBuilder::buildParameterQuestionPrompt (const juce::StringArray& parameterIds)
{
    return standalone (parameterQuestionInstructions (parameterIds));
}

juce::String SystemPromptBuilder::buildAcknowledgmentPrompt()
{
    return standalone (acknowledgmentInstructions());
}

juce::String SystemPromptBuilder::buildClassificationPrompt()
{
    return standalone (soundClassInstructions());
}

juce::String SystemPromptBuilder::buildSummarizationPrompt()
{
    return standalone (summaryInstructions());
}

juce::String SystemPromptBuilder::buildPatchStateMessage (const juce::AudioProcessorValueTreeState& tree)
{
    auto state = juce::DynamicObject::Ptr (new juce::DynamicObject());
    for (auto* definition : AssistantParameters::patchParameters())
    {
        auto* parameter = tree.getParameter (definition->id);
        // Catalogued parameters that this tree lacks are left out of the message rather than sent
        // as defaults.
        if (parameter == nullptr)
            continue;

        const juce::Identifier key (definition->id);
        switch (definition->kind)
        {
            case ParameterKind::choice:
            {
                // The normalised value is mapped back to an index and rounded: a three-choice
                // parameter at 0.5 maps to 1.0, index 1, the second name.
                const auto index = (int) std::round (parameter->convertFrom0to1 (parameter->getValue()));
                state->setProperty (key, AssistantParameters::choiceName (definition->id, index));
                break;
            }
            case ParameterKind::toggle:
                // Toggles are read straight from the normalised value, true from 0.5 up.
                state->setProperty (key, parameter->getValue() >= 0.5f);
                break;
            case ParameterKind::integer:
            case ParameterKind::floating:
            case ParameterKind::notInTree:
                // notInTree goes the numeric way too: rounded to an integer for the integer kind,
                // to six decimals otherwise.
                state->setProperty (key, realValueOf (*definition, *parameter));
                break;
        }
    }
    // Printed on one line, with at most 15 decimal places per number.
    return "Current patch state:\n" + juce::JSON::toString (juce::var (state.get()), true, 15);
}
