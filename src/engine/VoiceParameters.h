#pragma once

#include "engine/ParameterMetadata.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstddef>

// The raw values a voice reads, taken together at the start of a render call, indexed by catalogue key.
struct VoiceSettings
{
    std::array<float, (size_t) ParameterMetadata::numEntries> values{};

    float operator[] (ParameterKey key) const noexcept { return values[(size_t) key]; }
    float& operator[] (ParameterKey key) noexcept { return values[(size_t) key]; }
};

// Handles on the tree's raw values, looked up once so the audio thread never searches the tree by name.
class VoiceParameters
{
public:
    explicit VoiceParameters (juce::AudioProcessorValueTreeState&);

    VoiceSettings read() const noexcept;
    float get (ParameterKey key) const noexcept { return handles[(size_t) key]->load(); }

    juce::ADSR::Parameters ampEnvelope() const noexcept;
    juce::ADSR::Parameters filterEnvelope() const noexcept;

private:
    // Null for the one entry that is not in the tree (the demo pattern), which no voice reads.
    std::array<std::atomic<float>*, (size_t) ParameterMetadata::numEntries> handles{};
};
