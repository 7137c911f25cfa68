#pragma once

#include "engine/VoiceCountGain.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The framework's synthesiser with a polyphony limit that the user can change while playing. A note beyond the
// limit steals a voice the way players expect: a released voice before a held one, the oldest first. The stolen
// voice fades out over a few milliseconds and the new note starts on it once the fade is done, so the steal is
// heard as a fast release, never as a click. (Voices are SynthVoices: they know how to fade.)
class CappedSynthesiser : public juce::Synthesiser
{
public:
    explicit CappedSynthesiser (juce::AudioProcessorValueTreeState& parameters);

    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override;
    void setCurrentPlaybackSampleRate (double newRate) override;

protected:
    void renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;
    juce::SynthesiserVoice* findFreeVoice (juce::SynthesiserSound*, int midiChannel, int midiNoteNumber,
                                           bool stealIfNoneAvailable) const override;
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound*, int midiChannel,
                                              int midiNoteNumber) const override;

private:
    int polyphonyLimit() const noexcept;
    int countSoundingVoices() const noexcept;

    std::atomic<float>* polyphony = nullptr;
    VoiceCountGain voiceCountGain;
    // The voice a capped note-on stole; the framework's voice search hands it the new note.
    juce::SynthesiserVoice* reservedVoice = nullptr;
};
