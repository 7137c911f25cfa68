/*
 * Builds the list of patches a user picks from and walks it. Two folders are scanned, without
 * recursion, for JSON files that read through the guarded reader and hold a "parameters" object.
 * Each file is labelled with a category from its demo sequence's sound class and sorted by that
 * category's place in categories(). filter and neighbour then work on the sorted vector: filter
 * keeps its order, and neighbour steps through it, wrapping at both ends.
 */
#include "patches/PatchLibrary.h"

#include "core/GuardedJson.h"
#include "engine/DemoSequenceLibrary.h"
#include "patches/PatchFiles.h"

#include <algorithm>

namespace
{
const juce::String otherCategory = "Other";

// Two letters or fewer are upper-cased whole ("fx" gives "FX"); longer classes only get a capital
// first letter ("bass" gives "Bass").
juce::String categoryLabel (const juce::String& soundClass)
{
    // "fx" is an abbreviation, the rest are words.
    if (soundClass.length() <= 2)
        return soundClass.toUpperCase();
    return soundClass.substring (0, 1).toUpperCase() + soundClass.substring (1);
}

// A label missing from categories() ranks at size(), one past "Other", so it sorts after every
// listed category.
int categoryRank (const juce::String& category)
{
    const auto index = PatchLibrary::categories().indexOf (category);
    return index < 0 ? PatchLibrary::categories().size() : index;
}

void addFolder (std::vector<PatchLibrary::Entry>& entries, const juce::File& folder, bool factory)
{
    // A missing folder adds nothing.
    if (!folder.isDirectory())
        return;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.json"))
    {
        juce::var patch;
        // Unreadable files, and files without a parameters object, are skipped without any report.
        if (readGuardedJsonFile (file, JsonSources::patchFile, patch).failed() ||
            !patch.getProperty ("parameters", {}).isObject())
            continue;
        // A name of only spaces counts as none, so the file name is used instead.
        auto name = patch.getProperty ("name", {}).toString().trim();
        if (name.isEmpty())
            name = file.getFileNameWithoutExtension();
        entries.push_back ({ file, name, PatchLibrary::categoryOf (patch), factory });
    }
}
} // namespace

namespace PatchLibrary
{
const juce::StringArray& categories()
{
    // Built once, on the first call, in the order DemoSequenceLibrary lists its sound classes,
    // with "Other" always last.
    static const juce::StringArray labels = []
    {
        juce::StringArray list;
        for (const auto& soundClass : DemoSequenceLibrary::getSoundClasses())
            list.add (categoryLabel (soundClass));
        list.add (otherCategory);
        return list;
    }();
    return labels;
}

juce::String categoryOf (const juce::var& patch)
{
    const auto* sequence = DemoSequenceLibrary::getSequence (patch.getProperty ("demo_sequence", {}).toString());
    // The contains check keeps the result inside categories(). A sequence whose class has no label
    // falls under "Other", as does an unknown or missing id.
    if (sequence == nullptr || !DemoSequenceLibrary::getSoundClasses().contains (sequence->soundClass))
        return otherCategory;
    return categoryLabel (sequence->soundClass);
}

std::vector<Entry> scan (const juce::File& factoryFolder, const juce::File& userFolder)
{
    std::vector<Entry> entries;
    addFolder (entries, factoryFolder, true);
    // When both folders are the same, it is scanned once, so its files are not listed twice and
    // are all marked factory.
    if (userFolder != factoryFolder)
        addFolder (entries, userFolder, false);

    // The comparator goes by category rank, then factory before user, then natural name order
    // ("Pad 2" before "Pad 10"). Equal names fall back to the file name, so the order does not
    // depend on the folder listing.
    std::stable_sort (entries.begin(), entries.end(),
                      [] (const Entry& a, const Entry& b)
                      {
                          if (categoryRank (a.category) != categoryRank (b.category))
                              return categoryRank (a.category) < categoryRank (b.category);
                          if (a.factory != b.factory)
                              return a.factory;
                          if (const auto order = a.name.compareNatural (b.name); order != 0)
                              return order < 0;
                          return a.file.getFileName() < b.file.getFileName();
                      });
    return entries;
}

std::vector<Entry> scanInstalled()
{
    return scan (PatchFiles::getFactoryPatchesDirectory(), PatchFiles::getPatchesDirectory());
}

std::vector<Entry> filter (const std::vector<Entry>& entries, const juce::String& text, const juce::String& category)
{
    juce::StringArray words;
    // Words are split on spaces and tabs. Empty text gives no words, so all_of is true and every
    // entry of the category is kept.
    words.addTokens (text, " \t", "");
    words.removeEmptyStrings();

    std::vector<Entry> kept;
    for (const auto& entry : entries)
    {
        if (category.isNotEmpty() && entry.category != category)
            continue;
        const auto allWordsFound =
            std::all_of (words.begin(), words.end(),
                         [&entry] (const juce::String& word)
                         { return (entry.name + " " + entry.category).containsIgnoreCase (word); });
        if (allWordsFound)
            kept.push_back (entry);
    }
    return kept;
}

std::optional<Entry> neighbour (const std::vector<Entry>& entries, const juce::File& current, int step)
{
    if (entries.empty())
        return std::nullopt;
    const auto count = (int) entries.size();
    const auto found = std::find_if (entries.begin(), entries.end(),
                                     [&current] (const Entry& entry) { return entry.file == current; });
    if (found == entries.end())
        return entries[step >= 0 ? 0 : (size_t) count - 1];
    const auto index = (int) std::distance (entries.begin(), found);
    // The second modulo makes negative sums wrap: with 5 entries, index 0 and step -1 give -1 % 5
    // = -1, then (-1 + 5) % 5 = 4, the last entry. Index 3 with step 12 gives 15 % 5 = 0.
    return entries[(size_t) (((index + step) % count + count) % count)];
}
} // namespace PatchLibrary
