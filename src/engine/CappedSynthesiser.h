#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The framework's synthesiser with a polyphony limit that the user can change while playing: a note beyond the
// limit hard-stops the lowest-index sounding voice first.
class CappedSynthesiser : public juce::Synthesiser
{
public:
    explicit CappedSynthesiser (juce::AudioProcessorValueTreeState& parameters);

    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override;

private:
    std::atomic<float>* polyphony = nullptr;
};
