#include "ai/GeminiProvider.h"
#include "ai/ProviderTestSupport.h"
#include "support/CurlSpy.h"
#include "support/ModelServer.h"
#include "support/StderrCapture.h"

namespace
{
const juce::String generatePath ("/v1beta/models/gemini-2.0-flash:generateContent");

juce::String candidate (const juce::String& text)
{
    return R"({"candidates":[{"content":{"role":"model","parts":[{"text":)" + quotedJson (text) + "}]}}]}";
}

class GeminiProviderTest : public ::testing::Test
{
protected:
    ModelServer server;
    GeminiProvider provider{ "AIza-test-key", "gemini-2.0-flash", server.getBaseUrl(), shortTimeLimitMs };

    void SetUp() override { ASSERT_TRUE (server.isRunning()); }
};
} // namespace

TEST_F (GeminiProviderTest, SendsGenerateContentWithTheKeyInAHeaderNotTheUrl)
{
    server.setJsonReply ("POST", generatePath, candidate ("{\"explanation\":\"x\"}"));

    const auto response = sendAndWait (
        provider, "SYSTEM",
        { { "user", "state" }, { "system", "summary" }, { "assistant", "before" }, { "user", "brighter" } });

    EXPECT_TRUE (response.success);
    EXPECT_EQ (response.content, "{\"explanation\":\"x\"}");

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[0].path, generatePath);
    EXPECT_EQ (requests[0].header ("x-goog-api-key"), "AIza-test-key");
    EXPECT_EQ (requests[0].header ("Content-Type"), "application/json");

    const auto body = requests[0].json();
    EXPECT_EQ (memberNames (body), juce::StringArray ({ "contents", "systemInstruction", "generationConfig" }));
    EXPECT_EQ (juce::JSON::toString (body["contents"], true),
               R"([{"role": "user", "parts": [{"text": "state"}]}, {"role": "model", "parts": [{"text": "before"}]}, )"
               R"({"role": "user", "parts": [{"text": "brighter"}]}])");
    EXPECT_EQ (juce::JSON::toString (body["systemInstruction"], true), R"({"parts": [{"text": "SYSTEM"}]})");
    EXPECT_EQ (juce::JSON::toString (body["generationConfig"], true),
               R"({"maxOutputTokens": 4096, "temperature": 0.3, "responseMimeType": "application/json"})");
}

TEST (GeminiProvider, TheUrlNeverCarriesTheKey)
{
    EXPECT_EQ (GeminiProvider::buildUrl ("gemini-2.0-flash"),
               "https://generativelanguage.googleapis.com/v1beta/models/gemini-2.0-flash:generateContent");
}

TEST_F (GeminiProviderTest, TheLogShowsTheUrlButNeverTheKey)
{
    server.setJsonReply ("POST", generatePath, candidate ("ok"));
    StderrCapture log;

    sendAndWait (provider);

    const auto text = log.text();
    EXPECT_TRUE (text.contains ("[Tembra] Gemini POST " + server.getBaseUrl() + generatePath + " body_len=")) << text;
    EXPECT_FALSE (text.contains ("AIza-test-key"));
}

TEST_F (GeminiProviderTest, MapsEachKindOfServiceReply)
{
    expectReplyMappings (
        server, generatePath, provider,
        {
            { R"({"candidates":[{"content":{"parts":[{"text":"first"},{"text":"second"}]}}]})", true, "first", "" },
            { R"({"candidates":[{"content":{"parts":[{"inlineData":{}}]}}]})", true, "", "" },
            { R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","status":"INVALID_ARGUMENT"}})",
              false,
              "Invalid Gemini API key (API key not valid. Please pass a valid API key.). Check your key in Settings.",
              "api_error" },
            { R"({"error":{"message":"Invalid JSON payload received.","status":"INVALID_ARGUMENT"}})", false,
              "Invalid JSON payload received.", "api_error" },
            { R"({"error":{"message":"Resource has been exhausted.","status":"RESOURCE_EXHAUSTED"}})", false,
              "Gemini rate/quota limit reached. Please wait and try again. (Resource has been exhausted.)",
              "api_error" },
            { R"({"error":{"message":"You exceeded your current QUOTA","status":"PERMISSION_DENIED"}})", false,
              "Gemini rate/quota limit reached. Please wait and try again. (You exceeded your current QUOTA)",
              "api_error" },
            // A plain substring test: "generate" contains "rate".
            { R"({"error":{"message":"Could not generate a reply","status":"INTERNAL"}})", false,
              "Gemini rate/quota limit reached. Please wait and try again. (Could not generate a reply)", "api_error" },
            { R"({"error":{"message":"Model not found","status":"NOT_FOUND"}})", false, "Model not found",
              "api_error" },
            { R"({"error":{"status":"UNAVAILABLE"}})", false, "Unknown error", "api_error" },
            { R"({"candidates":[{"finishReason":"SAFETY"}]})", false, "Unexpected response from Gemini.", "api_error" },
            { R"({"candidates":[]})", false, "Unexpected response from Gemini.", "api_error" },
            { R"({"candidates":[{"content":{"parts":[]}}]})", false, "Unexpected response from Gemini.", "api_error" },
        });
}

TEST_F (GeminiProviderTest, WithoutAKeyNothingIsSent)
{
    CurlSpy spy;
    GeminiProvider keyless ({}, "gemini-2.0-flash", server.getBaseUrl());
    EXPECT_FALSE (keyless.isAvailable());
    EXPECT_EQ (keyless.getName(), "Google Gemini");

    const auto response = sendAndWait (keyless);

    EXPECT_EQ (response.errorMessage, "Gemini API key not set. Configure it in Settings.");
    EXPECT_EQ (response.errorType, "api_error");
    EXPECT_TRUE (spy.getCalls().empty());
}
