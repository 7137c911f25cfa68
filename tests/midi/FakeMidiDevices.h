#pragma once

#include "midi/MidiDevicePort.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

// A machine's MIDI inputs for a machine that has none: devices are plugged and unplugged by the test, and a
// message "played" on a device reaches the callbacks registered for it while it is open. Opening, closing and
// registering follow juce::AudioDeviceManager: a device opens only while plugged in, a registration for a closed
// device is ignored, registering the same callback again replaces the earlier registration, and closing a device
// keeps its registrations.
class FakeMidiDevices
{
public:
    void plugIn (const juce::String& identifier, const juce::String& name = "Keys")
    {
        unplug (identifier);
        plugged.add (juce::MidiDeviceInfo (name, identifier));
    }

    void unplug (const juce::String& identifier)
    {
        plugged.removeIf ([&] (const juce::MidiDeviceInfo& d) { return d.identifier == identifier; });
        // The driver drops a vanished device; the device manager still thinks it open until told otherwise.
    }

    bool isOpen (const juce::String& identifier) const { return open.count (identifier) > 0; }

    // Returns how many callbacks heard the message.
    int play (const juce::String& identifier, const juce::MidiMessage& message) const
    {
        if (!isOpen (identifier) || !isPlugged (identifier))
            return 0;
        int heard = 0;
        for (const auto& [device, callback] : registrations)
            if (device == identifier)
            {
                callback->handleIncomingMidiMessage (nullptr, message);
                ++heard;
            }
        return heard;
    }

    std::unique_ptr<MidiDevicePort> makePort() { return std::make_unique<Port> (*this); }

private:
    bool isPlugged (const juce::String& identifier) const
    {
        return std::any_of (plugged.begin(), plugged.end(),
                            [&] (const juce::MidiDeviceInfo& d) { return d.identifier == identifier; });
    }

    struct Port final : MidiDevicePort
    {
        explicit Port (FakeMidiDevices& owner) : devices (owner) {}

        juce::Array<juce::MidiDeviceInfo> availableDevices() const override { return devices.plugged; }

        void setDeviceEnabled (const juce::String& identifier, bool enabled) override
        {
            if (!enabled)
                devices.open.erase (identifier);
            else if (devices.isPlugged (identifier))
                devices.open.insert (identifier);
        }

        bool isDeviceEnabled (const juce::String& identifier) const override { return devices.isOpen (identifier); }

        void addCallback (const juce::String& identifier, juce::MidiInputCallback* callback) override
        {
            removeCallback (identifier, callback);
            if (devices.isOpen (identifier))
                devices.registrations.emplace_back (identifier, callback);
        }

        void removeCallback (const juce::String& identifier, juce::MidiInputCallback* callback) override
        {
            auto& list = devices.registrations;
            list.erase (std::remove (list.begin(), list.end(), std::make_pair (identifier, callback)), list.end());
        }

        FakeMidiDevices& devices;
    };

    juce::Array<juce::MidiDeviceInfo> plugged;
    std::set<juce::String> open;
    std::vector<std::pair<juce::String, juce::MidiInputCallback*>> registrations;
};

// Counts what reaches it, as the main component would queue it for the synth.
struct CountingMidiCallback : juce::MidiInputCallback
{
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override { ++received; }
    int received = 0;
};
