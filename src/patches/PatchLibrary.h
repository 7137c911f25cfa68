#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The patches a user can pick from: the factory set and the user's own, each with the name it carries and a
// category taken from its demo pattern's sound class (a bass patch plays a bass pattern). The browser and the
// previous/next arrows both walk this one list.
namespace PatchLibrary
{
struct Entry
{
    juce::File file;
    juce::String name;     // the patch's own name; the file name when it has none
    juce::String category; // "Bass", "Pad", ... or "Other"
    bool factory = false;
};

// The categories in the order the browser lists them: one per sound class the assistant knows, then "Other".
const juce::StringArray& categories();

// The category of a patch (a parsed patch file); "Other" when its demo pattern names no sound class.
juce::String categoryOf (const juce::var& patch);

// Every readable patch file directly inside the two folders, by category, factory patches before the user's
// within a category, then by name. Files that cannot be read as a patch are left out.
std::vector<Entry> scan (const juce::File& factoryFolder, const juce::File& userFolder);

// The factory folder and the user's patch folder in Tembra's data folder.
std::vector<Entry> scanInstalled();

// The entries whose name or category contains every word of `text` (ignoring case) and whose category is `category`
// (any category when it is empty), in the list's order.
std::vector<Entry> filter (const std::vector<Entry>& entries, const juce::String& text, const juce::String& category);

// The entry `step` places after the one for `current` (negative: before it), wrapping round the ends. From a file
// not in the list, the first entry going forwards and the last going backwards. None for an empty list.
std::optional<Entry> neighbour (const std::vector<Entry>& entries, const juce::File& current, int step);
} // namespace PatchLibrary
