#include "engine/SynthVoice.h"

SynthVoice::SynthVoice (juce::AudioProcessorValueTreeState& parameters) : apvts (parameters) {}

void SynthVoice::startNote (int, float, juce::SynthesiserSound*, int) {}

void SynthVoice::stopNote (float, bool)
{
    clearCurrentNote();
}

void SynthVoice::renderNextBlock (juce::AudioBuffer<float>&, int, int) {}

void SynthVoice::resetState()
{
    clearCurrentNote();
}
