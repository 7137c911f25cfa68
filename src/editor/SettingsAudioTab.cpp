/*
 * Shows the framework's device selector above a one-line latency readout and keeps that line
 * current by listening to the device manager, so each change it broadcasts reruns latencyText on
 * whatever device is open at that moment.
 */
#include "editor/SettingsAudioTab.h"

#include "ui/Fonts.h"
#include "ui/Theme.h"

// The selector is set for no inputs, exactly two outputs, no MIDI choices, channels shown as
// stereo pairs, and advanced options not hidden behind a button.
SettingsAudioTab::SettingsAudioTab (juce::AudioDeviceManager& manager) :
    deviceManager (manager), selector (manager, 0, 0, 2, 2, false, false, true, false)
{
    addAndMakeVisible (selector);
    latencyLabel.setColour (juce::Label::textColourId, Theme::textSecondary);
    latencyLabel.setFont (Fonts::plain (12.0f));
    addAndMakeVisible (latencyLabel);
    deviceManager.addChangeListener (this);
    // Called once by hand so the label is filled before any change arrives; the callback ignores
    // its argument, so null does no harm.
    changeListenerCallback (nullptr);
}

SettingsAudioTab::~SettingsAudioTab()
{
    // Without this the manager would keep calling back into a deleted tab.
    deviceManager.removeChangeListener (this);
}

juce::String SettingsAudioTab::latencyText (juce::AudioIODevice* device)
{
    // A zero rate would divide by zero in the millisecond figure below.
    if (device == nullptr || device->getCurrentSampleRate() <= 0.0)
        return "No audio device is open.";
    const auto rate = device->getCurrentSampleRate();
    const int buffer = device->getCurrentBufferSizeSamples();
    // What the user hears as delay: the block being filled plus what the driver itself holds back.
    const int samples = buffer + device->getOutputLatencyInSamples();
    // With 512 samples, no extra driver latency and 48000 Hz, this gives 1000 × 512 / 48000 =
    // 10.67, shown as "10.7 ms".
    return "Output latency: " + juce::String (1000.0 * samples / rate, 1) + " ms (" + juce::String (buffer) +
           " samples at " + juce::String (juce::roundToInt (rate)) + " Hz)";
}

void SettingsAudioTab::changeListenerCallback (juce::ChangeBroadcaster*)
{
    latencyLabel.setText (latencyText (deviceManager.getCurrentAudioDevice()), juce::dontSendNotification);
}

void SettingsAudioTab::resized()
{
    auto area = getLocalBounds();
    // The latency line takes the bottom 24 pixels and the selector gets the rest.
    latencyLabel.setBounds (area.removeFromBottom (24));
    selector.setBounds (area);
}
