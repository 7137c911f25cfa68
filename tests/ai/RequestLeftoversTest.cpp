// A request whose process dies mid-way (kill -9, a crash) must not leave its key behind: not in a file, not in a
// curl child that runs on without it.
#include "ai/CapturedProcess.h"
#include "ai/PrivateTempFile.h"
#include "support/ScopedEnvironment.h"
#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
bool isGone (pid_t pid)
{
    // A child reparented to a process that does not reap leaves a zombie: dead all the same.
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    return stat.isEmpty() || stat.fromLastOccurrenceOf (")", false, false).trim().startsWithChar ('Z');
}

bool waitUntil (const std::function<bool()>& condition, double timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        juce::Thread::sleep (10);
    }
    return true;
}

// Runs `work` in a copy of this process and kills that copy with SIGKILL once `ready` holds: the app killed in the
// middle of a request.
void killMidway (const std::function<void()>& work, const std::function<bool()>& ready)
{
    const auto child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        work();
        ::_exit (0);
    }
    EXPECT_TRUE (waitUntil (ready, 20000)) << "the request never got going";
    ::kill (child, SIGKILL);
    int status = 0;
    ::waitpid (child, &status, 0);
}
} // namespace

TEST (RequestLeftovers, AKilledRequestLeavesNoKeyAndNoProcessBehind)
{
    const auto folder = createUniqueTempFolder ("tembra-tmpdir");
    const ScopedEnvironmentVariable tmpdir ("TMPDIR", folder.getFullPathName());
    const auto marker = folder.getChildFile ("curl-stand-in.pid");

    // The curl stand-in says who it is, then waits far longer than the test does.
    killMidway (
        [&]
        {
            const PrivateTempFile config ("tembra_curl", ".conf", "header = \"Authorization: Bearer sk-secret\"");
            runCapturedProcess ({ "sh", "-c", "echo $$ > " + marker.getFullPathName() + "; exec sleep 60" }, {});
        },
        [&] { return marker.loadFileAsString().trim().getIntValue() > 0; });

    const auto standIn = (pid_t) marker.loadFileAsString().trim().getIntValue();
    EXPECT_TRUE (waitUntil ([&] { return isGone (standIn); }, 10000)) << "the child outlived the app";

    const auto privateFolder = PrivateTempFile::privateFolder();
    ASSERT_NE (privateFolder, juce::File());
    struct stat info
    {
    };
    ASSERT_EQ (::lstat (privateFolder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777u, 0700u);
    EXPECT_EQ (privateFolder.getNumberOfChildFiles (juce::File::findFiles), 1) << "the killed request's config";

    // Beside it: a request still in flight in this process, and a loose file an earlier version left.
    const PrivateTempFile inFlight ("tembra_request", ".json", "{}");
    const auto earlierVersions = folder.getChildFile ("tembra_curl_AbC123.conf");
    ASSERT_TRUE (earlierVersions.replaceWithText ("header = \"x-api-key: sk-old\""));
    ::chmod (earlierVersions.getFullPathName().toRawUTF8(), 0600);

    EXPECT_EQ (PrivateTempFile::removeStaleFiles(), 2);
    EXPECT_TRUE (juce::File (inFlight.getPath()).existsAsFile()) << "a file in use stays";
    EXPECT_EQ (privateFolder.getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_FALSE (earlierVersions.exists());
    folder.deleteRecursively();
}

// A folder someone else prepared under the private folder's name is never used.
TEST (RequestLeftovers, AForeignOrOpenFolderInItsPlaceIsRefused)
{
    const auto folder = createUniqueTempFolder ("tembra-tmpdir");
    const ScopedEnvironmentVariable tmpdir ("TMPDIR", folder.getFullPathName());
    const auto expected = folder.getChildFile ("tembra-" + juce::String ((int) ::getuid()));

    ASSERT_TRUE (expected.createDirectory().wasOk());
    ::chmod (expected.getFullPathName().toRawUTF8(), 0777);
    EXPECT_EQ (PrivateTempFile::privateFolder(), juce::File());
    EXPECT_FALSE (PrivateTempFile ("tembra_curl", ".conf", "secret").isValid());

    expected.deleteRecursively();
    const auto elsewhere = createUniqueTempFolder ("tembra-elsewhere");
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), expected.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (PrivateTempFile::privateFolder(), juce::File());
    elsewhere.deleteRecursively();
    folder.deleteRecursively();
}
