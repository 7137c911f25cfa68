#include "engine/CappedSynthesiser.h"

#include "engine/ParameterMetadata.h"
#include "engine/SynthVoice.h"

CappedSynthesiser::CappedSynthesiser (juce::AudioProcessorValueTreeState& parameters) :
    polyphony (parameters.getRawParameterValue (ParameterMetadata::definitionOf (ParameterKey::polyphony).id))
{
}

int CappedSynthesiser::polyphonyLimit() const noexcept
{
    const int voiceCount = getNumVoices();
    return polyphony != nullptr ? juce::jlimit (1, juce::jmax (1, voiceCount), (int) polyphony->load()) : 1;
}

void CappedSynthesiser::setCurrentPlaybackSampleRate (double newRate)
{
    juce::Synthesiser::setCurrentPlaybackSampleRate (newRate);
    voiceCountGain.prepare (newRate);
}

void CappedSynthesiser::renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples)
{
    // The framework calls this between MIDI events, so the count already includes notes that start right here.
    // Only held notes count: they change at those events alone, while a released note ends somewhere inside a
    // block, and counting it would make the sound depend on the block size. The processor hands over a cleared
    // buffer: what lies in this stretch is the voices' sum alone.
    juce::Synthesiser::renderVoices (outputAudio, startSample, numSamples);
    int held = 0;
    for (auto* voice : voices)
        if (voice->isVoiceActive() && !voice->isPlayingButReleased())
            ++held;
    voiceCountGain.apply (outputAudio, startSample, numSamples, held);
}

int CappedSynthesiser::countSoundingVoices() const noexcept
{
    int active = 0;
    for (auto* voice : voices)
        if (voice->isVoiceActive())
            ++active;
    return active;
}

void CappedSynthesiser::noteOn (int midiChannel, int midiNoteNumber, float velocity)
{
    const int limit = polyphonyLimit();
    int active = countSoundingVoices();

    // At the limit, one voice makes room and takes the new note; if the limit was lowered while notes sounded,
    // the extra voices fade out too.
    juce::SynthesiserVoice* stolen = nullptr;
    while (active >= limit)
    {
        auto* victim = findVoiceToSteal (nullptr, midiChannel, midiNoteNumber);
        if (victim == nullptr)
            break;
        stopVoice (victim, 0.0f, false); // fades, and is free from now on
        --active;
        if (stolen == nullptr)
            stolen = victim;
    }

    reservedVoice = stolen;
    juce::Synthesiser::noteOn (midiChannel, midiNoteNumber, velocity);
    reservedVoice = nullptr;
}

juce::SynthesiserVoice* CappedSynthesiser::findFreeVoice (juce::SynthesiserSound* sound, int midiChannel,
                                                          int midiNoteNumber, bool stealIfNoneAvailable) const
{
    if (reservedVoice != nullptr && !reservedVoice->isVoiceActive())
        return reservedVoice;

    // A silent voice first; one still fading a stolen note would make the new note wait for the fade.
    juce::SynthesiserVoice* fading = nullptr;
    for (auto* voice : voices)
    {
        if (voice->isVoiceActive() || !voice->canPlaySound (sound))
            continue;
        auto* synthVoice = dynamic_cast<SynthVoice*> (voice);
        if (synthVoice == nullptr || !synthVoice->isFadingOut())
            return voice;
        if (fading == nullptr)
            fading = voice;
    }
    if (fading != nullptr)
        return fading;

    return stealIfNoneAvailable ? findVoiceToSteal (sound, midiChannel, midiNoteNumber) : nullptr;
}

juce::SynthesiserVoice* CappedSynthesiser::findVoiceToSteal (juce::SynthesiserSound*, int, int) const
{
    // The oldest released voice, else the oldest held one.
    juce::SynthesiserVoice* oldestReleased = nullptr;
    juce::SynthesiserVoice* oldestHeld = nullptr;
    for (auto* voice : voices)
    {
        if (!voice->isVoiceActive())
            continue;
        auto*& oldest = voice->isPlayingButReleased() ? oldestReleased : oldestHeld;
        if (oldest == nullptr || voice->wasStartedBefore (*oldest))
            oldest = voice;
    }
    return oldestReleased != nullptr ? oldestReleased : oldestHeld;
}
