// midi_mappings.json as a user might leave it after editing by hand: read, and what was read written back and
// read again, which must give the same mappings (a file Tembra writes is always one it can read).

#include "FuzzSupport.h"

#include "midi/MidiMappingsFile.h"

#include <cstdlib>

namespace
{
void writeSeeds (const juce::File& folder)
{
    MidiSettings settings;
    settings.ccMappings[1] = "filter_cutoff";
    settings.ccMappings[74] = "filter_resonance";
    settings.ccMappings[127] = "master_volume";
    settings.enabledDeviceIds = { "hw:1,0,0", "Midi Through Port-0" };
    FuzzSupport::writeSeed (folder, "midi-mappings.json", juce::JSON::toString (MidiMappingsFile::toJson (settings)));
    FuzzSupport::writeSeed (folder, "midi-empty.json", "{}");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialise (writeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    static const auto input = home.getChildFile ("midi_mappings.json");
    static const auto copy = home.getChildFile ("midi_mappings_copy.json");

    input.replaceWithData (data, size);
    const auto read = MidiMappingsFile::read (input);
    if (!MidiMappingsFile::write (copy, read))
        std::abort();
    const auto again = MidiMappingsFile::read (copy);
    if (again.ccMappings != read.ccMappings || again.enabledDeviceIds != read.enabledDeviceIds)
        std::abort();
    return 0;
}
