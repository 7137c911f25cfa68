#include "ai/CurlTransport.h"
#include "ai/HttpPostJson.h"
#include "ai/ProviderTestSupport.h"
#include "support/ModelServer.h"
#include "support/ScopedEnvironment.h"
#include "support/UniqueTempFolder.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <future>

namespace
{
// Gone, or dead and waiting only to be reaped.
bool processHasEnded (int pid)
{
    if (::kill (pid, 0) != 0 && errno == ESRCH)
        return true;
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    return stat.fromLastOccurrenceOf (")", false, false).trimStart().startsWithChar ('Z');
}
} // namespace

TEST (CurlTransport, TheTimeLimitIsPassedInWholeSecondsRoundedDown)
{
    EXPECT_EQ (curlMaxTimeSeconds (30000), "30");
    EXPECT_EQ (curlMaxTimeSeconds (300000), "300");
    EXPECT_EQ (curlMaxTimeSeconds (120000), "120");
    EXPECT_EQ (curlMaxTimeSeconds (1500), "1");
}

TEST (CurlTransport, TheCommandLineCarriesNoUrlOrHeader)
{
    CurlRequest request{ "https://example.invalid/v1?key=SECRET", { "x-api-key: SECRET" }, "{}", 30000, "stem" };

    const auto arguments = curlArguments (request, "/tmp/body.json", "/tmp/curl.conf");

    EXPECT_EQ (arguments, juce::StringArray ({ "-s", "-X", "POST", "--max-time", "30", "-d", "@/tmp/body.json", "-K",
                                               "/tmp/curl.conf", "-w", "\\ntembra-http-status:%{http_code}" }));
    EXPECT_EQ (curlConfigText (request), "url = \"https://example.invalid/v1?key=SECRET\"\n"
                                         "header = \"x-api-key: SECRET\"\n");
}

TEST (CurlTransport, HeaderTextCannotBreakOutOfItsConfigLine)
{
    CurlRequest request;
    request.url = "http://h/";
    request.headers.add ("x-api-key: a\"b\\c\r\nInjected: 1");

    EXPECT_EQ (curlConfigText (request), "url = \"http://h/\"\nheader = \"x-api-key: a\\\"b\\\\cInjected: 1\"\n");
}

TEST (CurlTransport, QuotesAndBackslashesReachTheServerUnchanged)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    server.setJsonReply ("POST", "/echo", "{\"ok\": true}");

    CurlRequest request;
    request.url = server.getBaseUrl() + "/echo";
    request.headers.addArray ({ "Content-Type: application/json", "x-api-key: a\"b\\c" });
    request.body = "{\"text\": \"line\\nbreak \\u00e9 \\\"quoted\\\"\"}";
    request.timeLimitMs = 5000;
    request.requestFileStem = "tembra_request";

    const auto result = runCurl (request);

    EXPECT_TRUE (result.started);
    EXPECT_EQ (result.exitCode, 0);
    EXPECT_EQ (result.outcome, CurlOutcome::finished);
    EXPECT_EQ (result.httpStatus, 200);
    EXPECT_EQ (result.output, "{\"ok\": true}") << "the status trailer is not part of the body";
    const auto received = server.getRequests().at (0);
    EXPECT_EQ (received.header ("x-api-key"), "a\"b\\c");
    EXPECT_EQ (received.body, request.body);
}

TEST (CurlTransport, AReplyLargerThanThePipeBufferIsReadCompletely)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    const auto big = juce::String::repeatedString ("0123456789", 50000); // 500 kB
    server.setJsonReply ("POST", "/api/chat", "{\"message\": {\"content\": \"" + big + "\"}}");

    const auto reply =
        httpPostJson (server.getBaseUrl() + "/api/chat", juce::var (new juce::DynamicObject()), {}, 10000);

    EXPECT_EQ (reply["message"]["content"].toString().length(), big.length());
}

TEST (CurlTransport, ACurlThatHangsPastItsLimitIsStopped)
{
    const auto folder = createUniqueTempFolder ("tembra-hanging-curl");
    const auto fake = folder.getChildFile ("curl");
    const auto pidFile = folder.getChildFile ("pid");
    // It answers half a reply, then never another byte: only being stopped ends it.
    fake.replaceWithText ("#!/bin/sh\necho $$ > '" + pidFile.getFullPathName() +
                              "'\nprintf '{\"partial\": '\nexec sleep 100000\n",
                          false, false, "\n");
    fake.setExecutePermission (true);

    {
        ScopedEnvironmentVariable path ("PATH", folder.getFullPathName() + ":/usr/bin:/bin");
        CurlRequest request{ "http://127.0.0.1:9/", {}, "{}", 500, "tembra_request" };
        auto running = std::async (std::launch::async, [&request] { return runCurl (request); });

        // Far past the half-second limit, however busy the machine: a transport that waits for the child to end
        // by itself is still waiting then.
        const auto returned = running.wait_for (std::chrono::seconds (60)) == std::future_status::ready;
        const auto pid = pidFile.loadFileAsString().trim().getIntValue();
        if (!returned && pid > 0)
            ::kill (pid, SIGKILL); // lets the failed case end instead of hanging the run
        ASSERT_TRUE (returned) << "runCurl waited for a curl that never ends";

        const auto result = running.get();
        EXPECT_TRUE (result.started);
        EXPECT_EQ (result.outcome, CurlOutcome::timedOut);
        EXPECT_TRUE (result.output.isEmpty());
        EXPECT_TRUE (result.parsedJson().isVoid());
        ASSERT_GT (pid, 0) << "the fake curl never ran";
        EXPECT_TRUE (processHasEnded (pid)) << "the hanging curl was left running";
    }
    folder.deleteRecursively();
}

TEST (HttpPostJson, TheLoggedCommandLineMasksTheAuthorizationValue)
{
    EXPECT_EQ (describeCurlCommandForLog ("http://h/chat/completions", "Bearer sk-SECRET", 30000, "/tmp/r.json"),
               "curl | -s | -X | POST | http://h/chat/completions | -H | Content-Type: application/json | --max-time | "
               "30 | -d | @/tmp/r.json | -H | Authorization: Bearer ***");
    EXPECT_EQ (describeCurlCommandForLog ("http://h/api/chat", {}, 300000, "/tmp/r.json"),
               "curl | -s | -X | POST | http://h/api/chat | -H | Content-Type: application/json | --max-time | 300 | "
               "-d | @/tmp/r.json");
}

TEST (CurlTransport, TheStatusTrailerIsSplitOffTheBody)
{
    const struct
    {
        const char* printed;
        const char* body;
        int status;
    } cases[] = {
        { "{\"a\": 1}\ntembra-http-status:200", "{\"a\": 1}", 200 },
        { "line\n\ntembra-http-status:502", "line\n", 502 },
        { "\ntembra-http-status:000", "", 0 },
        // A body that prints the marker itself is cut at the last one, which is curl's own.
        { "x\ntembra-http-status:999\ntembra-http-status:404", "x\ntembra-http-status:999", 404 },
        { "{\"partial\": ", "{\"partial\": ", 0 },
    };
    for (auto& c : cases)
    {
        juce::String body;
        int status = -1;
        splitCurlOutput (c.printed, body, status);
        EXPECT_EQ (body, juce::String (c.body)) << c.printed;
        EXPECT_EQ (status, c.status) << c.printed;
    }
}

TEST (CurlTransport, ExitCodesSayHowTheExchangeEnded)
{
    const std::pair<int, CurlOutcome> cases[] = {
        { 0, CurlOutcome::finished },      { 7, CurlOutcome::noConnection }, { 6, CurlOutcome::noConnection },
        { 35, CurlOutcome::noConnection }, { 28, CurlOutcome::timedOut },    { 18, CurlOutcome::closedEarly },
        { 52, CurlOutcome::closedEarly },  { 56, CurlOutcome::closedEarly }, { 63, CurlOutcome::tooLarge },
    };
    for (auto& [code, outcome] : cases)
        EXPECT_EQ (curlOutcomeName (curlOutcomeForExitCode (code)), curlOutcomeName (outcome)) << code;
}
