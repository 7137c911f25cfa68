#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What the plugin itself saved, out of the container its format's hosting wraps it in.
namespace HostedState
{
// The plugin's own bytes: out of the framework's VST3 host container (the component's state base64-encoded in an
// XML document) or the LV2 state (Turtle holding the plugin's state as an encoded string); the block itself when it
// is neither.
juce::MemoryBlock pluginPartOf (const juce::MemoryBlock& hostState);

// The instance's state as the patch it is (values, owners, locks, conversation); void when it cannot be read.
juce::var patchOf (juce::AudioPluginInstance& instance);
} // namespace HostedState
