#include "ai/PromptTexts.h"

#include "engine/SoundRanges.h"

#include <cmath>

namespace
{
struct NamedRange
{
    const char* name;
    float value;
};

// The engine's numbers a teaching text may quote, as {{name}} or, for a value at some amount, {{name*amount}}.
const NamedRange namedRanges[] = {
    { "lfoCutoffOctaves", SoundRanges::lfoCutoffOctaves },
    { "lfoPitchSemitones", SoundRanges::lfoPitchSemitones },
    { "envelopeCutoffOctaves", SoundRanges::envelopeCutoffOctaves },
    { "envelopePitchSemitones", SoundRanges::envelopePitchSemitones },
    { "velocityCutoffOctaves", SoundRanges::velocityCutoffOctaves },
    { "pitchBendSemitones", SoundRanges::pitchBendSemitones },
};

// Semitones and octaves in whole numbers ("48", "about 14"): the model copies what it reads, and a fraction of a
// semitone teaches nothing.
juce::String spoken (float value)
{
    return juce::String ((int) std::round (value));
}

juce::String valueOf (const juce::String& placeholder)
{
    const auto name = placeholder.upToFirstOccurrenceOf ("*", false, false);
    const auto amount =
        placeholder.containsChar ('*') ? placeholder.fromFirstOccurrenceOf ("*", false, false).getFloatValue() : 1.0f;
    for (auto& range : namedRanges)
        if (name == range.name)
            return spoken (range.value * amount);
    jassertfalse; // a text names a range that does not exist
    return {};
}
} // namespace

namespace PromptTexts
{
juce::String withSoundRanges (const juce::String& text)
{
    juce::String result;
    auto rest = text;
    for (int open = rest.indexOf ("{{"); open >= 0; open = rest.indexOf ("{{"))
    {
        const int close = rest.indexOf (open, "}}");
        if (close < 0)
            break;
        result << rest.substring (0, open) << valueOf (rest.substring (open + 2, close));
        rest = rest.substring (close + 2);
    }
    return result + rest;
}
} // namespace PromptTexts
