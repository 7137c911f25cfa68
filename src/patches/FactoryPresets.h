#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The patches Tembra ships with. They are written into the factory folder at start-up, so a user who deletes or
// breaks one gets it back, while a user who edits them keeps the edits once the current set is installed (the
// ".version" marker records which set is there).
namespace FactoryPresets
{
constexpr int currentSetVersion = 4;

struct PresetFile
{
    juce::String fileName;
    juce::var patch;
};

// Every file of the set in the order it is installed: "init.json" first.
std::vector<PresetFile> buildAll();

// Installs the set into `folder` unless its ".version" already names the current set or a newer one. Returns
// false when a file could not be written (the marker is then left alone, so the next start tries again).
bool installInto (const juce::File& folder);
} // namespace FactoryPresets
