/*
 * Adapts a `juce::AudioDeviceManager` to `MidiDevicePort`. Each method forwards to one call on the
 * manager, except `availableDevices`, which asks `juce::MidiInput` for the system's list. The port
 * holds only a reference, so the manager must outlive it.
 */
#include "midi/MidiDevicePort.h"

namespace
{
class DeviceManagerPort final : public MidiDevicePort
{
public:
    explicit DeviceManagerPort (juce::AudioDeviceManager& manager) : deviceManager (manager) {}

    juce::Array<juce::MidiDeviceInfo> availableDevices() const override
    {
        return juce::MidiInput::getAvailableDevices();
    }

    void setDeviceEnabled (const juce::String& identifier, bool enabled) override
    {
        deviceManager.setMidiInputDeviceEnabled (identifier, enabled);
    }

    bool isDeviceEnabled (const juce::String& identifier) const override
    {
        return deviceManager.isMidiInputDeviceEnabled (identifier);
    }

    void addCallback (const juce::String& identifier, juce::MidiInputCallback* callback) override
    {
        deviceManager.addMidiInputDeviceCallback (identifier, callback);
    }

    void removeCallback (const juce::String& identifier, juce::MidiInputCallback* callback) override
    {
        deviceManager.removeMidiInputDeviceCallback (identifier, callback);
    }

private:
    // This is a reference, not owned, so it must stay valid for the port's whole lifetime.
    juce::AudioDeviceManager& deviceManager;
};
} // namespace

std::unique_ptr<MidiDevicePort> makeDeviceManagerPort (juce::AudioDeviceManager& manager)
{
    return std::make_unique<DeviceManagerPort> (manager);
}
