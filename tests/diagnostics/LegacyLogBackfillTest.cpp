// The one-time upload of older logs against a local server, with a scheduler the test runs by hand instead of the
// two-second pauses.

#include "diagnostics/LegacyLogBackfill.h"
#include "diagnostics/BugReportUploader.h"
#include "diagnostics/SessionLogger.h"
#include "diagnostics/UploadFixture.h"
#include "support/MessagePump.h"
#include "support/ModelServer.h"
#include "support/StderrCapture.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

using namespace UploadFixture;

namespace
{
// Holds the pass's scheduled steps until the test lets them run, remembering the pauses asked for.
struct HeldSteps
{
    // Every pause the pass asked for, in the order asked; the upload-order test reads the newest
    // entry to check it is the 2000 ms handed to run.
    std::vector<int> delays;
    // Steps scheduled but not yet run, oldest first; a size of one is how a test tells the pass is
    // waiting on a pause.
    std::vector<std::function<void()>> pending;

    // The returned scheduler records instead of waiting and captures this, so the HeldSteps must
    // outlive every pass given it; BackfillRig keeps both in one object for that reason.
    LegacyLogBackfill::Scheduler scheduler()
    {
        return [this] (int delayMs, std::function<void()> step)
        {
            delays.push_back (delayMs);
            pending.push_back (std::move (step));
        };
    }

    // Runs the oldest held step, so steps go in the order scheduled; returns false when nothing is
    // held, so a polling loop can call it every time without checking first.
    bool runNext()
    {
        if (pending.empty())
            return false;
        // The step is moved out and erased before it runs because a step may schedule the next
        // pause, which pushes onto pending; running it in place could let the vector reallocate
        // under the function object still executing.
        auto step = std::move (pending.front());
        pending.erase (pending.begin());
        step();
        return true;
    }
};

// One temporary home, a local server answering uploads, a logger whose session lives in that home,
// and an uploader aimed at the server and attached to the logger.
struct BackfillRig
{
    // logger reads home through sessions() while being built; that works only because home is
    // declared before logger, and members are built in declaration order whatever the initialiser
    // list says.
    BackfillRig() : logger (sessions().getChildFile ("current"), "install-1"), uploader (true)
    {
        // Each POST to "/" gets an empty JSON object, so uploads succeed unless a test sets
        // another reply.
        server.setJsonReply ("POST", "/", "{}");
        uploader.setTarget (server.getBaseUrl() + "/", "token");
        logger.setBugReportUploader (&uploader);
    }

    // The data folder that collectItems scans, with the prompt log under logs and the session logs
    // under sessions.
    juce::File dataFolder() const { return home.tembraFolder(); }
    juce::File sessions() const { return home.tembraFolder().getChildFile ("sessions"); }
    // Writes name + ".jsonl" into the sessions folder and returns the file, so a test chooses both
    // the label and the content.
    juce::File oldSession (const juce::String& name, const juce::String& text)
    {
        return writeFile (sessions().getChildFile (name + ".jsonl"), text);
    }

    // Runs a pass and lets it proceed, pumping messages and running held steps, until it reports.
    std::optional<bool> runPass (std::vector<LegacyLogBackfill::Item> items, juce::int64 cap = 5000000)
    {
        // Stays empty unless the completion callback fires within the wait, so tests assert
        // has_value before reading it.
        std::optional<bool> outcome;
        // Arguments in order: the uploader, the logger that receives upload_result events, the
        // items, the completion callback, a 2000 ms pause and the byte cap, with pauses routed to
        // the held scheduler.
        LegacyLogBackfill::run (
            uploader, &logger, std::move (items), [&] (bool allSucceeded) { outcome = allSucceeded; }, 2000, cap,
            held.scheduler());
        pumpMessagesUntil (
            [&]
            {
                // Each poll releases at most one held pause and only while no outcome has come, so
                // pumped messages let an upload finish before the next pause is released.
                if (!outcome.has_value())
                    held.runNext();
                return outcome.has_value();
            },
            40000);
        return outcome;
    }

    TemporaryHome home;
    ModelServer server;
    SessionLogger logger;
    BugReportUploader uploader;
    HeldSteps held;
};
} // namespace

TEST (LegacyLogBackfill, CollectsThePromptLogAndEveryEarlierSessionButTheCurrentOne)
{
    BackfillRig rig;
    const auto promptLog = writeFile (rig.dataFolder().getChildFile ("logs/prompt_log.jsonl"), "{}\n");
    const auto earlier = rig.oldSession ("session_a_20240101-101010", "{}\n");
    const auto current = rig.oldSession ("session_b_20240202-101010", "{}\n");
    rig.oldSession ("notes", "{}\n");                                  // not a session log
    writeFile (rig.sessions().getChildFile ("session_c.txt"), "{}\n"); // not a .jsonl file
    rig.sessions().getChildFile ("session_d.jsonl").createDirectory(); // a folder, not a file

    // The install id differs from the rig's "install-1", so the expected label shows it comes from
    // this argument.
    const auto items = LegacyLogBackfill::collectItems (rig.dataFolder(), current, "install-7");
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0].file, promptLog);
    EXPECT_EQ (items[0].label, "legacy_promptlog_install-7");
    EXPECT_EQ (items[1].file, earlier);
    EXPECT_EQ (items[1].label, "session_a_20240101-101010");

    TemporaryHome empty;
    // A home with no prompt log and no sessions folder, with a default File as the current
    // session, yields no items.
    EXPECT_TRUE (LegacyLogBackfill::collectItems (empty.tembraFolder(), {}, "x").empty());
}

TEST (LegacyLogBackfill, UploadsOneAfterAnotherWithAPauseAfterEachFinishedUpload)
{
    BackfillRig rig;
    std::vector<LegacyLogBackfill::Item> items;
    // Each file holds its own name, so an upload's body can be matched to the label it was sent
    // under.
    for (auto name : { "session_1_20240101-000001", "session_2_20240101-000002", "session_3_20240101-000003" })
        items.push_back ({ rig.oldSession (name, juce::String ("{\"from\": \"") + name + "\"}\n"), name });

    StderrCapture stderrText;
    std::optional<bool> outcome;
    // run is called directly instead of through runPass so the loop below can stop between
    // uploads.
    LegacyLogBackfill::run (
        rig.uploader, &rig.logger, items, [&] (bool ok) { outcome = ok; }, 2000, 5000000, rig.held.scheduler());

    // Per item: wait until exactly one pause is held, pump another 100 ms to show nothing starts
    // meanwhile, then release it; after the third release the outcome must already be in.
    for (size_t uploaded = 1; uploaded <= items.size(); ++uploaded)
    {
        // The upload finishes, then the pass waits for its pause before the next one starts.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.held.pending.size() == 1; }));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        EXPECT_EQ (uploadsTo (rig.server).size(), uploaded) << "nothing starts before the pause is over";
        EXPECT_EQ (rig.held.delays.back(), 2000);
        rig.held.runNext();
    }
    ASSERT_TRUE (outcome.has_value());
    EXPECT_TRUE (*outcome);

    const auto uploads = uploadsTo (rig.server);
    for (size_t i = 0; i < items.size(); ++i)
    {
        // Uploads arrive in the order of the items, each tagged with its own label in the session
        // header.
        EXPECT_EQ (uploads[i].header ("X-Tembra-Session"), items[i].label);
        EXPECT_TRUE (uploadedText (uploads[i]).contains (items[i].label));
    }
    EXPECT_TRUE (stderrText.text().contains ("[Tembra] LegacyLogBackfill: starting pass over 3 item(s)"));
    EXPECT_TRUE (stderrText.text().contains ("[Tembra] LegacyLogBackfill: pass complete, allSucceeded=true"));
    EXPECT_EQ (eventsOfType (rig.logger.getLogFile(), "upload_result").size(), 3u);
}

TEST (LegacyLogBackfill, EmptyAndOversizedFilesAreSkippedWithTheirReasonWithoutFailingThePass)
{
    BackfillRig rig;
    const auto empty = rig.oldSession ("session_empty", "");
    juce::String large;
    // A fixed seed keeps the text the same on every run; 400 lines of up to 16 random hex digits
    // are several kilobytes, and gzip can shrink text holding 4 bits per character only so far,
    // which the assertion below confirms stays above 1000.
    auto random = juce::Random (42);
    for (int i = 0; i < 400; ++i)
        large << juce::String::toHexString (random.nextInt64()) << "\n"; // hardly compressible
    const auto big = rig.oldSession ("session_big", large);
    const auto small = rig.oldSession ("session_small", "{}\n");
    // Measured with the uploader's own function, so the expected error text can match to the byte.
    const auto bigSize = BugReportUploader::gzippedSize (big);
    const juce::int64 cap = 1000;
    ASSERT_GT (bigSize, cap);

    const auto outcome =
        rig.runPass ({ { empty, "session_empty" }, { big, "session_big" }, { small, "session_small" } }, cap);
    ASSERT_TRUE (outcome.has_value());
    EXPECT_TRUE (*outcome) << "skipped files do not count as failures";

    const auto results = eventsOfType (rig.logger.getLogFile(), "upload_result");
    ASSERT_EQ (results.size(), 3u);
    EXPECT_FALSE ((bool) results[0]["success"]);
    EXPECT_EQ (results[0]["endpoint"].toString(), "backfill");
    // The empty file is skipped although 0 bytes is under the cap, so emptiness is its own reason
    // to skip, reported in the same message form.
    EXPECT_EQ (results[0]["error"].toString(), "skipped session_empty: gzipped 0 bytes (cap 1000)");
    EXPECT_EQ (results[1]["error"].toString(),
               "skipped session_big: gzipped " + juce::String (bigSize) + " bytes (cap 1000)");
    EXPECT_TRUE ((bool) results[2]["success"]);
    // Only the small file reached the server; the skipped ones send no request.
    ASSERT_EQ (uploadsTo (rig.server).size(), 1u);
    EXPECT_EQ (uploadsTo (rig.server)[0].header ("X-Tembra-Session"), "session_small");
}

TEST (LegacyLogBackfill, AFailedUploadFailsThePassButTheRestStillGoOut)
{
    BackfillRig rig;
    const auto first = rig.oldSession ("session_1", "{}\n");
    const auto second = rig.oldSession ("session_2", "{}\n");
    rig.server.setReply ("POST", "/", { 500, "{}" });

    StderrCapture stderrText;
    const auto outcome = rig.runPass ({ { first, "session_1" }, { second, "session_2" } });
    ASSERT_TRUE (outcome.has_value());
    EXPECT_FALSE (*outcome);
    // The first failure does not stop the second upload; both reach the server and only the result
    // turns false.
    EXPECT_EQ (uploadsTo (rig.server).size(), 2u);
    EXPECT_TRUE (stderrText.text().contains ("[Tembra] LegacyLogBackfill: pass complete, allSucceeded=false"));

    // An uploader that refuses (sharing switched off) fails the pass at once, without a request.
    rig.server.reset();
    rig.uploader.setEnabled (false);
    const auto refused = rig.runPass ({ { first, "session_1" } });
    ASSERT_TRUE (refused.has_value());
    EXPECT_FALSE (*refused);
    EXPECT_TRUE (uploadsTo (rig.server).empty());
}
