// The uploader against a real HTTP server on 127.0.0.1: what goes over the wire, the rate gate (with a clock the
// test moves), the outcomes that reach the session log, and where the token may and may not appear.

#include "diagnostics/BugReportUploader.h"
#include "diagnostics/SessionLogger.h"
#include "diagnostics/UploadFixture.h"
#include "support/CurlSpy.h"
#include "support/MessagePump.h"
#include "support/ModelServer.h"
#include "support/StderrCapture.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <thread>

using namespace UploadFixture;

namespace
{
const juce::String token ("7d444840-9dc0-11d1-b245-5ffdce74fad2");

struct UploadRig
{
    UploadRig() : logger (home.tembraFolder().getChildFile ("sessions"), "install-1"), uploader (true, clock.function())
    {
        server.setJsonReply ("POST", "/", "{}");
        uploader.setTarget (server.getBaseUrl() + "/", token);
        logger.setBugReportUploader (&uploader);
    }

    // Starts an upload and waits for its completion; returns the value it reported.
    bool uploadAndWait (const std::function<bool (BugReportUploader::Completion)>& start)
    {
        std::optional<bool> outcome;
        start ([&outcome] (bool succeeded) { outcome = succeeded; });
        EXPECT_TRUE (pumpMessagesUntil ([&] { return outcome.has_value(); }, 40000));
        return outcome.value_or (false);
    }

    juce::File oldLog (const juce::String& text)
    {
        return writeFile (home.path().getChildFile ("old").getChildFile ("session_old_20240101-101010.jsonl"), text);
    }

    TemporaryHome home;
    ModelServer server;
    ManualClock clock;
    SessionLogger logger;
    BugReportUploader uploader;
};

juce::StringArray tembraHeaders (const ModelServer::Request& request)
{
    const juce::StringArray names{ "Content-Type", "Content-Encoding", "X-Tembra-Auth", "X-Tembra-Session" };
    juce::StringArray found;
    for (auto& [name, value] : request.headers)
        if (names.contains (name, true))
            found.add (name + ": " + value);
    return found;
}
} // namespace

TEST (BugReportUploader, BodyIsTheLogGzippedByteForByteWithTheHeadersInOrder)
{
    UploadRig rig;
    ASSERT_TRUE (rig.server.isRunning());

    // Bytes a text round trip would not keep: a UTF-8 prompt, a stray invalid byte, CR LF, no final newline.
    static const char utf8Line[] = "{\"prompt\":\"w\xc3\xa4rmer \xe2\x99\xaa\"}\r\n";
    static const char strayBytes[] = "\xff\x00tail";
    juce::MemoryBlock original;
    original.append (utf8Line, sizeof (utf8Line) - 1);
    original.append (strayBytes, sizeof (strayBytes) - 1);
    const auto file = rig.home.path().getChildFile ("session_abc_20240101-101010.jsonl");
    ASSERT_TRUE (file.replaceWithData (original.getData(), original.getSize()));

    struct Case
    {
        juce::String label;
        juce::StringArray headers;
    };
    const Case cases[] = {
        { "session_abc_20240101-101010",
          { "Content-Type: application/x-jsonl-gz", "Content-Encoding: gzip", "X-Tembra-Auth: " + token,
            "X-Tembra-Session: session_abc_20240101-101010" } },
        { "", { "Content-Type: application/x-jsonl-gz", "Content-Encoding: gzip", "X-Tembra-Auth: " + token } },
    };
    for (const auto& c : cases)
    {
        rig.server.reset();
        rig.server.setJsonReply ("POST", "/", "{}");
        EXPECT_TRUE (rig.uploadAndWait ([&] (auto done) { return rig.uploader.uploadFile (file, c.label, done); }));

        const auto uploads = uploadsTo (rig.server);
        ASSERT_EQ (uploads.size(), 1u) << c.label;
        EXPECT_EQ (gunzip (uploads[0].rawBody), original) << "the body unpacks to the file, byte for byte";
        EXPECT_EQ (uploads[0].rawBody.getSize(), (size_t) BugReportUploader::gzippedSize (file));
        EXPECT_EQ (tembraHeaders (uploads[0]), c.headers) << c.label;
    }

    EXPECT_EQ (BugReportUploader::buildUploadHeaders (token, "session_x"),
               "Content-Type: application/x-jsonl-gz\r\nContent-Encoding: gzip\r\nX-Tembra-Auth: " + token +
                   "\r\nX-Tembra-Session: session_x\r\n");
    EXPECT_EQ (BugReportUploader::buildUploadHeaders ("a\r\nX-Evil: 1", "s\nX-Other: 2"),
               "Content-Type: application/x-jsonl-gz\r\nContent-Encoding: gzip\r\nX-Tembra-Auth: aX-Evil: "
               "1\r\nX-Tembra-Session: sX-Other: 2\r\n")
        << "a line break in a value cannot start a header of its own";
}

TEST (BugReportUploader, SessionUploadsAreSpacedAtLeastAMinuteApart)
{
    UploadRig rig;
    const auto log = rig.logger.getLogFile();

    struct Step
    {
        juce::int64 advanceMs;
        bool starts;
    };
    // Two flagged problems 30 s apart: only the first goes out. The gate counts from the last upload that started.
    const Step steps[] = {
        { 0, true }, { 30000, false }, { 29999, false }, { 1, true }, { 59999, false }, { 1, true }
    };
    int expectedUploads = 0;
    for (const auto& step : steps)
    {
        rig.clock.advance (step.advanceMs);
        std::optional<bool> reported;
        const bool started = rig.uploader.uploadSession (log, [&] (bool ok) { reported = ok; });
        EXPECT_EQ (started, step.starts);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return reported.has_value(); }, 40000));
        EXPECT_EQ (*reported, step.starts) << "a refused upload reports false to its requester";
        expectedUploads += step.starts ? 1 : 0;
    }
    EXPECT_EQ ((int) uploadsTo (rig.server).size(), expectedUploads);
    EXPECT_EQ (uploadsTo (rig.server).front().header ("X-Tembra-Session"), log.getFileNameWithoutExtension());

    // uploadFile is the backfill's: never gated, and it does not move the gate either.
    rig.clock.advance (1000);
    EXPECT_TRUE (rig.uploadAndWait ([&] (auto done) { return rig.uploader.uploadFile (log, "x", done); }));
    rig.clock.advance (59000);
    EXPECT_TRUE (rig.uploader.shouldUpload());
}

TEST (BugReportUploader, OutcomesReachTheSessionLogAndStderr)
{
    UploadRig rig;
    const auto file = rig.oldLog ("{\"type\":\"session_start\"}\n");

    struct Case
    {
        int status;
        bool succeeded;
        const char* error;
        const char* line;
    };
    const Case cases[] = {
        { 200, true, "", "[Tembra] BugReportUploader: upload OK ()" },
        { 204, true, "", "[Tembra] BugReportUploader: upload OK ()" },
        { 401, false, "HTTP 401", "[Tembra] BugReportUploader: upload FAILED (HTTP 401)" },
        { 500, false, "HTTP 500", "[Tembra] BugReportUploader: upload FAILED (HTTP 500)" },
        // A redirect is not followed: it could lead the token to another host or to plain HTTP.
        { 302, false, "HTTP 302", "[Tembra] BugReportUploader: upload FAILED (HTTP 302)" },
    };
    for (const auto& c : cases)
    {
        rig.server.setReply ("POST", "/", { c.status, "{}" });
        StderrCapture stderrText;
        EXPECT_EQ (rig.uploadAndWait ([&] (auto done) { return rig.uploader.uploadFile (file, "old", done); }),
                   c.succeeded);
        EXPECT_TRUE (stderrText.text().contains (c.line)) << stderrText.text();

        const auto results = eventsOfType (rig.logger.getLogFile(), "upload_result");
        ASSERT_FALSE (results.empty());
        EXPECT_EQ ((bool) results.back()["success"], c.succeeded) << c.status;
        EXPECT_EQ (results.back()["endpoint"].toString(), rig.server.getBaseUrl() + "/");
        EXPECT_EQ (results.back()["error"].toString(), juce::String (c.error));
    }

    rig.uploader.setTarget ("http://127.0.0.1:" + juce::String (ModelServer::findUnusedPort()) + "/", token);
    EXPECT_FALSE (rig.uploadAndWait ([&] (auto done) { return rig.uploader.uploadFile (file, "old", done); }));
    EXPECT_EQ (eventsOfType (rig.logger.getLogFile(), "upload_result").back()["error"].toString(), "connect failed");
}

TEST (BugReportUploader, AnEmptyFileIsNeverSent)
{
    UploadRig rig;
    const auto empty = rig.oldLog ("");
    EXPECT_EQ (BugReportUploader::gzippedSize (empty), 0);

    StderrCapture stderrText;
    EXPECT_FALSE (rig.uploadAndWait ([&] (auto done) { return rig.uploader.uploadFile (empty, "old", done); }));
    const auto results = eventsOfType (rig.logger.getLogFile(), "upload_result");
    ASSERT_EQ (results.size(), 1u);
    EXPECT_FALSE ((bool) results[0]["success"]);
    EXPECT_EQ (results[0]["error"].toString(), "empty session file");
    EXPECT_TRUE (stderrText.text().contains ("[Tembra] BugReportUploader: upload FAILED (empty session file)"));

    EXPECT_FALSE (rig.uploader.uploadSessionBlocking (empty, 2000));
    EXPECT_EQ (eventsOfType (rig.logger.getLogFile(), "upload_result").size(), 1u)
        << "the blocking upload logs nothing";
    EXPECT_TRUE (uploadsTo (rig.server).empty());
}

TEST (BugReportUploader, TheBlockingUploadHasItsAnswerWhenItReturns)
{
    UploadRig rig;
    rig.server.setJsonReply ("POST", "/", "{}", 700); // a slow service
    const auto log = rig.logger.getLogFile();

    EXPECT_TRUE (rig.uploader.uploadSessionBlocking (log, 5000));
    // Nothing was pumped: the answer and its log line arrived on this thread before the call returned.
    ASSERT_EQ (uploadsTo (rig.server).size(), 1u);
    const auto results = eventsOfType (log, "upload_result");
    ASSERT_EQ (results.size(), 1u);
    EXPECT_TRUE ((bool) results[0]["success"]);
    EXPECT_FALSE (rig.uploader.shouldUpload()) << "it counts as the latest upload for the rate gate";
}

TEST (BugReportUploader, NothingLeavesWithoutSharingOrAnAllowedEndpoint)
{
    UploadRig rig;
    const auto log = rig.logger.getLogFile();

    const std::function<void()> setups[] = {
        [&] { rig.uploader.setEnabled (false); },
        [&] { rig.uploader.setTarget ({}, token); },
        [&] { rig.uploader.setTarget ("http://localhost:" + juce::String (rig.server.getPort()) + "/", token); },
        [&]
        { rig.uploader.setTarget ("http://user:pw@127.0.0.1:" + juce::String (rig.server.getPort()) + "/", token); },
    };
    for (const auto& setUp : setups)
    {
        setUp();
        EXPECT_FALSE (rig.uploader.canUpload());
        EXPECT_FALSE (rig.uploader.uploadSession (log, {}));
        EXPECT_FALSE (rig.uploader.uploadFile (log, "x", {}));
        EXPECT_FALSE (rig.uploader.uploadSessionBlocking (log, 2000));

        rig.uploader.setEnabled (true);
        rig.uploader.setTarget (rig.server.getBaseUrl() + "/", token);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_TRUE (rig.server.getRequests().empty());
    EXPECT_TRUE (eventsOfType (log, "upload_result").empty());
}

TEST (BugReportUploader, TheTokenTravelsOnlyInItsHeader)
{
    CurlSpy spy; // would see any curl child process and its arguments
    StderrCapture stderrText;
    UploadRig rig;
    rig.logger.setSecretsToRedact ({ token });
    rig.logger.logBugFlag ("my token is " + token); // the user pasting it into the chat
    const auto log = rig.logger.getLogFile();

    std::atomic<bool> sawToken{ false };
    std::atomic<bool> stop{ false };
    // While the uploads run, every process on the machine that we may read shows its command line.
    std::thread watcher (
        [&]
        {
            while (!stop)
            {
                for (auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
                {
                    juce::MemoryBlock commandLine;
                    if (entry.getChildFile ("cmdline").loadFileAsData (commandLine) &&
                        commandLine.toString().contains (token))
                        sawToken = true;
                }
                juce::Thread::sleep (5);
            }
        });

    rig.server.setJsonReply ("POST", "/", "{}", 300);
    EXPECT_TRUE (rig.uploadAndWait ([&] (auto done) { return rig.uploader.uploadSession (log, done); }));
    EXPECT_TRUE (rig.uploader.uploadSessionBlocking (log, 5000));
    stop = true;
    watcher.join();

    const auto uploads = uploadsTo (rig.server);
    ASSERT_EQ (uploads.size(), 2u);
    for (const auto& upload : uploads)
    {
        EXPECT_EQ (upload.header ("X-Tembra-Auth"), token);
        EXPECT_FALSE (upload.path.contains (token));
        EXPECT_FALSE (uploadedText (upload).contains (token)) << "the log itself holds no token";
    }
    EXPECT_FALSE (sawToken.load()) << "a command line showed the token";
    for (const auto& call : spy.getCalls())
        EXPECT_FALSE (call.arguments.joinIntoString (" ").contains (token));
    EXPECT_FALSE (stderrText.text().contains (token));
    EXPECT_FALSE (log.loadFileAsString().contains (token));
}
