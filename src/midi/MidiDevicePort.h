#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

// The few things the MIDI manager asks of the machine's MIDI inputs: which are plugged in, opening and closing
// one, and (un)registering a callback for one. The real port is the audio device manager; a machine without MIDI
// hardware can stand in a list of its own, so hot-plugging is exercised without devices.
class MidiDevicePort
{
public:
    virtual ~MidiDevicePort() = default;

    virtual juce::Array<juce::MidiDeviceInfo> availableDevices() const = 0;
    virtual void setDeviceEnabled (const juce::String& identifier, bool enabled) = 0;
    virtual bool isDeviceEnabled (const juce::String& identifier) const = 0;
    // Ignored for a device that is not enabled; registering the same callback again replaces the earlier one.
    virtual void addCallback (const juce::String& identifier, juce::MidiInputCallback*) = 0;
    virtual void removeCallback (const juce::String& identifier, juce::MidiInputCallback*) = 0;
};

// The machine's MIDI inputs, reached through the device manager that also runs the audio.
std::unique_ptr<MidiDevicePort> makeDeviceManagerPort (juce::AudioDeviceManager&);
