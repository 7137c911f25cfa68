#pragma once

#include "engine/ParameterMetadata.h"

#include <optional>

// Turning values written by people and models (assistant replies, patch files, command lines) into raw values
// of the catalogue's parameters. Everything here derives from the catalogue, and nothing that is not a finite
// number inside the parameter's range ever comes out of it.
namespace ParameterValueConversion
{
// The number a JSON value stands for: a number as it is, a text that starts with a number as that number
// ("0.35", " -12 ", "8000 Hz"). Words, booleans, null, objects, arrays and NaN stand for no number.
// Infinity (also what a number too large for a double, such as 3.2e675, parses to) is kept: clamping puts it
// on a range end.
std::optional<double> numberFrom (const juce::var& value);

// The range the processor's tree gives the parameter.
juce::NormalisableRange<float> rangeOf (const ParameterDefinition& definition);

// The raw value `value` sets in `range`: clamped to the range (so out-of-range numbers and infinities land on
// its ends) and snapped to its steps, exactly as writing its normalised form to the parameter would.
// None when `value` stands for no number.
std::optional<float> clampedRawValue (const juce::NormalisableRange<float>& range, const juce::var& value);

// The index of `name` among `names`, ignoring case and surrounding spaces; none when it is not there.
std::optional<int> choiceIndexOf (const juce::StringArray& names, const juce::String& name);

// The name shown for a choice index that has no name of its own (a choice parameter's fallback option).
// Empty for a parameter that is not a choice.
juce::String outOfRangeChoiceName (const ParameterDefinition& definition);
} // namespace ParameterValueConversion
