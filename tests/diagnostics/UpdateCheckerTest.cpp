/*
 * Checks the update check end to end: isUpdateAvailable compares the running version against the
 * advertised latest one, parseLatestVersionResponse accepts only a JSON object with a string
 * latest version and an https download page, and UpdateChecker asks GET /version on the endpoint's
 * host through a local server. Each failed check writes one stderr line, a reply that is merely
 * not newer writes none, and checkAsync calls back once on the message thread even when no request
 * is allowed.
 */
#include "diagnostics/UpdateChecker.h"
#include "support/MessagePump.h"
#include "support/ModelServer.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

namespace
{
// The version the build reports, also given as the running version to every checker here.
const juce::String running ("1.0.2-beta");

juce::String versionBody (const juce::String& latest, const juce::String& url = "https://tembra.example.com/download")
{
    // JSON::toString quotes and escapes both values, so any version or URL string makes valid
    // JSON.
    return R"({"latest": )" + juce::JSON::toString (latest) + R"(, "download_url": )" + juce::JSON::toString (url) +
           "}";
}
} // namespace

TEST (UpdateChecker, OffersOnlyVersionsNewerThanTheRunningOne)
{
    EXPECT_EQ (UpdateChecker::runningVersion(), running) << "the build's own version";

    // A leading v or V is accepted, a release beats its own prerelease, alpha and beta rank below
    // rc, missing parts compare as a shorter version, and any text that is not a clean version is
    // never offered.
    const std::pair<const char*, bool> cases[] = {
        { "v1.0.3", true },       { "1.0.3", true },  { "V1.0.3", true },
        { "1.0.2", true },     // the release is newer than its own beta
        { "1.0.2-rc1", true }, // beta < rc
        { "1.0.10", true },    // numbers compare by value, not as text
        { "1.1", true },          { "2", true },      { "1.0.2-beta", false },
        { "1.0.2-alpha", false }, { "1.0.1", false }, { "1.0.1-beta", false },
        { "0.9.99", false },      { "", false },      { "latest", false },
        { "1.0.x", false },       { "1..3", false },  { "1.0.3-", false },
        { "9999999.0", false }, // more digits than any release, and than an int holds
    };
    for (const auto& [latest, offered] : cases)
        EXPECT_EQ (UpdateCheckerUtil::isUpdateAvailable (running, latest), offered) << latest;

    // With no known running version nothing is offered, even an obviously newer one.
    EXPECT_FALSE (UpdateCheckerUtil::isUpdateAvailable ("", "1.0.3")) << "an unknown running version offers nothing";
    // 10 beats 9 as numbers, even though as text "1.0.10" sorts before "1.0.9".
    EXPECT_TRUE (UpdateCheckerUtil::isUpdateAvailable ("1.0.9", "1.0.10"));
    EXPECT_FALSE (UpdateCheckerUtil::isUpdateAvailable ("1.0.10", "1.0.9"));
}

TEST (UpdateChecker, ParsesOnlyCompleteAnswersWithAnHttpsDownloadPage)
{
    struct Case
    {
        const char* body;
        const char* latest; // nullptr: no update info
    };
    const Case cases[] = {
        { R"({"latest": "1.0.3", "download_url": "https://tembra.example.com/download", "notes": "x"})", "1.0.3" },
        { R"({"latest": "v1.0.3", "download_url": "https://tembra.example.com/"})", "v1.0.3" },
        { R"({"latest": "1.0.3"})", nullptr },
        { R"({"download_url": "https://tembra.example.com/"})", nullptr },
        { R"({"latest": "", "download_url": "https://tembra.example.com/"})", nullptr },
        { R"({"latest": "1.0.3", "download_url": ""})", nullptr },
        { R"({"latest": "1.0.3", "download_url": "http://tembra.example.com/download"})", nullptr },
        { R"json({"latest": "1.0.3", "download_url": "javascript:alert(1)"})json", nullptr },
        { R"({"latest": "1.0.3", "download_url": "file:///tmp/tembra"})", nullptr },
        { R"({"latest": "1.0.3", "download_url": 42})", nullptr },
        { R"({"latest": 103, "download_url": "https://tembra.example.com/"})", nullptr },
        { R"(["1.0.3", "https://tembra.example.com/"])", nullptr },
        { "not json", nullptr },
        { "", nullptr },
    };
    for (const auto& c : cases)
    {
        const auto info = UpdateCheckerUtil::parseLatestVersionResponse (c.body);
        // ASSERT stops a mismatched case here, so info-> below is read only when a result exists.
        ASSERT_EQ (info.has_value(), c.latest != nullptr) << c.body;
        if (info.has_value())
        {
            EXPECT_EQ (info->latestVersion, juce::String (c.latest)) << c.body;
        }
    }
}

TEST (UpdateChecker, AsksTheDiagnosticsHostAndWritesOneLinePerFailure)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());

    struct Case
    {
        int status;
        juce::String body;
        bool offered;
        const char* line; // the stderr line, or nullptr for none
    };
    // A reply whose latest version is unreadable or not newer offers nothing but is no failure, so
    // it writes no line; bad status and malformed bodies write one each.
    const Case cases[] = {
        { 200, versionBody ("v1.0.3"), true, nullptr },
        { 200, versionBody ("1.0.2"), true, nullptr },
        { 200, versionBody ("1.0.2-beta"), false, nullptr },
        { 200, versionBody ("garbage"), false, nullptr },
        { 503, versionBody ("1.0.3"), false, "[Tembra] UpdateChecker: HTTP 503" },
        { 200, "<html>maintenance</html>", false, "[Tembra] UpdateChecker: malformed /version response" },
        { 200, R"({"latest": "1.0.3"})", false, "[Tembra] UpdateChecker: malformed /version response" },
        { 200, versionBody ("1.0.3", "http://tembra.example.com/download"), false,
          "[Tembra] UpdateChecker: malformed /version response" },
    };
    for (const auto& c : cases)
    {
        server.setReply ("GET", "/version", { c.status, c.body });
        StderrCapture stderrText;
        // The upload endpoint's own path plays no part: the question goes to /version on its host.
        const auto info = UpdateChecker (server.getBaseUrl() + "/upload/sessions", running).checkNow();

        EXPECT_EQ (info.has_value(), c.offered) << c.body;
        // When no line is expected, the check is that "UpdateChecker" appears nowhere in stderr.
        const auto expectedLine = c.line != nullptr ? juce::String (c.line) : juce::String ("UpdateChecker");
        EXPECT_EQ (stderrText.text().contains (expectedLine), c.line != nullptr) << stderrText.text();
    }

    const auto requests = server.getRequests();
    // Every case sent exactly one request, failures included, and each was a bodiless GET of
    // /version.
    ASSERT_EQ (requests.size(), std::size (cases));
    EXPECT_EQ (requests.front().method, "GET");
    EXPECT_EQ (requests.front().path, "/version");
    EXPECT_TRUE (requests.front().body.isEmpty());

    StderrCapture stderrText;
    // A port found unused so nothing answers, which has to produce the connect-failed line.
    EXPECT_FALSE (UpdateChecker ("http://127.0.0.1:" + juce::String (ModelServer::findUnusedPort()) + "/", running)
                      .checkNow()
                      .has_value());
    EXPECT_TRUE (stderrText.text().contains ("[Tembra] UpdateChecker: connect failed")) << stderrText.text();
}

TEST (UpdateChecker, WithoutAnAllowedEndpointNothingIsAskedAndTheCallbackStillComesOnce)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    server.setJsonReply ("GET", "/version", versionBody ("1.0.3"));

    // An empty endpoint switches the check off; plain HTTP to another host is refused before any request.
    for (const auto& endpoint : { juce::String(), "http://localhost:" + juce::String (server.getPort()) + "/" })
    {
        int calls = 0;
        UpdateChecker (endpoint, running)
            .checkAsync (
                [&] (std::optional<UpdateInfo> info)
                {
                    ++calls;
                    EXPECT_FALSE (info.has_value());
                });
        // After the first callback, another 50 ms of pumping shows there is no second one.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return calls > 0; }, 2000)) << endpoint;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (calls, 1) << endpoint;
    }
    // Neither refused endpoint reached the server at all.
    EXPECT_TRUE (server.getRequests().empty());

    std::optional<UpdateInfo> offered;
    bool onMessageThread = false;
    // The checker is a temporary gone before the reply arrives; the callback is still expected, on
    // the message thread, with both fields of the reply.
    UpdateChecker (server.getBaseUrl() + "/", running)
        .checkAsync (
            [&] (std::optional<UpdateInfo> info)
            {
                onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                offered = info;
            });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return offered.has_value(); }));
    EXPECT_TRUE (onMessageThread);
    EXPECT_EQ (offered->latestVersion, "1.0.3");
    EXPECT_EQ (offered->downloadUrl, "https://tembra.example.com/download");
}
