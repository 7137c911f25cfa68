// The state a plugin host hands back: taken by a real plugin instance, then saved and handed to a second
// instance, which must take it too. Whatever Tembra writes, Tembra reads back.

#include "FuzzSupport.h"

#include "plugin/TembraPluginProcessor.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialise (FuzzSupport::writeFactoryPatchSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static TembraPluginProcessor first, second;

    first.setStateInformation (data, (int) size);
    if (first.getLastRestoreError().isNotEmpty())
        return 0;

    juce::MemoryBlock saved;
    first.getStateInformation (saved);
    second.setStateInformation (saved.getData(), (int) saved.getSize());
    if (second.getLastRestoreError().isNotEmpty())
        std::abort();
    return 0;
}
