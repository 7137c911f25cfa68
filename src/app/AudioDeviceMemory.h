#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

// Remembers the sound card the user chose (device, sample rate, buffer size) across runs, as the device manager's
// own state in "audio_device.xml" in Tembra's data folder.
namespace AudioDeviceMemory
{
juce::File stateFile();

// The remembered state, or nothing (first run, unreadable file): the system's default device is used then.
std::unique_ptr<juce::XmlElement> load();

// Writes the device manager's current state; returns whether the file now holds it.
bool save (juce::AudioDeviceManager&);

// What to tell the user when the remembered device could not be opened and another one plays instead; empty when
// the remembered device is the one playing (or nothing was remembered).
juce::String fallbackNotice (const juce::XmlElement* remembered, juce::AudioDeviceManager&);
} // namespace AudioDeviceMemory
