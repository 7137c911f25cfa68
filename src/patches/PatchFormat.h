#pragma once

#include "engine/ParameterMetadata.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The parameter side of a patch file: which parameters a file holds and in which order, how each value is
// written, and how a value read from a file becomes a parameter value. Files come from older versions, from other
// people and from text editors, so reading never trusts what it finds: unknown names, wrong types, out-of-range
// and non-finite numbers all end up as a legal value or as no change at all.
namespace PatchFormat
{
constexpr int formatVersion = 2;

// The tree's 53 parameters in the order of a file's "parameters" object: sound sources, filter, filter envelope,
// amplitude envelope, LFO, velocity, unison, effects, then the global settings.
const juce::StringArray& allParameterIds();
const juce::StringArray& choiceParamIds();
const juce::StringArray& boolParamIds();

// The text of a choice index; an index outside the list gives the parameter's fallback option, a parameter that
// is not a choice the empty string.
juce::String choiceParamToString (const juce::String& id, int index);
// The index of a choice text, compared exactly; 0 for an unknown text or a parameter that is not a choice.
int stringToChoiceParam (const juce::String& id, const juce::String& text);

// The "parameters" object for the tree's current values.
juce::var parametersToVar (juce::AudioProcessorValueTreeState& apvts);

// The normalised value a file's entry sets, or none when the entry cannot be read (see PatchValueReader): the
// parameter then keeps its current value.
std::optional<float> normalisedValueFromFile (const juce::String& id, juce::RangedAudioParameter& parameter,
                                              const juce::var& value);

// Writes every parameter the object lists, each as a change made on the user's behalf (so owners are recorded).
// Returns the ids whose values could not be read and were left as they were, in file order; `outOfRange`, when
// given, receives the ids whose values lay outside their range and were moved into it.
juce::StringArray applyParameters (juce::AudioProcessorValueTreeState& apvts, const juce::var& parameters,
                                   juce::StringArray* outOfRange = nullptr);

// The number a file holds for a continuous parameter: rounded to the parameter's step where it has one (float
// noise such as 0.49999997 becomes the 0.5 the knob shows), otherwise to 6 significant digits, so saved patches
// read as the knobs show them and diff cleanly.
juce::var roundedForFile (const ParameterDefinition& definition, float realValue);

// Files are one line of JSON; a float is written as the shortest decimal that reads back as the same float, so
// 0.3 is stored as 0.3 and not as 0.300000011920929.
juce::var tidyNumber (float value);
juce::String toOneLineJson (const juce::var& patch);
} // namespace PatchFormat
