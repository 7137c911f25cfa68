// The three cloud services, each through its real provider, the real curl and a stand-in server on 127.0.0.1:
// what goes on the wire, what each kind of reply becomes for the user, and that without a key nothing leaves.

#include "ai/AnthropicProvider.h"
#include "ai/GeminiProvider.h"
#include "ai/OpenAIProvider.h"
#include "ai/ProviderTestSupport.h"
#include "support/CurlSpy.h"
#include "support/ModelServer.h"
#include "support/StderrCapture.h"

#include <functional>
#include <memory>
#include <ostream>

namespace
{
struct CloudService
{
    const char* name; // names the test case
    const char* displayName;
    const char* key;
    const char* chatPath;
    std::function<std::unique_ptr<IAIProvider> (const juce::String& key, const juce::String& baseUrl, int limitMs)>
        create;
    juce::StringArray ownHeaders; // "name: value" with the name in lower case, in the order they must be sent
    const char* foreignKeyHeader; // another service's key header, which must not be sent; may be null
    // The whole body for the system prompt "SYSTEM" and the turns of `conversation()`, member order included.
    const char* expectedBody;
    std::function<juce::String (const juce::String& text)> replyWith; // the service's success reply around a text
    const char* keylessMessage;
    std::vector<ReplyMapping> replies;
};

// Where a request for `chatPath` actually goes: Gemini streams from its own twin of generateContent.
juce::String streamedPath (const juce::String& chatPath)
{
    return chatPath.endsWith (":generateContent")
               ? chatPath.replace (":generateContent", ":streamGenerateContent") + "?alt=sse"
               : chatPath;
}

void PrintTo (const CloudService& service, std::ostream* out)
{
    *out << service.name;
}

// A conversation as the assistant sends it: the patch state, a summary of older turns, an answer, the new message.
std::vector<AIMessage> conversation()
{
    return { { "user", "state" },
             { "system", "Conversation summary so far:\nwarm" },
             { "assistant", "before" },
             { "user", "brighter" } };
}

const std::vector<CloudService>& cloudServices()
{
    static const std::vector<CloudService> all{
        {
            "OpenAICompatible",
            "Cloud API",
            "sk-test-key",
            "/chat/completions",
            [] (const juce::String& key, const juce::String& url, int limit)
            { return std::make_unique<OpenAIProvider> (key, "llama-3.3-70b-versatile", url, limit); },
            { "content-type: application/json", "authorization: Bearer sk-test-key" },
            "x-api-key",
            R"({"model": "llama-3.3-70b-versatile", "temperature": 0.3, "max_tokens": 1024, "stream": true, )"
            R"("response_format": {"type": "json_object"}, "messages": [{"role": "system", "content": "SYSTEM"}, )"
            R"({"role": "user", "content": "state"}, )"
            R"({"role": "system", "content": "Conversation summary so far:\nwarm"}, )"
            R"({"role": "assistant", "content": "before"}, {"role": "user", "content": "brighter"}]})",
            [] (const juce::String& text) {
                return R"({"id":"x","choices":[{"index":0,"message":{"role":"assistant","content":)" +
                       quotedJson (text) + "}}]}";
            },
            "Cloud API key not set. Configure it in Settings.",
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
            },
        },
        {
            "Anthropic",
            "Anthropic (Claude)",
            "sk-ant-test",
            "/v1/messages",
            [] (const juce::String& key, const juce::String& url, int limit)
            { return std::make_unique<AnthropicProvider> (key, "claude-3-5-sonnet-latest", url, limit); },
            { "content-type: application/json", "x-api-key: sk-ant-test", "anthropic-version: 2023-06-01" },
            "authorization",
            // The summary turn stays out: the API takes one system text.
            R"({"model": "claude-3-5-sonnet-latest", "max_tokens": 4096, "stream": true, "system": "SYSTEM", )"
            R"("messages": [{"role": "user", "content": "state"}, {"role": "assistant", "content": "before"}, )"
            R"({"role": "user", "content": "brighter"}]})",
            [] (const juce::String& text)
            { return R"({"content":[{"type":"text","text":)" + quotedJson (text) + "}]}"; },
            "Anthropic API key not set. Configure it in Settings.",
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
            },
        },
        {
            "Gemini",
            "Google Gemini",
            "AIza-test-key",
            "/v1beta/models/gemini-2.0-flash:generateContent",
            [] (const juce::String& key, const juce::String& url, int limit)
            { return std::make_unique<GeminiProvider> (key, "gemini-2.0-flash", url, limit); },
            { "content-type: application/json", "x-goog-api-key: AIza-test-key" },
            "authorization",
            R"({"contents": [{"role": "user", "parts": [{"text": "state"}]}, )"
            R"({"role": "model", "parts": [{"text": "before"}]}, {"role": "user", "parts": [{"text": "brighter"}]}], )"
            R"("systemInstruction": {"parts": [{"text": "SYSTEM"}]}, )"
            R"("generationConfig": {"maxOutputTokens": 4096, "temperature": 0.3, )"
            R"("responseMimeType": "application/json"}})",
            [] (const juce::String& text)
            { return R"({"candidates":[{"content":{"role":"model","parts":[{"text":)" + quotedJson (text) + "}]}}]}"; },
            "Gemini API key not set. Configure it in Settings.",
            {
                { R"({"candidates":[{"content":{"parts":[{"text":"first"},{"text":"second"}]}}]})", true, "first", "" },
                { R"({"candidates":[{"content":{"parts":[{"inlineData":{}}]}}]})", true, "", "" },
                { R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","status":"INVALID_ARGUMENT"}})",
                  false,
                  "Invalid Gemini API key (API key not valid. Please pass a valid API key.). Check your key in "
                  "Settings.",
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
                  "Gemini rate/quota limit reached. Please wait and try again. (Could not generate a reply)",
                  "api_error" },
                { R"({"error":{"message":"Model not found","status":"NOT_FOUND"}})", false, "Model not found",
                  "api_error" },
                { R"({"error":{"status":"UNAVAILABLE"}})", false, "Unknown error", "api_error" },
                { R"({"candidates":[{"finishReason":"SAFETY"}]})", false, "Unexpected response from Gemini.",
                  "api_error" },
                { R"({"candidates":[]})", false, "Unexpected response from Gemini.", "api_error" },
                { R"({"candidates":[{"content":{"parts":[]}}]})", false, "Unexpected response from Gemini.",
                  "api_error" },
            },
        },
    };
    return all;
}

class CloudProviderTest : public ::testing::TestWithParam<CloudService>
{
protected:
    void SetUp() override { ASSERT_TRUE (server.isRunning()); }

    ModelServer server;
    std::unique_ptr<IAIProvider> provider = GetParam().create (GetParam().key, server.getBaseUrl(), shortTimeLimitMs);
};
} // namespace

TEST_P (CloudProviderTest, SendsItsRequestWithTheKeyInItsOwnHeaderAndReturnsTheReplyText)
{
    const auto& service = GetParam();
    server.setJsonReply ("POST", service.chatPath, service.replyWith ("{\"explanation\":\"warm\"}"));

    const auto response = sendAndWait (*provider, "SYSTEM", conversation());

    EXPECT_TRUE (response.success);
    EXPECT_EQ (response.content, "{\"explanation\":\"warm\"}");

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ (request.method, "POST");
    EXPECT_EQ (request.path, streamedPath (service.chatPath)) << "the key never travels in the URL";

    juce::StringArray sent;
    for (auto& [name, value] : request.headers)
        for (auto& own : service.ownHeaders)
            if (own.upToFirstOccurrenceOf (":", false, false) == name.toLowerCase())
                sent.add (name.toLowerCase() + ": " + value);
    EXPECT_EQ (sent, service.ownHeaders);
    if (service.foreignKeyHeader != nullptr)
    {
        EXPECT_FALSE (request.hasHeader (service.foreignKeyHeader));
    }

    EXPECT_EQ (juce::JSON::toString (request.json(), true), service.expectedBody);
}

TEST_P (CloudProviderTest, MapsEachKindOfServiceReply)
{
    expectReplyMappings (server, GetParam().chatPath, *provider, GetParam().replies);
}

TEST_P (CloudProviderTest, WithoutAKeyNothingIsSent)
{
    const auto& service = GetParam();
    CurlSpy spy;
    const auto keyless = service.create ({}, server.getBaseUrl(), shortTimeLimitMs);
    EXPECT_FALSE (keyless->isAvailable());
    EXPECT_EQ (keyless->getName(), service.displayName);

    const auto response = sendAndWait (*keyless);

    EXPECT_EQ (response.errorMessage, service.keylessMessage);
    EXPECT_EQ (response.errorType, "api_error");
    EXPECT_TRUE (spy.getCalls().empty());
    EXPECT_TRUE (server.getRequests().empty());
}

INSTANTIATE_TEST_SUITE_P (Services, CloudProviderTest, ::testing::ValuesIn (cloudServices()),
                          [] (const ::testing::TestParamInfo<CloudService>& test)
                          { return std::string (test.param.name); });

// What only one service has.

TEST (OpenAIProvider, AnEmptyMessageListStillSendsTheSystemMessage)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    OpenAIProvider provider ("sk-test-key", "m", server.getBaseUrl(), shortTimeLimitMs);
    server.setJsonReply ("POST", "/chat/completions", cloudServices()[0].replyWith ("ok"));

    sendAndWait (provider, "SYSTEM", {});

    const auto messages = server.getRequests().at (0).json()["messages"];
    ASSERT_EQ (messages.size(), 1);
    EXPECT_EQ (messages[0]["role"].toString(), "system");
}

TEST (OpenAIProvider, ATrailingSlashInTheBaseUrlIsKeptAsADoubledSlash)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    OpenAIProvider slashed ("sk-test-key", "m", server.getBaseUrl() + "/", shortTimeLimitMs);
    server.setJsonReply ("POST", "//chat/completions", cloudServices()[0].replyWith ("ok"));

    EXPECT_TRUE (sendAndWait (slashed).success);
    EXPECT_EQ (server.getRequests().at (0).path, "//chat/completions");
}

TEST (GeminiProvider, TheUrlNeverCarriesTheKey)
{
    EXPECT_EQ (
        GeminiProvider::buildUrl ("gemini-2.0-flash"),
        "https://generativelanguage.googleapis.com/v1beta/models/gemini-2.0-flash:streamGenerateContent?alt=sse");
}

TEST (GeminiProvider, TheLogShowsTheUrlButNeverTheKey)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    const auto& gemini = cloudServices()[2];
    const auto provider = gemini.create (gemini.key, server.getBaseUrl(), shortTimeLimitMs);
    server.setJsonReply ("POST", gemini.chatPath, gemini.replyWith ("ok"));
    StderrCapture log;

    sendAndWait (*provider);

    const auto text = log.text();
    EXPECT_TRUE (
        text.contains ("[Tembra] Gemini POST " + server.getBaseUrl() + streamedPath (gemini.chatPath) + " body_len="))
        << text;
    EXPECT_FALSE (text.contains (gemini.key));
}
