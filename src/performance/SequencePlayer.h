#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Loops one demo pattern on the audio thread. (Skeleton: plays nothing until the demo library lands.)
class SequencePlayer
{
public:
    explicit SequencePlayer (juce::AudioProcessorValueTreeState& parameters);

    void process (juce::MidiBuffer& midi, int numSamples, double sampleRate);
    void start();
    void stop();
    bool isPlaying() const noexcept { return playing.load(); }

private:
    juce::AudioProcessorValueTreeState& apvts;
    std::atomic<bool> playing{ false };
};
