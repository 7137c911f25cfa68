#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// One note of the two-oscillator subtractive synth. (Skeleton: renders silence until the voice lands.)
class SynthVoice : public juce::SynthesiserVoice
{
public:
    explicit SynthVoice (juce::AudioProcessorValueTreeState& parameters);

    bool canPlaySound (juce::SynthesiserSound*) override { return true; }
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*,
                    int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>&, int startSample, int numSamples) override;

    void resetState();

private:
    juce::AudioProcessorValueTreeState& apvts;
};
