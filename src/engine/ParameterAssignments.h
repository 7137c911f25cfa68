#pragma once

#include "engine/ParameterMetadata.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// A value for one tree parameter, already checked and clamped into its range.
struct ParameterAssignment
{
    const ParameterSpec* spec = nullptr;
    float rawValue = 0.0f; // Hz, semitones, choice index, 0/1 for a switch...
};

// Reads parameter values written by people in the form patch files use: numbers for continuous and whole-number
// parameters (clamped into range, like the assistant's replies), choice names ("saw") for choices, true/false for
// the effect switches. Every failure is a one-line message that names the parameter and the problem.
namespace ParameterAssignments
{
// One value for the parameter `id`. JSON numbers, strings and booleans are accepted where they make sense.
juce::Result fromValue (const juce::String& id, const juce::var& value, ParameterAssignment& result);

// "id=value" as typed on a command line: the value is a number, true/false, or a choice name.
juce::Result fromText (const juce::String& assignment, ParameterAssignment& result);

// Every member of a JSON object of id -> value, in the object's order.
juce::Result fromObject (const juce::var& object, std::vector<ParameterAssignment>& results);

// The same from a JSON file; a missing or unreadable file, or text that is not a JSON object, is an error.
juce::Result fromFile (const juce::File& file, std::vector<ParameterAssignment>& results);

// Writes the values into the tree the way a knob would, in order (a later value for an id wins).
void apply (juce::AudioProcessorValueTreeState& tree, const std::vector<ParameterAssignment>& assignments);
} // namespace ParameterAssignments
