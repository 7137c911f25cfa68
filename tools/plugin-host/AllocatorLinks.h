#pragma once

#include <juce_core/juce_core.h>

// Whether a loaded plugin's calls to malloc and operator new land in this executable's counting replacements.
// The dynamic linker resolves each such call through a slot in the plugin's relocation table; reading the slots
// after loading shows where they point, which is the proof that the allocation counter sees the plugin's own
// allocations and not only the host's.
struct AllocatorLinks
{
    bool objectFound = false;    // the shared object is loaded in this process
    int references = 0;          // allocator slots the object has
    int boundToCounter = 0;      // of those, pointing at this executable's replacements
    juce::StringArray elsewhere; // symbols whose slot points somewhere else
};

AllocatorLinks inspectAllocatorLinks (const juce::File& loadedObject);
