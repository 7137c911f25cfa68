#include "engine/VoiceParameters.h"

VoiceParameters::VoiceParameters (juce::AudioProcessorValueTreeState& apvts)
{
    for (const auto& row : VoiceParameterTable::rows)
    {
        auto* handle = apvts.getRawParameterValue (row.id);
        jassert (handle != nullptr); // every id a voice reads is in the catalogue
        handles[(size_t) row.slot] = handle;
    }
}

VoiceSettings VoiceParameters::read() const noexcept
{
    VoiceSettings settings;
    for (size_t i = 0; i < handles.size(); ++i)
        settings.values[i] = handles[i]->load();
    return settings;
}

juce::ADSR::Parameters VoiceParameters::ampEnvelope() const noexcept
{
    return { get (VoiceParam::envAttack), get (VoiceParam::envDecay), get (VoiceParam::envSustain),
             get (VoiceParam::envRelease) };
}

juce::ADSR::Parameters VoiceParameters::filterEnvelope() const noexcept
{
    return { get (VoiceParam::filterEnvAttack), get (VoiceParam::filterEnvDecay), get (VoiceParam::filterEnvSustain),
             get (VoiceParam::filterEnvRelease) };
}
