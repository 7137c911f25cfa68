#include "engine/CappedSynthesiser.h"

CappedSynthesiser::CappedSynthesiser (juce::AudioProcessorValueTreeState& parameters) :
    polyphony (parameters.getRawParameterValue ("polyphony"))
{
}

void CappedSynthesiser::noteOn (int midiChannel, int midiNoteNumber, float velocity)
{
    const int voiceCount = getNumVoices();
    const int limit = polyphony != nullptr ? juce::jlimit (1, juce::jmax (1, voiceCount), (int) polyphony->load()) : 1;

    int active = 0;
    for (int i = 0; i < voiceCount; ++i)
        if (getVoice (i)->isVoiceActive())
            ++active;

    for (int i = 0; i < voiceCount && active >= limit; ++i)
    {
        auto* voice = getVoice (i);
        if (voice->isVoiceActive())
        {
            stopVoice (voice, 0.0f, false);
            --active;
        }
    }

    juce::Synthesiser::noteOn (midiChannel, midiNoteNumber, velocity);
}
