#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>
#include <vector>

// Creates a new, empty, owner-only folder in the temporary folder. Test cases run as parallel processes, so a
// name that is merely "not existing yet" could be picked by two of them at once; mkdtemp cannot collide.
inline juce::File createUniqueTempFolder (const juce::String& prefix)
{
    const auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile (prefix + "-XXXXXX")
                             .getFullPathName()
                             .toStdString();
    std::vector<char> name (pattern.begin(), pattern.end());
    name.push_back ('\0');
    if (::mkdtemp (name.data()) == nullptr)
        return {};
    return juce::File (juce::String::fromUTF8 (name.data()));
}
