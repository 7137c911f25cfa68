#include "ai/ApiKeyValidator.h"
#include "ai/KeyCheck.h"
#include "support/CurlSpy.h"
#include "support/ModelServer.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

namespace
{
const juce::String secretKey ("gsk_SECRET-0123456789");
}

TEST (ApiKeyValidator, KeyTestEndpointPerPresetKeepsTheKeyInAHeader)
{
    const ApiKeyValidator::Hosts hosts;
    struct Case
    {
        const char* preset;
        const char* baseUrl;
        const char* url;
        const char* method;
        const char* header;
        bool hasBody;
    };
    const Case cases[] = {
        { "groq", "https://api.groq.com/openai/v1", "https://api.groq.com/openai/v1/models", "GET",
          "Authorization: Bearer K", false },
        { "openai", "https://api.openai.com/v1/", "https://api.openai.com/v1/models", "GET", "Authorization: Bearer K",
          false },
        { "custom", "", "/models", "GET", "Authorization: Bearer K", false },
        { "anthropic", "<built-in>", "https://api.anthropic.com/v1/messages", "POST", "x-api-key: K", true },
        { "gemini", "<built-in>", "https://generativelanguage.googleapis.com/v1beta/models", "GET", "x-goog-api-key: K",
          false },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.preset);
        const auto endpoint = ApiKeyValidator::getKeyTestEndpoint (c.preset, c.baseUrl, "K", hosts);
        EXPECT_EQ (endpoint.url, c.url);
        EXPECT_EQ (endpoint.method, c.method);
        EXPECT_EQ (endpoint.header, c.header);
        EXPECT_EQ (endpoint.body.isNotEmpty(), c.hasBody);
        EXPECT_FALSE (endpoint.url.contains ("K")) << "the key never goes into the URL";
    }
    const auto anthropic = ApiKeyValidator::getKeyTestEndpoint ("anthropic", "", "K");
    EXPECT_EQ (juce::JSON::parse (anthropic.body)["max_tokens"], juce::var (1));
}

TEST (ApiKeyValidator, PrefixesBuiltInPresetsAndPastedKeys)
{
    EXPECT_TRUE (ApiKeyValidator::isValidGroqPrefix ("gsk_abc"));
    EXPECT_FALSE (ApiKeyValidator::isValidGroqPrefix ("sk-abc"));
    EXPECT_FALSE (ApiKeyValidator::isValidGroqPrefix (" gsk_abc")) << "callers clean the key first";
    EXPECT_TRUE (ApiKeyValidator::isValidAnthropicPrefix ("sk-ant-api03-x"));
    EXPECT_FALSE (ApiKeyValidator::isValidAnthropicPrefix ("sk-proj-x"));

    for (auto* preset : { "anthropic", "gemini" })
        EXPECT_TRUE (ApiKeyValidator::usesBuiltInBaseUrl (preset)) << preset;
    for (auto* preset : { "groq", "openai", "openrouter", "custom", "" })
        EXPECT_FALSE (ApiKeyValidator::usesBuiltInBaseUrl (preset)) << preset;

    EXPECT_EQ (ApiKeyValidator::cleanKey ("  gsk_abc \r\n"), "gsk_abc");
    EXPECT_EQ (ApiKeyValidator::cleanKey ("\tgsk_abc"), "gsk_abc");
}

TEST (KeyCheck, StatusesSortIntoOutcomesAndOnlyARefusalRejectsTheKey)
{
    using Outcome = KeyCheckResult::Outcome;
    struct Case
    {
        int status;
        Outcome outcome;
        const char* shown;
    };
    const Case cases[] = {
        { 200, Outcome::valid, "Key valid \xe2\x9c\x93" },
        { 204, Outcome::valid, "Key valid \xe2\x9c\x93" },
        { 401, Outcome::rejected, "Key rejected (HTTP 401)" },
        { 403, Outcome::rejected, "Key rejected (HTTP 403)" },
        { 404, Outcome::failed, "Key rejected (HTTP 404)" },
        { 500, Outcome::failed, "Key rejected (HTTP 500)" },
        { 0, Outcome::unreachable, "Key not checked (no response (network / timeout)) -- it is kept" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        const auto result = KeyCheck::classify (c.status);
        EXPECT_EQ (result.outcome, c.outcome);
        EXPECT_EQ (result.describe(), juce::String::fromUTF8 (c.shown));
    }
}

TEST (KeyCheck, AgainstTheServerTheKeyTravelsOnlyInItsHeader)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    using Outcome = KeyCheckResult::Outcome;
    struct Case
    {
        const char* preset;
        int status;
        Outcome outcome;
    };
    const Case cases[] = {
        { "groq", 200, Outcome::valid },      { "groq", 401, Outcome::rejected },
        { "anthropic", 200, Outcome::valid }, { "anthropic", 403, Outcome::rejected },
        { "gemini", 200, Outcome::valid },    { "openai", 429, Outcome::failed },
    };
    const ApiKeyValidator::Hosts hosts{ server.getBaseUrl(), server.getBaseUrl() };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.preset) + " " + juce::String (c.status));
        server.reset();
        const auto endpoint =
            ApiKeyValidator::getKeyTestEndpoint (c.preset, server.getBaseUrl() + "/", secretKey, hosts);
        const auto path = endpoint.url.fromFirstOccurrenceOf (server.getBaseUrl(), false, false);
        server.setReply (endpoint.method, path, { c.status, "{}" });

        CurlSpy spy;
        StderrCapture log;
        const auto result = KeyCheck::run (endpoint, 5000);
        EXPECT_EQ (result.outcome, c.outcome) << result.detail;
        EXPECT_EQ (result.status, c.status);

        const auto requests = server.getRequests();
        ASSERT_EQ (requests.size(), 1u);
        EXPECT_EQ (requests[0].method, endpoint.method);
        EXPECT_EQ (requests[0].path, path) << "nothing of the key in the URL";
        const auto headerName = endpoint.header.upToFirstOccurrenceOf (": ", false, false);
        EXPECT_EQ (requests[0].header (headerName), endpoint.header.fromFirstOccurrenceOf (": ", false, false));
        EXPECT_TRUE (requests[0].header (headerName).contains (secretKey));
        if (juce::String (c.preset) == "anthropic")
        {
            EXPECT_EQ (requests[0].header ("anthropic-version"), "2023-06-01");
            EXPECT_EQ (requests[0].json()["max_tokens"], juce::var (1));
        }

        const auto calls = spy.getCalls();
        ASSERT_EQ (calls.size(), 1u);
        EXPECT_FALSE (calls[0].arguments.joinIntoString (" ").contains (secretKey)) << "never on the command line";
        EXPECT_FALSE (calls[0].arguments.joinIntoString (" ").contains ("127.0.0.1"));
        EXPECT_TRUE (calls[0].configText.contains (secretKey));
        EXPECT_FALSE (log.text().contains (secretKey));
    }
}

TEST (KeyCheck, AServerThatCannotBeReachedLeavesTheKeyUnjudged)
{
    const auto url = "http://127.0.0.1:" + juce::String (ModelServer::findUnusedPort());
    // A refused connection is known at once: the check must say so long before its limit, however busy the
    // machine (the time it takes is a tembra-bench line).
    constexpr double limitMs = 120000.0;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto result = KeyCheck::run (ApiKeyValidator::getKeyTestEndpoint ("groq", url, secretKey), (int) limitMs);
    EXPECT_EQ (result.outcome, KeyCheckResult::Outcome::unreachable);
    EXPECT_EQ (result.detail, "no response (network / timeout)");
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, limitMs / 2) << "it waited for its limit";
}

TEST (KeyCheck, TheConfigFileCannotBeSplitByALineBreakInAPastedKey)
{
    const auto config =
        KeyCheck::curlConfig ({ "https://x.invalid/models", "GET", "Authorization: Bearer a\nurl = \"evil\"", {} });
    juce::StringArray lines;
    lines.addLines (config.trim());
    EXPECT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[0], "url = \"https://x.invalid/models\"");
    EXPECT_EQ (lines[1], "request = \"GET\"");
    EXPECT_EQ (lines[2], "header = \"Authorization: Bearer aurl = \\\"evil\\\"\"");
}
