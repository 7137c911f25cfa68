#include "ai/BuiltInLessons.h"

#include "ai/BuiltInSound.h"
#include "ai/PromptTexts.h"
#include "engine/ValueFormatter.h"

namespace BuiltInLessons
{
namespace
{
const juce::String arrow = juce::String::fromUTF8 (" \xe2\x86\x92 ");
const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

juce::String quoted (const juce::String& text)
{
    return juce::String::fromUTF8 ("\xe2\x80\x9c") + text + juce::String::fromUTF8 ("\xe2\x80\x9d");
}

juce::String sentenceCase (juce::String text)
{
    return text.substring (0, 1).toUpperCase() + text.substring (1);
}

juce::String measureText (SoundMeasure measure, const SoundFigures& figures)
{
    switch (measure)
    {
        case SoundMeasure::loudness:
            return juce::String (figures.loudnessDb, 1) + " dB";
        case SoundMeasure::brightness:
            return ValueFormatter::hertz (figures.centroidHz);
        case SoundMeasure::attack:
            return ValueFormatter::seconds (figures.attackSeconds);
        case SoundMeasure::release:
            return ValueFormatter::seconds (figures.releaseSeconds);
        case SoundMeasure::width:
            return juce::String (juce::roundToInt (figures.width * 100.0)) + " %";
    }
    return {};
}

const char* measureName (SoundMeasure measure)
{
    switch (measure)
    {
        case SoundMeasure::loudness:
            return "level";
        case SoundMeasure::brightness:
            return "spectral centre";
        case SoundMeasure::attack:
            return "attack";
        case SoundMeasure::release:
            return "ring-out";
        case SoundMeasure::width:
            return "stereo width";
    }
    return "";
}

// "Filter Cutoff 8.00 kHz → 2.40 kHz (Frequency where the filter cuts. The main brightness control.)" for the
// knob that moved most visibly: the first of the word's moves that changed.
juce::String leadingKnob (const BuiltInAssistant::WordOutcome& outcome)
{
    for (size_t i = 0; i < outcome.valuesAfter.size(); ++i)
    {
        const auto& before = outcome.valuesBefore[i];
        const auto& after = outcome.valuesAfter[i];
        if (std::abs (before.rawValue - after.rawValue) < 1.0e-6f)
            continue;
        const auto& definition = *after.definition;
        return ValueFormatter::nameOf (definition) + " " + ValueFormatter::format (definition, before.rawValue) +
               arrow + ValueFormatter::format (definition, after.rawValue) + " (" + definition.description + ")";
    }
    return {};
}

juce::String wordSentence (const BuiltInAssistant::WordOutcome& outcome)
{
    const auto& word = *outcome.word;
    const auto knob = leadingKnob (outcome);
    if (knob.isEmpty())
        return "For " + quoted (outcome.form) + " nothing could move: its knobs are locked or already at their ends.";

    juce::String sentence = "For " + quoted (outcome.form) + ": " + knob + dash + word.why + ".";
    if (word.measure.has_value())
    {
        const auto measure = *word.measure;
        sentence << " Measured " << measureName (measure) << ": " << measureText (measure, outcome.before.figures)
                 << arrow << measureText (measure, outcome.after.figures)
                 << (outcome.reached ? juce::String (".")
                     : BuiltInAssistant::hasRoomToMove (measure, word.expectedSign, outcome.before)
                         ? dash + "less than asked; push it further by hand."
                         : dash + "it was already about as far that way as it goes.");
    }
    return sentence;
}

juce::String tryNext (const Reply& reply)
{
    for (const auto& outcome : reply.words)
    {
        const auto& next = ParameterMetadata::definitionOf (outcome.word->nextKnob);
        return "Try next: " + ValueFormatter::nameOf (next) + dash + next.description;
    }
    return {};
}

juce::String identifiersAsNames (juce::String text)
{
    // Longest identifiers first, so "filter_env_amount" is not read as "filter_env" plus a rest.
    auto definitions = ParameterMetadata::allDefinitions();
    std::sort (definitions.begin(), definitions.end(),
               [] (auto* a, auto* b) { return juce::String (a->id).length() > juce::String (b->id).length(); });
    for (auto* definition : definitions)
        text = text.replace (definition->id, ValueFormatter::nameOf (*definition));
    return text;
}
} // namespace

juce::String creationLesson (const Reply& reply, const juce::String& soundClass)
{
    juce::StringArray parts;
    parts.add ("Started from the factory " + soundClass + " " + quoted (reply.startingPatch) + ".");
    for (const auto& outcome : reply.words)
        parts.add (wordSentence (outcome));
    if (reply.words.empty())
        parts.add ("Add describing words (warm, bright, punchy, wide, long...) and the built-in assistant shapes it "
                   "by ear.");
    parts.add (tryNext (reply));
    parts.removeEmptyStrings();
    return parts.joinIntoString (" ");
}

juce::String refinementLesson (const Reply& reply)
{
    juce::StringArray parts;
    for (const auto& direct : reply.direct)
    {
        const auto& definition = *direct.definition;
        const auto name = ValueFormatter::nameOf (definition);
        if (direct.locked)
        {
            parts.add (name + " is locked, so it stays at " + ValueFormatter::format (definition, direct.before) + ".");
            continue;
        }
        parts.add (name + " " + ValueFormatter::format (definition, direct.before) + arrow +
                   ValueFormatter::format (definition, direct.after) +
                   (direct.wasClamped ? " (the nearest it goes to " + direct.asked + ")" : juce::String()) + ". " +
                   definition.description);
    }
    for (const auto& outcome : reply.words)
        parts.add (wordSentence (outcome));
    parts.add (tryNext (reply));
    parts.removeEmptyStrings();
    return parts.joinIntoString (" ");
}

juce::String parameterAnswer (const ParameterDefinition& definition, float currentValue)
{
    juce::StringArray parts;
    parts.add (ValueFormatter::nameOf (definition) + ": " + definition.description);
    if (const auto interaction = teachingInteraction (definition); interaction.isNotEmpty())
        parts.add (interaction);
    parts.add ("It is at " + ValueFormatter::format (definition, currentValue) + " now.");
    if (const auto range = teachingRange (definition); range.isNotEmpty())
        parts.add ("Try " + range + ".");
    else if (const auto rangeText = ValueFormatter::rangeText (definition); rangeText.isNotEmpty())
        parts.add ("Try moving it while a note plays: " + rangeText);
    return parts.joinIntoString (" ");
}

juce::String wordAnswer (const SoundWords::Word& word, const juce::String& form,
                         const std::vector<ParameterAssignment>& sound)
{
    juce::StringArray knobs;
    for (const auto& move : word.moves)
    {
        const auto& definition = ParameterMetadata::definitionOf (move.key);
        knobs.add (ValueFormatter::nameOf (definition) + " (now " +
                   ValueFormatter::format (definition, BuiltInSound::valueOf (sound, move.key)) + ")");
    }
    const auto& next = ParameterMetadata::definitionOf (word.nextKnob);
    return (sentenceCase (quoted (form)) + " is mostly a matter of " + knobs.joinIntoString (", ") + ": " + word.why +
            ". Ask for it (\"" + form +
            "\") and the built-in assistant turns those knobs and checks the result by ear. "
            "Try also " +
            ValueFormatter::nameOf (next) + dash + next.description);
}

juce::String teachingRange (const ParameterDefinition& definition)
{
    const auto id = juce::String (definition.id);
    for (const auto& line : juce::StringArray::fromLines (PromptTexts::parameterMastery()))
    {
        if (!line.startsWith ("| "))
            continue;
        const auto cells = juce::StringArray::fromTokens (line, "|", {});
        if (cells.size() < 4 || !juce::StringArray::fromTokens (cells[1], " /", {}).contains (id))
            continue;
        return cells[2].trim() + " (" + identifiersAsNames (cells[3].trim()) + ")";
    }
    return {};
}

juce::String teachingInteraction (const ParameterDefinition& definition)
{
    const auto id = juce::String (definition.id);
    for (const auto& line : juce::StringArray::fromLines (PromptTexts::parameterMastery()))
        if (line.startsWith ("- ") && line.contains (id))
            return sentenceCase (identifiersAsNames (line.substring (2).trim()));
    return {};
}
} // namespace BuiltInLessons
