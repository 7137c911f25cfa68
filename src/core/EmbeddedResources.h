#pragma once

#include <juce_core/juce_core.h>

// The data files of resources/ (factory patches, demo patterns), compiled into Tembra so a build can never run
// with a missing or stale copy of them.
namespace EmbeddedResources
{
// The text of the shipped file named `fileName` (its name without folders, e.g. "demo-sequences.json"); empty
// when no such file was compiled in.
juce::String getText (const juce::String& fileName);
} // namespace EmbeddedResources
