#include "diagnostics/SessionLogPruning.h"
#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>

namespace
{
// A folder of session logs, the oldest first, each `bytes` long and a minute older than the next.
struct LogFolder
{
    explicit LogFolder (int count, int bytes = 100) : folder (createUniqueTempFolder ("tembra-sessions"))
    {
        const auto now = juce::Time::getCurrentTime();
        for (int i = 0; i < count; ++i)
        {
            auto file = folder.getChildFile ("session_" + juce::String (i) + "_20260101-000000.jsonl");
            file.replaceWithText (juce::String::repeatedString ("x", bytes));
            file.setLastModificationTime (now - juce::RelativeTime::minutes (count - i));
            logs.push_back (file);
        }
    }
    ~LogFolder() { folder.deleteRecursively(); }

    juce::String kept() const
    {
        juce::StringArray names;
        for (int i = 0; i < (int) logs.size(); ++i)
            if (logs[(size_t) i].existsAsFile())
                names.add (juce::String (i));
        return names.joinIntoString (",");
    }

    juce::File folder;
    std::vector<juce::File> logs;
};
} // namespace

// The newest logs are kept within the count and the size, the running session's log always among them; other files
// of the folder are never touched.
TEST (SessionLogPruning, KeepsTheNewestLogsWithinTheLimits)
{
    struct Case
    {
        const char* what;
        int logs;
        SessionLogPruning::Limits limits;
        const char* kept; // indices, oldest 0; the last one is the running session's
    };
    const Case cases[] = {
        { "within both limits", 4, { 10, 10000 }, "0,1,2,3" },
        { "too many files", 6, { 3, 10000 }, "3,4,5" },
        { "too many bytes", 6, { 10, 250 }, "4,5" },
        { "the running log alone is over the size", 3, { 10, 50 }, "2" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LogFolder logs (c.logs);
        const auto other = logs.folder.getChildFile ("notes.txt");
        other.replaceWithText ("mine");
        SessionLogPruning::prune (logs.folder, logs.logs.back(), c.limits);
        EXPECT_EQ (logs.kept(), c.kept);
        EXPECT_TRUE (other.existsAsFile());
    }
}

// Logs still waiting for an upload are kept before logs that were sent, however old.
TEST (SessionLogPruning, KeepsLogsWaitingForAnUploadFirst)
{
    LogFolder logs (6);
    const auto waiting = [&logs] (const juce::File& file) { return file == logs.logs[0] || file == logs.logs[1]; };
    const auto deleted = SessionLogPruning::prune (logs.folder, logs.logs.back(), { 4, 10000 }, waiting);
    EXPECT_EQ (logs.kept(), "0,1,4,5");
    EXPECT_EQ (deleted, 2);
}
