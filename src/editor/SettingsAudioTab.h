#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

// The sound card half of the settings dialog: the framework's device selector (output device, sample rate,
// buffer size) and the latency that choice gives. Changes take effect at once; the window remembers them.
class SettingsAudioTab : public juce::Component, private juce::ChangeListener
{
public:
    explicit SettingsAudioTab (juce::AudioDeviceManager&);
    ~SettingsAudioTab() override;

    // "Output latency: 10.7 ms (512 samples at 48000 Hz)", or a line saying no device is open.
    static juce::String latencyText (juce::AudioIODevice* device);

    void resized() override;

    juce::Label latencyLabel;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::AudioDeviceManager& deviceManager;
    juce::AudioDeviceSelectorComponent selector;
};
