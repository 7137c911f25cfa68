/*
 * Tests the JSON mappings file that MidiManager keeps in the fixture's temporary HOME. The tests
 * cover its written layout across a restart, how each malformed member is skipped on reading, a
 * save into a folder that cannot be written, and how an unreadable file is moved aside before a
 * learn replaces it. A restart is simulated by resetting `manager` and calling `makeManager` again
 * on the same file.
 */
#include "midi/MidiManagerFixture.h"
#include "support/UnwritableFolder.h"

namespace
{
using Mappings = std::map<int, juce::String>;
using Ids = std::vector<juce::String>;

class MidiMappingsFileTest : public MidiManagerFixture
{
};
} // namespace

TEST_F (MidiMappingsFileTest, SettingsSurviveARestartInTheirWrittenForm)
{
    // The fixture's path is the manager's default location, so these checks apply to the file the
    // app really uses.
    EXPECT_EQ (MidiMappingsFile::defaultLocation(), settingsFile);
    devices.plugIn ("dev-b");
    devices.plugIn ("dev-a");
    auto& first = makeManager();
    learn ("osc_mix", 100);
    learn ("filter_cutoff", 2);
    learn ("lfo_rate", 10);
    first.enableDevice ("dev-b");
    // "dev-b" is enabled before "dev-a", so the saved list is expected in enabling order, not
    // sorted by name.
    first.enableDevice ("dev-a");
    const auto mappings = first.getAllMappings();
    manager.reset();

    const auto text = settingsFile.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("{")) << "UTF-8 without a byte-order mark";
    EXPECT_TRUE (text.contains ("\r\n"));
    // The first quote in the text opens "cc_mappings", so that key comes first in the object.
    EXPECT_EQ (text.indexOf ("\"cc_mappings\""), text.indexOf ("\""));
    // Ascending by number, not by text.
    EXPECT_LT (text.indexOf ("\"2\""), text.indexOf ("\"10\""));
    // Numeric order puts "10" before "100"; sorting as text would put "100" before "2".
    EXPECT_LT (text.indexOf ("\"10\""), text.indexOf ("\"100\""));
    EXPECT_LT (text.indexOf ("\"cc_mappings\""), text.indexOf ("\"enabled_devices\""));

    auto& second = makeManager();
    EXPECT_EQ (second.getAllMappings(), mappings);
    EXPECT_EQ (second.getAllMappings(), (Mappings{ { 2, "filter_cutoff" }, { 10, "lfo_rate" }, { 100, "osc_mix" } }));
    EXPECT_EQ (second.getEnabledDeviceIds(), (Ids{ "dev-b", "dev-a" }));
}

TEST_F (MidiMappingsFileTest, MalformedMembersAreSkippedAndTheRestIsKept)
{
    struct Case
    {
        const char* what;
        juce::String text;
        Mappings mappings;
        Ids enabledDevices;
    };
    // Each text is read on its own, giving the mappings and device ids that survive it. A key
    // counts only if it is plain digits for 0..127, so "+5", " 6", "1.5" and "abc" are dropped.
    // Repeated device ids keep their first position. A file of the wrong shape, cut off, empty or
    // oversized yields nothing, and construction still succeeds.
    const Case cases[] = {
        { "keys that are not whole numbers 0..127 (a key of letters must not become controller 0)",
          R"({"cc_mappings": {"0": "filter_cutoff", "127": "lfo_rate", "200": "osc_mix", "-1": "osc_mix",
              "128": "osc_mix", "abc": "osc_mix", "1.5": "osc_mix", "+5": "osc_mix", " 6": "osc_mix"}})",
          { { 0, "filter_cutoff" }, { 127, "lfo_rate" } },
          {} },
        { "ids that are empty or not text",
          R"({"cc_mappings": {"7": "", "8": 5, "9": null, "10": ["osc_mix"], "11": {"id": "osc_mix"}, "12": "osc_mix"}})",
          { { 12, "osc_mix" } },
          {} },
        { "a later duplicate key wins",
          R"({"cc_mappings": {"7": "filter_cutoff", "7": "osc_mix"}})",
          { { 7, "osc_mix" } },
          {} },
        { "devices that are empty, not text or repeated",
          R"({"enabled_devices": ["a", "", 5, null, "a", "b"]})",
          {},
          { "a", "b" } },
        { "members of the wrong kind", R"({"cc_mappings": ["osc_mix"], "enabled_devices": "a"})", {}, {} },
        { "a cut-off file", R"({"cc_mappings": {"7": "osc_mix")", {}, {} },
        { "an array at the top", R"([{"cc_mappings": {"7": "osc_mix"}}])", {}, {} },
        { "an empty file", "", {}, {} },
        { "a file far too large to be ours",
          R"({"cc_mappings": {"7": "osc_mix"}, "padding": ")" + juce::String::repeatedString ("x", 300000) + "\"}",
          {},
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeSettingsText (c.text);
        auto& midi = makeManager();
        EXPECT_EQ (midi.getAllMappings(), c.mappings);
        EXPECT_EQ (midi.getEnabledDeviceIds(), c.enabledDevices);
        manager.reset();
    }
}

TEST_F (MidiMappingsFileTest, AFailedSaveIsReportedAndLosesNothingAlreadyInTheFile)
{
    writeMappings ({ { 7, "filter_cutoff" } });
    const auto original = settingsFile.loadFileAsString();
    UnwritableFolder unwritable (settingsFile.getParentDirectory());
    // Skipped rather than failed where the folder's permissions cannot be taken away.
    if (!unwritable.isUsable())
        GTEST_SKIP() << "this file system cannot make a folder unwritable";

    auto& midi = makeManager();
    juce::StringArray reports;
    midi.onSaveFailed = [&] (const juce::String& message) { reports.add (message); };

    learn ("osc_mix", 74);
    // The learn's save failed once and reported it once.
    ASSERT_EQ (reports.size(), 1);
    EXPECT_EQ (reports[0], MidiManager::describeSaveFailure (settingsFile));
    EXPECT_TRUE (reports[0].contains (settingsFile.getFullPathName()));
    EXPECT_EQ (settingsFile.loadFileAsString(), original);
    // The folder still holds only the settings file, so a failed write leaves no temporary file
    // beside it.
    EXPECT_EQ (settingsFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1)
        << "no temporary file is left behind";

    // The learn works for this run.
    moveController (74, 127);
    // The mapping learned in memory works even though it was never saved.
    EXPECT_EQ (normalisedValue ("osc_mix"), 1.0f);

    midi.clearAllMappings();
    // `clearAllMappings` also tries to save, and reports its failure a second time.
    EXPECT_EQ (reports.size(), 2);
    EXPECT_EQ (settingsFile.loadFileAsString(), original);
    manager.reset(); // its last attempt fails quietly
    EXPECT_EQ (settingsFile.loadFileAsString(), original);
}

// An unreadable file used to be written over at the next MIDI learn, with whatever mappings it held. It goes aside
// first, as an unreadable settings file does.
TEST_F (MidiMappingsFileTest, AnUnreadableFileIsKeptAsideBeforeTheNextLearnWritesANewOne)
{
    const struct
    {
        const char* what;
        // Three shapes the reader refuses: truncated JSON, an oversized file, and an object of 301
        // keys.
        juce::String text;
    } cases[] = {
        { "a cut-off file", R"({"cc_mappings": {"7": "osc_mix")" },
        { "a file far too large to be ours",
          R"({"cc_mappings": {"7": "osc_mix"}, "padding": ")" + juce::String::repeatedString ("x", 300000) + "\"}" },
        { "a file of too many keys", "{" + juce::String::repeatedString ("\"k\": 1, ", 300) + "\"k\": 1}" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Copies set aside by earlier cases are deleted, so each case can expect exactly one.
        for (const auto& aside :
             settingsFile.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.unreadable-*"))
            aside.deleteFile();
        writeSettingsText (c.text);
        makeManager();
        learn ("osc_mix", 74);
        manager.reset();

        // The refused file is renamed beside the settings file with ".unreadable-" and a suffix; a
        // fresh file is then written in its place.
        const auto aside = settingsFile.getParentDirectory().findChildFiles (
            juce::File::findFiles, false, settingsFile.getFileName() + ".unreadable-*");
        ASSERT_EQ (aside.size(), 1);
        EXPECT_EQ (aside[0].loadFileAsString(), c.text) << "kept exactly as it was";
        EXPECT_TRUE (settingsFile.loadFileAsString().contains ("\"74\"")) << "the new learn is saved";
    }
}
