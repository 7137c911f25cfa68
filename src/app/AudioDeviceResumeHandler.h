#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

namespace juce
{
class AudioProcessor;
}

// Watches the audio device manager. When the output device comes back to life after having stopped (a laptop
// waking from sleep), `onDeviceResumed` runs so the engine can be re-prepared for the device; when the device
// vanishes while it was playing, the manager is asked to reopen the last device.
class AudioDeviceResumeHandler : public juce::ChangeListener
{
public:
    explicit AudioDeviceResumeHandler (juce::AudioDeviceManager& manager);
    ~AudioDeviceResumeHandler() override;

    std::function<void()> onDeviceResumed;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Feeds one observation through the resume rule without looking at a device.
    void handleDeviceState (bool running);

    // Prepares `processor` for the manager's current device while holding the device's audio callback lock, so
    // the re-prepare never overlaps a block being rendered. Returns false (and prepares nothing) without a
    // device or when the device reports no sample rate or block size.
    static bool reprepareForCurrentDevice (juce::AudioDeviceManager& manager, juce::AudioProcessor& processor);

private:
    juce::AudioDeviceManager& deviceManager;
    bool listening = false;
    bool lastRunning = false;
    bool hasState = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceResumeHandler)
};
