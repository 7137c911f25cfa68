#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Distortion, chorus, delay and reverb after the voices. (Skeleton: passes audio through until it lands.)
class EffectsChain
{
public:
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);
    void process (juce::AudioBuffer<float>&);
};
