/*
 * Converts the saved MIDI settings between MidiSettings and a JSON object whose "cc_mappings"
 * member maps decimal controller keys to parameter ids and whose "enabled_devices" member lists
 * device identifiers. Reading is forgiving: fromJson keeps each entry it can use and drops the
 * rest, and read turns a missing, oversized or unparseable file into empty settings. A file that
 * fails to parse is moved aside and logged. Writing builds the JSON with toJson and hands the
 * whole text to the atomic file writer.
 */
#include "midi/MidiMappingsFile.h"

#include "core/AtomicFileWriter.h"
#include "core/DiagnosticLine.h"
#include "core/GuardedJson.h"
#include "core/JsonValue.h"
#include "core/UnreadableFileAside.h"

#include <algorithm>

namespace
{
// 128 mappings and a handful of devices fit in a few kilobytes; anything far larger is not ours to parse.
constexpr juce::int64 maximumFileBytes = 256 * 1024;

juce::String textOf (const juce::var& value)
{
    // Non-text values become empty, which fromJson treats as absent, so a number 5 given as a
    // parameter id is dropped rather than read as "5".
    return value.isString() ? value.toString() : juce::String();
}
} // namespace

namespace MidiMappingsFile
{
juce::File defaultLocation()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Tembra")
        .getChildFile ("midi_mappings.json");
}

std::optional<int> controllerFromKey (const juce::String& key)
{
    // The length cap rejects "0007" and keeps getIntValue far from overflow; "128" passes this
    // test and is refused below, while "-1" and "1.5" fail the digit test.
    if (key.isEmpty() || key.length() > 3 || !key.containsOnly ("0123456789"))
        return std::nullopt;
    const int number = key.getIntValue();
    if (number > 127)
        return std::nullopt;
    return number;
}

MidiSettings fromJson (const juce::var& json)
{
    MidiSettings settings;
    if (!isJsonObject (json))
        return settings;

    // getDynamicObject is null when "cc_mappings" is missing or is not an object, so that section
    // is skipped. Keys "7" and "07" both name controller 7.
    if (auto* mappings = json["cc_mappings"].getDynamicObject())
        for (const auto& member : mappings->getProperties())
        {
            const auto controller = controllerFromKey (member.name.toString());
            const auto paramId = textOf (member.value);
            if (controller.has_value() && paramId.isNotEmpty())
                settings.ccMappings[*controller] = paramId; // a later duplicate key wins
        }

    // Devices keep the order in which they are first seen; empty ids and repeats of earlier ids
    // are left out.
    if (const auto* devices = json["enabled_devices"].getArray())
        for (const auto& device : *devices)
        {
            const auto identifier = textOf (device);
            const auto& ids = settings.enabledDeviceIds;
            if (identifier.isNotEmpty() && std::find (ids.begin(), ids.end(), identifier) == ids.end())
                settings.enabledDeviceIds.push_back (identifier);
        }
    return settings;
}

juce::var toJson (const MidiSettings& settings)
{
    auto* mappings = new juce::DynamicObject();
    for (const auto& [controller, paramId] : settings.ccMappings)
        mappings->setProperty (juce::String (controller), paramId);

    juce::Array<juce::var> devices;
    for (const auto& identifier : settings.enabledDeviceIds)
        devices.add (identifier);

    auto* root = new juce::DynamicObject();
    root->setProperty ("cc_mappings", juce::var (mappings));
    root->setProperty ("enabled_devices", devices);
    return juce::var (root);
}

MidiSettings read (const juce::File& file)
{
    // A missing file is the normal first-run case: empty settings, with nothing moved aside and
    // nothing logged.
    if (!file.existsAsFile())
        return {};
    // The result starts as a failure, so an oversized file goes down the same set-aside path as a
    // broken one, with this text as its reason.
    auto parsed = juce::Result::fail ("is too large to be MIDI settings");
    juce::var json;
    if (file.getSize() <= maximumFileBytes)
        parsed = readGuardedJsonFile (file, JsonSources::midiMappings, json);
    if (parsed.wasOk())
        return fromJson (json);

    // The next MIDI learn writes a new file; the one that could not be read goes aside first, as settings do.
    const auto aside = setUnreadableFileAside (file);
    // The log line says where the unreadable file now is, or that it is still in place.
    writeDiagnosticLine ("MidiManager: " + file.getFileName() + " could not be read (" + parsed.getErrorMessage() +
                         (aside != juce::File() ? "); kept as " + aside.getFullPathName()
                                                : juce::String ("); it could not be set aside")));
    return {};
}

bool write (const juce::File& file, const MidiSettings& settings)
{
    // false asks for multi-line JSON; 15 is the largest number of decimal places written.
    return writeFileAtomically (file, juce::JSON::toString (toJson (settings), false, 15), 0644);
}
} // namespace MidiMappingsFile
