#pragma once

#include "engine/ParameterMetadata.h"

#include <juce_audio_processors/juce_audio_processors.h>

// One tree parameter's raw value (Hz, seconds, choice index, 0/1 for a switch), looked up by its catalogue key
// once, so the audio thread reads it without searching the tree by name.
class ParameterHandle
{
public:
    ParameterHandle (juce::AudioProcessorValueTreeState& tree, ParameterKey key) :
        value (tree.getRawParameterValue (ParameterMetadata::definitionOf (key).id))
    {
        jassert (value != nullptr); // only keys of tree parameters have a handle
    }

    float get() const noexcept { return value->load(); }
    bool isOn() const noexcept { return get() > 0.5f; }

private:
    std::atomic<float>* value;
};
