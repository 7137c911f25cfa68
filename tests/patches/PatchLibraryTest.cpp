/*
 * Tests how PatchLibrary scans, sorts, filters and steps through patch files, using a fixture that
 * writes factory and user patches into a temporary home. Each test scans the two folders first and
 * then works on the returned entries. namesOf turns each entry into a "name/category[/yours]"
 * string, so one comparison checks order, category and origin together. The home folder serves as
 * the user's folder, and the factory folder is a child of it.
 */
#include "patches/PatchLibrary.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
// Builds a version-2 patch with a fixed cutoff of 900. The name and demo are pasted into the JSON
// unescaped, so they must not hold quotes or backslashes.
void writePatch (const juce::File& file, const juce::String& name, const juce::String& demo)
{
    file.replaceWithText (R"({"version": 2, "name": ")" + name + R"(", "parameters": {"filter_cutoff": 900},)" +
                          R"( "demo_sequence": ")" + demo + R"("})");
}

// Example: the user's "My Bass" becomes "My Bass/Bass/yours", while the factory "Acid 303" becomes
// "Acid 303/Bass".
juce::StringArray namesOf (const std::vector<PatchLibrary::Entry>& entries)
{
    juce::StringArray names;
    for (const auto& entry : entries)
        names.add (entry.name + "/" + entry.category + (entry.factory ? "" : "/yours"));
    return names;
}

// Two folders as the data folder holds them: factory patches and the user's, with files that are no patch.
class PatchLibraryTest : public ::testing::Test
{
protected:
    PatchLibraryTest()
    {
        factory.createDirectory();
        writePatch (factory.getChildFile ("deep_sub.json"), "Deep Sub", "bass_sub_groove");
        writePatch (factory.getChildFile ("glass_pad.json"), "Glass Pad", "pad_ambient_drift");
        writePatch (factory.getChildFile ("acid.json"), "Acid 303", "bass_acid_walk");
        // The expectations below put this patch, which has an empty demo, under Other. They also
        // put every bass_* demo under Bass, even "Acid 303", whose name lacks the word.
        writePatch (factory.getChildFile ("init.json"), "Init", "");
        writePatch (home.path().getChildFile ("my_bass.json"), "My Bass", "bass_funk");
        // An empty name is expected to list as "unnamed", the file's base name; the unknown
        // pattern lands in Other.
        writePatch (home.path().getChildFile ("unnamed.json"), "", "no_such_pattern");
        // A file with truncated JSON, which the scan must skip.
        home.path().getChildFile ("broken.json").replaceWithText ("{\"name\": \"Broken\", ");
        // Valid JSON that is not a patch; it must not appear in the list either.
        home.path().getChildFile ("settings.json").replaceWithText (R"({"name": "not a patch"})");
        home.path().getChildFile ("notes.txt").replaceWithText ("Bass ideas");
    }

    TemporaryHome home;
    // Declared after home, so home is constructed before this path is derived from it.
    juce::File factory = home.path().getChildFile ("factory");
};

TEST_F (PatchLibraryTest, ListsReadablePatchesByCategoryFactoryFirstThenByName)
{
    // Categories follow the order of categories(). Within a category, factory entries come before
    // the user's, and each group is sorted by name: "Acid 303" before "Deep Sub", then "My Bass".
    EXPECT_EQ (namesOf (PatchLibrary::scan (factory, home.path())),
               juce::StringArray ({ "Acid 303/Bass", "Deep Sub/Bass", "My Bass/Bass/yours", "Glass Pad/Pad",
                                    "Init/Other", "unnamed/Other/yours" }));
    // A missing factory folder together with an empty user folder yields an empty list rather than
    // an error.
    EXPECT_TRUE (PatchLibrary::scan (home.path().getChildFile ("missing"), {}).empty());

    // Every sound class the assistant knows is a category, and the list ends with the rest.
    EXPECT_EQ (PatchLibrary::categories(),
               juce::StringArray ({ "Bass", "Pad", "Lead", "Pluck", "Arp", "Keys", "FX", "Percussion", "Other" }));
}

TEST_F (PatchLibraryTest, FilterNarrowsByEveryTypedWordAndByCategory)
{
    const auto entries = PatchLibrary::scan (factory, home.path());
    struct Case
    {
        const char* text;
        const char* category;
        juce::StringArray expected;
    };
    // Matching ignores case ("SUB"), and extra spaces are ignored. Every word must match ("my
    // bass" keeps only My Bass). The category narrows the list further, so "acid" in Pad finds
    // nothing.
    const Case cases[] = {
        { "", "", namesOf (entries) },
        { "SUB", "", { "Deep Sub/Bass" } },
        { "bass", "", { "Acid 303/Bass", "Deep Sub/Bass", "My Bass/Bass/yours" } },
        { "  my   bass ", "", { "My Bass/Bass/yours" } },
        { "", "Pad", { "Glass Pad/Pad" } },
        { "acid", "Pad", {} },
        { "wobble", "", {} },
    };
    // The streamed text names the failing case in the test output.
    for (const auto& c : cases)
        EXPECT_EQ (namesOf (PatchLibrary::filter (entries, c.text, c.category)), c.expected)
            << "\"" << c.text << "\" in \"" << c.category << "\"";
}

TEST_F (PatchLibraryTest, PreviousAndNextWalkTheListAndWrapRound)
{
    const auto entries = PatchLibrary::scan (factory, home.path());
    // Dereferences the optional result, so it is only used with the non-empty list.
    const auto nameAfter = [&entries] (const juce::File& current, int step)
    { return PatchLibrary::neighbour (entries, current, step)->name; };

    EXPECT_EQ (nameAfter (factory.getChildFile ("acid.json"), 1), "Deep Sub");
    EXPECT_EQ (nameAfter (factory.getChildFile ("deep_sub.json"), -1), "Acid 303");
    // Stepping past the last entry wraps to the first.
    EXPECT_EQ (nameAfter (home.path().getChildFile ("unnamed.json"), 1), "Acid 303") << "past the end: the first";
    EXPECT_EQ (nameAfter (factory.getChildFile ("acid.json"), -1), "unnamed") << "before the start: the last";
    // An empty file stands for an unsaved patch: +1 gives the first entry and -1 the last.
    EXPECT_EQ (nameAfter ({}, 1), "Acid 303") << "an unsaved patch steps to the first";
    EXPECT_EQ (nameAfter ({}, -1), "unnamed");
    // An empty list has no neighbour, so no value is returned.
    EXPECT_FALSE (PatchLibrary::neighbour ({}, {}, 1).has_value());
}
} // namespace
