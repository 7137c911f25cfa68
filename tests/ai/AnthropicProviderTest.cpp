#include "ai/AnthropicProvider.h"
#include "ai/ProviderTestSupport.h"
#include "support/CurlSpy.h"
#include "support/ModelServer.h"

namespace
{
const juce::String messagesPath ("/v1/messages");

class AnthropicProviderTest : public ::testing::Test
{
protected:
    ModelServer server;
    AnthropicProvider provider{ "sk-ant-test", "claude-3-5-sonnet-latest", server.getBaseUrl(), shortTimeLimitMs };

    void SetUp() override { ASSERT_TRUE (server.isRunning()); }
};
} // namespace

TEST_F (AnthropicProviderTest, SendsTheMessagesRequestWithItsThreeHeadersInOrder)
{
    server.setJsonReply ("POST", messagesPath, R"({"content":[{"type":"text","text":"{\"explanation\":\"x\"}"}]})");

    const auto response = sendAndWait (provider, "SYSTEM",
                                       { { "user", "state" },
                                         { "system", "Conversation summary so far:\nwarm" },
                                         { "assistant", "before" },
                                         { "user", "brighter" } });

    EXPECT_TRUE (response.success);
    EXPECT_EQ (response.content, "{\"explanation\":\"x\"}");

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ (request.method, "POST");
    EXPECT_EQ (request.path, messagesPath);

    juce::StringArray ourHeaders;
    for (auto& [name, value] : request.headers)
        if (name.equalsIgnoreCase ("content-type") || name.equalsIgnoreCase ("x-api-key") ||
            name.equalsIgnoreCase ("anthropic-version"))
            ourHeaders.add (name.toLowerCase() + ": " + value);
    EXPECT_EQ (ourHeaders, juce::StringArray ({ "content-type: application/json", "x-api-key: sk-ant-test",
                                                "anthropic-version: 2023-06-01" }));
    EXPECT_FALSE (request.hasHeader ("Authorization"));

    const auto body = request.json();
    EXPECT_EQ (memberNames (body), juce::StringArray ({ "model", "max_tokens", "system", "messages" }));
    EXPECT_EQ (body["model"].toString(), "claude-3-5-sonnet-latest");
    EXPECT_EQ ((int) body["max_tokens"], 4096);
    EXPECT_EQ (body["system"].toString(), "SYSTEM");
    // The summary turn stays out: the API takes one system text.
    EXPECT_EQ (juce::JSON::toString (body["messages"], true),
               R"([{"role": "user", "content": "state"}, {"role": "assistant", "content": "before"}, )"
               R"({"role": "user", "content": "brighter"}])");
}

TEST_F (AnthropicProviderTest, MapsEachKindOfServiceReply)
{
    expectReplyMappings (
        server, messagesPath, provider,
        {
            { R"({"content":[{"type":"tool_use","id":"t"},{"type":"text","text":"second block"}]})", true,
              "second block", "" },
            { R"({"content":[{"type":"text"}]})", true, "", "" },
            { R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})", false,
              "Invalid Anthropic API key. Check your key in Settings.", "api_error" },
            { R"({"error":{"type":"invalid_request_error","message":"Your API-Key is malformed"}})", false,
              "Invalid Anthropic API key. Check your key in Settings.", "api_error" },
            { R"({"error":{"type":"invalid_request_error","message":"no Api Key given"}})", false,
              "Invalid Anthropic API key. Check your key in Settings.", "api_error" },
            { R"({"error":{"type":"rate_limit_error","message":"slow down"}})", false,
              "Anthropic rate limit reached. Please wait and try again.", "api_error" },
            { R"({"error":{"type":"overloaded_error","message":"Your quota hit its RATE LIMIT"}})", false,
              "Anthropic rate limit reached. Please wait and try again.", "api_error" },
            { R"({"error":{"type":"overloaded_error","message":"Overloaded"}})", false, "Overloaded", "api_error" },
            { R"({"error":{"type":"api_error"}})", false, "Unknown error", "api_error" },
            { R"({"content":[]})", false, "Unexpected response from Anthropic.", "api_error" },
            { R"({"content":[{"type":"tool_use"}]})", false, "Unexpected response from Anthropic.", "api_error" },
            { R"({"error":"bare string"})", false, "Unexpected response from Anthropic.", "api_error" },
        });
}

TEST_F (AnthropicProviderTest, WithoutAKeyNothingIsSent)
{
    CurlSpy spy;
    AnthropicProvider keyless ({}, "m", server.getBaseUrl());
    EXPECT_FALSE (keyless.isAvailable());
    EXPECT_EQ (keyless.getName(), "Anthropic (Claude)");

    const auto response = sendAndWait (keyless);

    EXPECT_EQ (response.errorMessage, "Anthropic API key not set. Configure it in Settings.");
    EXPECT_EQ (response.errorType, "api_error");
    EXPECT_TRUE (spy.getCalls().empty());
}
