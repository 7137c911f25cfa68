#pragma once

#include "engine/ParameterMetadata.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// A value for one tree parameter, already checked and clamped into its range (patch files and the renderer's
// command line are read into these by PatchValueReader).
struct ParameterAssignment
{
    const ParameterDefinition* definition = nullptr;
    float rawValue = 0.0f; // Hz, semitones, choice index, 0/1 for a switch...
};

namespace ParameterAssignments
{
// Writes the values into the tree the way a knob would, in order (a later value for an id wins).
void apply (juce::AudioProcessorValueTreeState& tree, const std::vector<ParameterAssignment>& assignments);
} // namespace ParameterAssignments
