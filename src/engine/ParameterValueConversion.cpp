/*
 * Turns JSON values from replies and patch files into raw parameter values. numberFrom extracts a
 * number, rangeOf rebuilds the tree's range from a catalogue row, and clampedRawValue chains them
 * into a clamped, snapped value; choice names map to indices, and outOfRangeChoiceName names the
 * indices outside a list.
 */
#include "engine/ParameterValueConversion.h"

#include <cmath>

namespace ParameterValueConversion
{
namespace
{
bool startsWithNumber (const juce::String& text)
{
    auto p = text.getCharPointer();
    // Accepts an optional sign, then an optional point, before the first digit: "-.5" and "+3"
    // pass, while "-" and "Hz" fail.
    if (*p == '+' || *p == '-')
        ++p;
    if (*p == '.')
        ++p;
    return juce::CharacterFunctions::isDigit (*p);
}
} // namespace

std::optional<double> numberFrom (const juce::var& value)
{
    double number = 0.0;
    if (value.isInt() || value.isInt64() || value.isDouble())
    {
        number = (double) value;
    }
    else if (value.isString())
    {
        const auto text = value.toString().trim();
        if (!startsWithNumber (text))
            return std::nullopt;
        // getDoubleValue reads the leading number and ignores the rest, so "8000 Hz" gives 8000.
        number = text.getDoubleValue();
    }
    else
    {
        return std::nullopt;
    }

    // NaN has no place in a range, so it counts as no number; infinities are kept and clamped
    // later.
    if (std::isnan (number))
        return std::nullopt;
    return number;
}

juce::NormalisableRange<float> rangeOf (const ParameterDefinition& definition)
{
    switch (definition.kind)
    {
        case ParameterKind::floating:
            return { definition.start, definition.end, definition.interval, definition.skew };
        case ParameterKind::integer:
        case ParameterKind::choice:
            // Integers and choices step by whole units with no skew, so a choice index of 2.4
            // snaps to 2.
            return { definition.start, definition.end, 1.0f };
        case ParameterKind::toggle:
            return { 0.0f, 1.0f, 1.0f };
        case ParameterKind::notInTree:
            break;
    }
    // demo_sequence is not in the tree and gets a plain 0..1 range.
    return { 0.0f, 1.0f };
}

std::optional<float> clampedRawValue (const juce::NormalisableRange<float>& range, const juce::var& value)
{
    const auto number = numberFrom (value);
    if (!number.has_value())
        return std::nullopt;

    // Clamp before converting: a skewed range turns an infinite or negative proportion into NaN.
    const auto limited = (float) juce::jlimit ((double) range.start, (double) range.end, *number);
    const auto normalised = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (limited));
    return range.snapToLegalValue (range.convertFrom0to1 (normalised));
}

std::optional<int> choiceIndexOf (const juce::StringArray& names, const juce::String& name)
{
    const auto index = names.indexOf (name.trim(), true);
    if (index < 0)
        return std::nullopt;
    return index;
}

juce::String outOfRangeChoiceName (const ParameterDefinition& definition)
{
    const auto names = definition.choiceNames();
    if (names.isEmpty())
        return {};

    // The oscillators fall back to the classic subtractive saw; every other choice to its first option.
    if (juce::String (definition.id).startsWith ("osc") && names.contains ("saw"))
        return "saw";
    return names[0];
}
} // namespace ParameterValueConversion
