/*
 * Looks up each catalogue entry's value in the tree once, then reads the atomics without locks:
 * read copies every value into a snapshot for one render call, and each envelope helper gathers
 * four of them.
 */
#include "engine/VoiceParameters.h"

using P = ParameterKey;

VoiceParameters::VoiceParameters (juce::AudioProcessorValueTreeState& apvts)
{
    for (auto* definition : ParameterMetadata::treeDefinitions())
    {
        auto* handle = apvts.getRawParameterValue (definition->id);
        jassert (handle != nullptr); // the tree is built from the same catalogue
        // Stored by key rather than by catalogue order, so get and read find each value at its own
        // key.
        handles[(size_t) definition->key] = handle;
    }
}

VoiceSettings VoiceParameters::read() const noexcept
{
    VoiceSettings settings;
    for (size_t i = 0; i < handles.size(); ++i)
        if (handles[i] != nullptr)
            settings.values[i] = handles[i]->load();
    return settings;
}

juce::ADSR::Parameters VoiceParameters::ampEnvelope() const noexcept
{
    return { get (P::envAttack), get (P::envDecay), get (P::envSustain), get (P::envRelease) };
}

juce::ADSR::Parameters VoiceParameters::filterEnvelope() const noexcept
{
    return { get (P::filterEnvAttack), get (P::filterEnvDecay), get (P::filterEnvSustain), get (P::filterEnvRelease) };
}
