// When the one-time upload of older logs runs, and what the settings remember of it.

#include "instrument/DiagnosticsLinks.h"
#include "support/MessagePump.h"
#include "support/ModelServer.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
// Runs every scheduled step at once: the pauses between uploads are the backfill's own tests' business.
LegacyLogBackfill::Scheduler immediately()
{
    // The delay argument is ignored and each step is posted to the message queue. Steps still run
    // in order on the message thread, but only while something pumps messages, as runAndWait does.
    return [] (int, std::function<void()> step) { juce::MessageManager::callAsync (std::move (step)); };
}

// Builds a working upload path: a local server accepting POSTs to "/", settings pointing the
// uploader at it with a token, and a logger in the temporary home. home is declared first because
// the logger's folder is taken from it.
struct TriggerRig
{
    TriggerRig()
    {
        server.setJsonReply ("POST", "/", "{}");
        settings.bugReportEndpoint = server.getBaseUrl() + "/";
        settings.bugReportAuthToken = "token";
        applyUploadSettings (uploader, settings);
        logger.setBugReportUploader (&uploader);
    }

    juce::File oldLog (const juce::String& name)
    {
        // Old logs go into the same sessions folder the logger writes to, each holding one
        // session_start line.
        auto file = home.tembraFolder().getChildFile ("sessions").getChildFile (name + ".jsonl");
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("{\"type\": \"session_start\"}\n");
        return file;
    }

    // Only POSTs to "/" count as uploads; any other request the server saw is ignored.
    int uploadCount() const
    {
        int count = 0;
        for (auto& request : server.getRequests())
            count += request.method == "POST" && request.path == "/" ? 1 : 0;
        return count;
    }

    void runAndWait()
    {
        trigger.maybeRun (settings, &uploader, &logger);
        // maybeRun may start a pass that runs through posted steps, so messages are pumped until
        // the trigger reports it has stopped.
        EXPECT_TRUE (pumpMessagesUntil ([this] { return !trigger.isRunning(); }, 40000));
    }

    TemporaryHome home;
    ModelServer server;
    AiSettings settings;
    SessionLogger logger{ home.tembraFolder().getChildFile ("sessions"), "install-1" };
    BugReportUploader uploader{ true };
    LegacyBackfillTrigger trigger{ immediately() };
};
} // namespace

TEST (LegacyBackfillTrigger, WithOnlyTheCurrentLogThereIsNothingToDoEverAgain)
{
    TriggerRig rig;
    rig.runAndWait();
    EXPECT_TRUE (rig.settings.legacyBackfillDone);
    // A freshly built AiSettings is expected to reload the flag from disk, showing that it was
    // saved and not only set in memory.
    EXPECT_TRUE (AiSettings().legacyBackfillDone) << "saved in the settings file";
    EXPECT_EQ (rig.uploadCount(), 0);
}

TEST (LegacyBackfillTrigger, AFailedPassIsRepeatedInFullAtTheNextTrigger)
{
    TriggerRig rig;
    rig.oldLog ("session_1_20240101-000001");
    rig.oldLog ("session_2_20240101-000002");

    // With 503 replies both uploads are attempted and fail, so the flag stays unset in memory and
    // on disk.
    rig.server.setReply ("POST", "/", { 503, "{}" });
    rig.runAndWait();
    EXPECT_EQ (rig.uploadCount(), 2);
    EXPECT_FALSE (rig.settings.legacyBackfillDone);
    EXPECT_FALSE (AiSettings().legacyBackfillDone);

    rig.server.setJsonReply ("POST", "/", "{}");
    rig.runAndWait();
    EXPECT_EQ (rig.uploadCount(), 4) << "every file again, the one that may have gone through included";
    EXPECT_TRUE (rig.settings.legacyBackfillDone);
    EXPECT_TRUE (AiSettings().legacyBackfillDone);

    rig.runAndWait();
    EXPECT_EQ (rig.uploadCount(), 4) << "never again once done";
}

TEST (LegacyBackfillTrigger, WaitsWhileSessionsAreNotSharedOrNoEndpointIsSet)
{
    TriggerRig rig;
    rig.oldLog ("session_1_20240101-000001");

    // Each choice alone must keep the trigger idle: sharing off, no endpoint, or an endpoint other
    // than the rig's server.
    const std::function<void (AiSettings&)> choices[] = {
        [] (AiSettings& s) { s.shareSessionsForBugReports = false; },
        [] (AiSettings& s) { s.bugReportEndpoint = {}; },
        [] (AiSettings& s) { s.bugReportEndpoint = "http://diagnostics.example.com/"; },
    };
    for (const auto& choose : choices)
    {
        // Each choice works on a copy, leaving rig.settings intact for the final run.
        AiSettings settings = rig.settings;
        choose (settings);
        applyUploadSettings (rig.uploader, settings);
        rig.trigger.maybeRun (settings, &rig.uploader, &rig.logger);
        EXPECT_FALSE (rig.trigger.isRunning());
        EXPECT_FALSE (settings.legacyBackfillDone);
    }
    // Gives any step that was wrongly posted time to run, so the zero count below means nothing
    // was sent.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (rig.uploadCount(), 0);

    // The uploader is set back to the rig's own settings before the trigger runs again.
    applyUploadSettings (rig.uploader, rig.settings); // the user switches sharing back on
    rig.runAndWait();
    EXPECT_EQ (rig.uploadCount(), 1);
    EXPECT_TRUE (rig.settings.legacyBackfillDone);
}
