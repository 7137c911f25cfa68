// The session log as the uploader sees it: a private file, a checkpoint every 30 minutes, and one last upload,
// finished before the session is over.

#include "diagnostics/BugReportUploader.h"
#include "diagnostics/SessionLogger.h"
#include "diagnostics/UploadFixture.h"
#include "support/MessagePump.h"
#include "support/ModelServer.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace UploadFixture;

namespace
{
// Masks the mode to the permission bits; a failed stat gives 0, which never equals 0600, so a
// missing file fails the check.
unsigned int permissionsOf (const juce::File& file)
{
    struct stat info
    {
    };
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & 0777u) : 0u;
}
} // namespace

TEST (SessionLoggerUpload, TheLogHoldsPromptsSoOnlyItsOwnerMayReadIt)
{
    TemporaryHome home;
    // Under 0022 a new file normally gets 0644, so seeing 0600 shows the logger sets the mode
    // itself instead of relying on the mask.
    const auto previousMask = ::umask (0022); // the usual mask, which would give everyone read access
    SessionLogger logger (home.tembraFolder().getChildFile ("sessions"), "install-1");
    logger.logPromptSent ("a private prompt", PromptType::Creation, {}, std::nullopt);
    EXPECT_EQ (permissionsOf (logger.getLogFile()), 0600u);

    // A file recreated after it was deleted while running, and one someone opened up meanwhile.
    ASSERT_TRUE (logger.getLogFile().deleteFile());
    // The file recreated after deletion must again be 0600, and after the chmod below the next
    // write must set 0600 back.
    logger.logBugFlag ("still private");
    EXPECT_EQ (permissionsOf (logger.getLogFile()), 0600u);
    ::chmod (logger.getLogFile().getFullPathName().toRawUTF8(), 0644);
    logger.logBugFlag ("private again");
    EXPECT_EQ (permissionsOf (logger.getLogFile()), 0600u);
    ::umask (previousMask);
}

TEST (SessionLoggerUpload, CheckpointsRunEveryHalfHourWhileAnUploaderIsAttached)
{
    TemporaryHome home;
    ModelServer server;
    server.setJsonReply ("POST", "/", "{}");
    SessionLogger logger (home.tembraFolder().getChildFile ("sessions"), "install-1");
    BugReportUploader uploader (true);
    uploader.setTarget (server.getBaseUrl() + "/", "token");

    EXPECT_FALSE (logger.isCheckpointTimerRunning());
    logger.setBugReportUploader (&uploader);
    EXPECT_TRUE (logger.isCheckpointTimerRunning());
    // Thirty minutes in milliseconds: 30 * 60 * 1000 = 1,800,000.
    EXPECT_EQ (logger.getCheckpointIntervalMs(), 30 * 60 * 1000);

    logger.logPromptSent ("warm pad", PromptType::Creation, {}, std::nullopt);
    logger.timerCallback(); // what the timer does when half an hour has passed
    // The checkpoint uploads asynchronously, so messages are pumped until its upload_result
    // reaches the log.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return !eventsOfType (logger.getLogFile(), "upload_result").empty(); }));
    const auto uploads = uploadsTo (server);
    ASSERT_EQ (uploads.size(), 1u);
    EXPECT_TRUE (uploadedText (uploads[0]).contains ("warm pad"));
    // The session header carries the log's file name without ".jsonl".
    EXPECT_EQ (uploads[0].header ("X-Tembra-Session"), logger.getLogFile().getFileNameWithoutExtension());

    logger.setBugReportUploader (nullptr);
    EXPECT_FALSE (logger.isCheckpointTimerRunning());
}

TEST (SessionLoggerUpload, FinalisingUploadsTheFinishedLogOnceBeforeReturning)
{
    TemporaryHome home;
    ModelServer server;
    server.setJsonReply ("POST", "/", "{}", 500); // a slow answer must still be waited for
    SessionLogger logger (home.tembraFolder().getChildFile ("sessions"), "install-1");
    BugReportUploader uploader (true);
    uploader.setTarget (server.getBaseUrl() + "/", "token");
    logger.setBugReportUploader (&uploader);

    // The upload is counted straight after without pumping, so finalizeSession must wait for the
    // slow reply; the second call must send nothing more.
    logger.finalizeSession();
    logger.finalizeSession();

    const auto uploads = uploadsTo (server);
    ASSERT_EQ (uploads.size(), 1u) << "one upload, finished when finalizeSession returned";
    // The uploaded text already contains session_end, so the end is written before the upload
    // starts.
    EXPECT_TRUE (uploadedText (uploads[0]).contains ("\"type\": \"session_end\"")) << "the whole session went out";
    EXPECT_FALSE (logger.isCheckpointTimerRunning());
    const auto results = eventsOfType (logger.getLogFile(), "upload_result");
    ASSERT_EQ (results.size(), 1u);
    EXPECT_TRUE ((bool) results[0]["success"]);
}

TEST (SessionLoggerUpload, AnUploaderThatIsGoneIsNotCalled)
{
    TemporaryHome home;
    SessionLogger logger (home.tembraFolder().getChildFile ("sessions"), "install-1");
    {
        BugReportUploader uploader (true);
        // The uploader is destroyed at the end of this block while still attached; the calls below
        // must not touch it.
        logger.setBugReportUploader (&uploader);
    }
    logger.timerCallback();
    logger.finalizeSession(); // must not reach the destroyed uploader
    EXPECT_EQ (eventsOfType (logger.getLogFile(), "session_end").size(), 1u);
}
