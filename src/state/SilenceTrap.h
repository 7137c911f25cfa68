#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>

// Settings under which no note can be heard, however the keys are played.
enum class SilenceTrap : std::int32_t
{
    None = 0,
    MasterVolumeZero = 1,
    AllSourcesSilent = 2,
    OscMixSilent = 3
};

// Reads only the tree's atomic values, so it may run on any thread.
SilenceTrap detectSilenceTrap (const juce::AudioProcessorValueTreeState& tree);

// Tells its listener when the patch falls into a silence trap or climbs out of one. A patch that starts silent is
// reported once, a quarter of a second after start-up, so the window exists to show it. Message thread only.
class SilenceTrapWatcher : private juce::Timer
{
public:
    SilenceTrapWatcher (const juce::AudioProcessorValueTreeState& tree, std::function<void (SilenceTrap)> listener);
    ~SilenceTrapWatcher() override;

    // Re-checks after a change of `parameterId`; only the levels and the mix can silence a patch.
    void parameterChanged (const juce::String& parameterId);

    void timerCallback() override;

private:
    const juce::AudioProcessorValueTreeState& tree;
    std::function<void (SilenceTrap)> listener;
    SilenceTrap currentTrap = SilenceTrap::None;
    bool armed = false;
};
