#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <vector>

// The MIDI settings kept between runs: which controller drives which parameter, and which input devices the
// user switched on. Stored as "midi_mappings.json" in Tembra's data folder.
struct MidiSettings
{
    std::map<int, juce::String> ccMappings; // controller number 0..127 -> parameter id, ascending
    std::vector<juce::String> enabledDeviceIds;
};

namespace MidiMappingsFile
{
juce::File defaultLocation();

// A controller number as a mapping key: only a whole number 0..127 written in decimal digits; anything else
// (letters, signs, fractions, numbers out of range) is not a key.
std::optional<int> controllerFromKey (const juce::String& key);

// Reads what it can from a parsed file: malformed keys, empty or non-text ids and device entries are skipped.
MidiSettings fromJson (const juce::var& json);
juce::var toJson (const MidiSettings&);

// Nothing for a missing, oversized, unreadable or non-JSON file.
MidiSettings read (const juce::File&);
// Replaces the file as a whole, so a crash or a full disk never leaves it half-written; false when it could not
// be written (the earlier file is then untouched).
bool write (const juce::File&, const MidiSettings&);
} // namespace MidiMappingsFile
