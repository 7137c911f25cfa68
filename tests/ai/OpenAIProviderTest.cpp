/*
 * Tests OpenAIProvider against a ModelServer that stands in for a chat-completions service. It
 * checks the request: a bearer key, a body with the model, fixed temperature and token limit, a
 * JSON-object response format, and the messages with the system prompt first. The path is the base
 * URL with "/chat/completions" appended as it stands. It also checks how error and partial replies
 * become responses, and that without a key nothing goes out.
 */
#include "ai/OpenAIProvider.h"
#include "ai/ProviderTestSupport.h"
#include "support/CurlSpy.h"
#include "support/ModelServer.h"

namespace
{
const juce::String completionsPath ("/chat/completions");

// Wraps content in a minimal completions reply with one choice. quotedJson makes the content a
// JSON string, so content that is itself JSON arrives as text.
juce::String completion (const juce::String& content)
{
    return "{\"id\":\"x\",\"choices\":[{\"index\":0,\"message\":{\"role\":\"assistant\",\"content\":" +
           quotedJson (content) + "}}]}";
}

class OpenAIProviderTest : public ::testing::Test
{
protected:
    ModelServer server;
    // The server is declared first, so its address is ready when the provider is built.
    OpenAIProvider provider{ "sk-test-key", "llama-3.3-70b-versatile", server.getBaseUrl(), shortTimeLimitMs };

    void SetUp() override { ASSERT_TRUE (server.isRunning()); }
};
} // namespace

TEST_F (OpenAIProviderTest, SendsTheChatCompletionsRequestAndReturnsTheFirstChoice)
{
    server.setJsonReply ("POST", completionsPath, completion ("{\"explanation\":\"warm\"}"));

    // Four given messages plus the system prompt make five. A "system" entry inside the list keeps
    // its place, as the fourth message.
    const auto response = sendAndWait (
        provider, "SYSTEM",
        { { "user", "patch state" }, { "assistant", "earlier" }, { "system", "summary" }, { "user", "warm pad" } });

    EXPECT_TRUE (response.success);
    EXPECT_EQ (response.content, "{\"explanation\":\"warm\"}");

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ (request.method, "POST");
    EXPECT_EQ (request.path, "/chat/completions");
    EXPECT_EQ (request.header ("Authorization"), "Bearer sk-test-key");
    EXPECT_EQ (request.header ("Content-Type"), "application/json");

    const auto body = request.json();
    EXPECT_EQ (memberNames (body),
               juce::StringArray ({ "model", "temperature", "max_tokens", "response_format", "messages" }));
    EXPECT_EQ (body["model"].toString(), "llama-3.3-70b-versatile");
    EXPECT_DOUBLE_EQ ((double) body["temperature"], 0.3);
    EXPECT_EQ ((int) body["max_tokens"], 1024);
    EXPECT_EQ (juce::JSON::toString (body["response_format"], true), "{\"type\": \"json_object\"}");

    const auto messages = body["messages"];
    // Each message holds exactly role and content, in that order.
    ASSERT_EQ (messages.size(), 5);
    const juce::StringArray roles{ "system", "user", "assistant", "system", "user" };
    const juce::StringArray contents{ "SYSTEM", "patch state", "earlier", "summary", "warm pad" };
    for (int i = 0; i < messages.size(); ++i)
    {
        EXPECT_EQ (memberNames (messages[i]), juce::StringArray ({ "role", "content" }));
        EXPECT_EQ (messages[i]["role"].toString(), roles[i]);
        EXPECT_EQ (messages[i]["content"].toString(), contents[i]);
    }
}

TEST_F (OpenAIProviderTest, AnEmptyMessageListStillSendsTheSystemMessage)
{
    server.setJsonReply ("POST", completionsPath, completion ("ok"));
    // With no messages, the system prompt is still sent on its own.
    sendAndWait (provider, "SYSTEM", {});

    const auto messages = server.getRequests().at (0).json()["messages"];
    ASSERT_EQ (messages.size(), 1);
    EXPECT_EQ (messages[0]["role"].toString(), "system");
}

TEST_F (OpenAIProviderTest, ATrailingSlashInTheBaseUrlIsKeptAsADoubledSlash)
{
    // The base URL is joined by plain appending, so a trailing "/" plus "/chat/completions" gives
    // "//chat/completions", and the server reply is set on that path.
    OpenAIProvider slashed ("sk-test-key", "m", server.getBaseUrl() + "/", shortTimeLimitMs);
    server.setJsonReply ("POST", "//chat/completions", completion ("ok"));

    EXPECT_TRUE (sendAndWait (slashed).success);
    EXPECT_EQ (server.getRequests().at (0).path, "//chat/completions");
}

TEST_F (OpenAIProviderTest, MapsEachKindOfServiceReply)
{
    // A type of invalid_api_key, or "api key" anywhere in the message in any case, gives the key
    // message. The "hit its rate limit" entry shows that the key check comes before the rate
    // check. A rate_limit type or "rate limit" in the message gives the rate message. Other
    // messages pass through, and a missing message gives "Unknown error". A bare string error,
    // empty choices or no choices is unexpected. A first choice without content succeeds with
    // empty content.
    expectReplyMappings (
        server, completionsPath, provider,
        {
            { R"({"error":{"message":"Invalid key","type":"invalid_api_key"}})", false,
              "Invalid API key. Check your key in Settings.", "api_error" },
            { R"({"error":{"message":"Incorrect API KEY provided: sk-***","type":"invalid_request_error"}})", false,
              "Invalid API key. Check your key in Settings.", "api_error" },
            { R"({"error":{"message":"Slow down","type":"rate_limit_exceeded"}})", false,
              "Rate limit exceeded. Please wait a moment and try again.", "api_error" },
            { R"({"error":{"message":"Rate Limit reached for tokens_per_day","type":"tokens"}})", false,
              "Rate limit exceeded. Please wait a moment and try again.", "api_error" },
            { R"({"error":{"message":"api key hit its rate limit","type":"other"}})", false,
              "Invalid API key. Check your key in Settings.", "api_error" },
            { R"({"error":{"message":"The model does not exist","type":"invalid_request_error"}})", false,
              "The model does not exist", "api_error" },
            { R"({"error":{"type":"server_error"}})", false, "Unknown error", "api_error" },
            { R"({"error":"bare string error"})", false, "Unexpected response from cloud API.", "api_error" },
            { R"({"choices":[]})", false, "Unexpected response from cloud API.", "api_error" },
            { R"({"object":"something else"})", false, "Unexpected response from cloud API.", "api_error" },
            { R"({"choices":[{"index":0}]})", true, "", "" },
            { R"({"choices":[{"message":{"role":"assistant"}}]})", true, "", "" },
        });
}

TEST_F (OpenAIProviderTest, WithoutAKeyNothingIsSent)
{
    CurlSpy spy;
    // An empty key makes the provider unavailable. The request is refused before any call: neither
    // the curl spy nor the server sees anything.
    OpenAIProvider keyless ({}, "m", server.getBaseUrl());
    EXPECT_FALSE (keyless.isAvailable());
    EXPECT_EQ (keyless.getName(), "Cloud API");

    const auto response = sendAndWait (keyless);

    EXPECT_EQ (response.errorMessage, "Cloud API key not set. Configure it in Settings.");
    EXPECT_EQ (response.errorType, "api_error");
    EXPECT_TRUE (spy.getCalls().empty());
    EXPECT_TRUE (server.getRequests().empty());
}
