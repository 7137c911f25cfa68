#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// Tembra's parameters on a hosted instance, addressed by the catalogue's identifiers. Each format names them its
// own way (VST3 by a number hashed from the identifier, LV2 by a URI or symbol ending in it); the display name
// from the catalogue is the last resort.
namespace HostedParameters
{
juce::AudioProcessorParameter* find (juce::AudioPluginInstance& instance, const juce::String& id);

// Writes a raw value (semitones, a choice index, Hz...) the way a host's automation does. Returns an error text,
// empty on success.
juce::String setRaw (juce::AudioPluginInstance& instance, const juce::String& id, float rawValue);

// The raw value the host sees for the parameter, from its normalised value; NaN when the parameter is unknown.
float getRaw (juce::AudioPluginInstance& instance, const juce::String& id);

// Every parameter's normalised value, in the instance's order.
std::vector<float> snapshot (juce::AudioPluginInstance& instance);
} // namespace HostedParameters
