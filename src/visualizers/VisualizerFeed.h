#pragma once

#include "engine/VoiceModFrame.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Where the audio callback hands each finished block for the sound displays. Implementations only store samples
// and flip atomics: no allocation, lock or log, and no work at all while no display is showing.
class VisualizerFeed
{
public:
    virtual ~VisualizerFeed() = default;

    // Audio thread, after master volume: exactly what goes to the device.
    virtual void pushAudioBlock (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                 const VoiceModFrame& frame) noexcept = 0;

    // Audio device thread, before streaming starts: the frequency axes follow the device's rate.
    virtual void setSampleRate (double sampleRate) noexcept = 0;
};
