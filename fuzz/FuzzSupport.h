#pragma once

// Shared by the fuzz targets: the framework set up once, a private HOME so nothing the targets write touches the
// user's data, and the seed writer tools/fuzz.sh calls to start a corpus from Tembra's own files.

#include "patches/FactoryPresets.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace FuzzSupport
{
// Call once from LLVMFuzzerInitialize. When TEMBRA_FUZZ_SEEDS names a folder, `writeSeeds` fills it and the
// process exits; otherwise the framework is initialised and HOME points at a fresh temporary folder.
inline void initialise (const std::function<void (const juce::File& folder)>& writeSeeds)
{
    if (const char* seeds = std::getenv ("TEMBRA_FUZZ_SEEDS"))
    {
        const juce::File folder (juce::String::fromUTF8 (seeds));
        folder.createDirectory();
        writeSeeds (folder);
        std::exit (0);
    }

    // Never shut down: the framework's shutdown at exit ran after the targets' own statics were gone and freed
    // its list of singletons twice. The process ends right after anyway.
    // Held by a static pointer so the leak checker sees it as still in use at exit.
    static const auto* framework = new juce::ScopedJuceInitialiser_GUI();
    (void) framework;
    const auto home = juce::File::createTempFile ("tembra-fuzz-home");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    ::unsetenv ("XDG_DATA_HOME");
}

// The input as the text Tembra would see, made the way curl's captured output becomes text
// (MemoryOutputStream::toUTF8, i.e. String::fromUTF8 with a size): broken UTF-8 and all.
inline juce::String textFrom (const uint8_t* data, size_t size)
{
    juce::MemoryOutputStream collected;
    collected.write (data, size);
    return collected.toUTF8();
}

inline void writeSeed (const juce::File& folder, const juce::String& name, const juce::String& text)
{
    folder.getChildFile (name).replaceWithText (text, false, false, "\n");
}

// Every factory patch, as the file Tembra installs.
inline void writeFactoryPatchSeeds (const juce::File& folder)
{
    for (const auto& preset : FactoryPresets::buildAll())
        writeSeed (folder, "patch-" + preset.fileName, juce::JSON::toString (preset.patch, false, 15));
}
} // namespace FuzzSupport
