#include "core/AtomicFileWriter.h"

#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
juce::File leftover (const juce::File& folder, const juce::String& name, juce::int64 ageMs)
{
    const auto file = folder.getChildFile (name);
    file.replaceWithText ("half a patch");
    file.setLastModificationTime (juce::Time (juce::Time::currentTimeMillis() - ageMs));
    return file;
}
} // namespace

// Saves killed mid-write left hidden temporary files behind, 69 MB of them in 50 kills, and nothing ever removed
// them. The next save into the folder does; what is not ours, or still being written, stays.
TEST (AtomicFileWriter, TheNextSaveRemovesWhatKilledSavesLeftAndNothingElse)
{
    const auto folder = createUniqueTempFolder ("tembra-saves");
    constexpr juce::int64 minute = 60 * 1000, hour = 60 * minute;

    // A writer in another process, alive and mid-write: its file is locked.
    const auto busy = leftover (folder, ".other.json.tembra-Busy01", minute);
    const int busyFd = ::open (busy.getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_EQ (::flock (busyFd, LOCK_EX), 0);

    const struct
    {
        const char* name;
        juce::int64 ageMs;
        bool removed;
    } cases[] = {
        { ".song.json.tembra-aB3dE9", minute, true },   // a killed save of this patch
        { ".other.json.tembra-Zz99Yy", minute, true },  // a killed save of another patch in the folder
        { ".song.json.tembra-Fresh1", 0, false },       // created this instant: its writer may not hold it yet
        { ".song.json.Q1w2E3", 2 * hour, true },        // an earlier version's naming, long dead
        { ".song.json.Q1w2E4", minute, false },         // the same, but recent enough to be in use
        { ".bashrc.backup", 2 * hour, false },          // the user's own hidden file
        { ".notes.txt.A1b2C3", 2 * hour, false },       // someone else's temporary file
        { "song.json.tembra-aB3dE9", 2 * hour, false }, // not hidden: not ours
    };
    for (const auto& c : cases)
        leftover (folder, c.name, c.ageMs);
    for (int i = 0; i < 30; ++i)
        leftover (folder, ".song.json.tembra-kill" + juce::String (i).paddedLeft ('0', 2), hour);

    ASSERT_TRUE (writeFileAtomically (folder.getChildFile ("song.json"), "{}", 0644));

    for (const auto& c : cases)
        EXPECT_EQ (folder.getChildFile (c.name).exists(), !c.removed) << c.name;
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, ".song.json.tembra-kill*").size(), 0);
    EXPECT_TRUE (busy.exists()) << "a file another writer holds";
    EXPECT_EQ (folder.getChildFile ("song.json").loadFileAsString(), "{}");

    ::close (busyFd);
    folder.deleteRecursively();
}
