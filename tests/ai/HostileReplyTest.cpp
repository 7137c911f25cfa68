// What a misbehaving model server can send: bodies and reply texts built to overflow the JSON parser's stack, or
// to walk juce::String past its end with broken UTF-8. Each ends in a failed reply, never in a crash.

#include "ai/AIResponseHandler.h"
#include "ai/AnthropicProvider.h"
#include "ai/GeminiProvider.h"
#include "ai/OllamaProvider.h"
#include "ai/OpenAIProvider.h"
#include "ai/ProviderTestSupport.h"
#include "support/ModelServer.h"

#include <cstring>
#include <functional>
#include <memory>

namespace
{
juce::String rawUtf8 (const char* bytes)
{
    // Keeps the bytes as they are, broken sequences included, the way text read from a process or file can be.
    return juce::String (juce::CharPointer_UTF8 (bytes));
}

juce::String openAiReplyWithContent (const juce::String& content)
{
    return R"({"choices": [{"message": {"content": )" + juce::JSON::toString (juce::var (content)) + "}}]}";
}
} // namespace

TEST (HostileReply, ReplyTextsThatOnceCrashedAreAParseFailure)
{
    const auto deep = juce::String::repeatedString ("[", 200 * 1000);
    const struct
    {
        const char* name;
        juce::String text;
    } cases[] = {
        { "200 KB of [", deep },
        { "deep object in a code fence", "```json\n" + juce::String::repeatedString ("{\"a\":", 5000) + "```" },
        { "too large", "{\"explanation\": \"" + juce::String::repeatedString ("x", 600 * 1024) + "\"}" },
        { "stray continuation bytes before a fence", rawUtf8 ("\x80\x80\x80```\n\xc3") },
        { "a lone lead byte", rawUtf8 ("\xe2") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto response = AIResponseHandler::parseResponse (c.text);
        EXPECT_FALSE (response.success);
        EXPECT_EQ (response.errorType, "parse_fail");
        EXPECT_EQ (response.errorMessage, "Invalid response format. Try rephrasing your request.");
    }

    // Broken bytes around or inside an otherwise good reply are replaced, not fatal.
    const auto fenced = AIResponseHandler::parseResponse (rawUtf8 ("```json\n{\"explanation\": \"ok\"}\n```\xf0"));
    ASSERT_TRUE (fenced.success);
    EXPECT_EQ (fenced.explanation, "ok");

    const auto repaired =
        AIResponseHandler::parseResponse (rawUtf8 ("```json\n{\"explanation\": \"warm\xff pad\"}\n```"));
    ASSERT_TRUE (repaired.success);
    EXPECT_EQ (repaired.explanation, juce::String (juce::CharPointer_UTF8 ("warm\xef\xbf\xbd pad")));
}

TEST (HostileReply, AReplyNearItsSizeLimitIsReadAtOnce)
{
    // Cleaning a reply once took time growing with the square of its length: about 3 s for half a megabyte,
    // minutes in a sanitizer build. Read in one pass it takes milliseconds; the bound leaves room for a slow run.
    const auto explanation = juce::String::repeatedString ("a warm pad ", 40 * 1000);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto response = AIResponseHandler::parseResponse ("{\"explanation\": \"" + explanation + "\"}");
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;

    ASSERT_TRUE (response.success);
    EXPECT_LT (elapsedMs, 500.0);
}

TEST (HostileReply, ProviderBodiesThatOnceCrashedFailTheRequest)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());

    const struct
    {
        const char* name;
        const char* path;
        std::function<std::unique_ptr<IAIProvider>()> create;
    } providers[] = {
        { "OpenAI-compatible", "/chat/completions",
          [&] { return std::make_unique<OpenAIProvider> ("sk-test", "m", server.getBaseUrl(), 10000); } },
        { "Anthropic", "/v1/messages",
          [&] { return std::make_unique<AnthropicProvider> ("sk-ant-test", "m", server.getBaseUrl(), 10000); } },
        { "Gemini", "/v1beta/models/m:generateContent",
          [&] { return std::make_unique<GeminiProvider> ("AIza-test", "m", server.getBaseUrl(), 10000); } },
        { "Ollama", "/api/chat", [&] { return std::make_unique<OllamaProvider> ("m", server.getBaseUrl(), 10000); } },
    };
    const juce::String bodies[] = {
        juce::String::repeatedString ("[", 1000 * 1000),
        juce::String::repeatedString ("{\"a\":", 100 * 1000),
    };

    for (const auto& provider : providers)
    {
        auto instance = provider.create();
        for (const auto& body : bodies)
        {
            SCOPED_TRACE (juce::String (provider.name) + ", " + body.substring (0, 6));
            server.setJsonReply ("POST", provider.path, body);
            const auto response = sendAndWait (*instance);
            EXPECT_FALSE (response.success);
            EXPECT_TRUE (response.errorMessage.isNotEmpty());
        }
    }
}

// A well-formed body whose reply text is 200 KB of "[": the provider hands the text on, the handler refuses it.
TEST (HostileReply, DeepReplyInsideAGoodBodyReachesTheHandlerAsText)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    const auto deep = juce::String::repeatedString ("[", 200 * 1000);
    server.setJsonReply ("POST", "/chat/completions", openAiReplyWithContent (deep));

    OpenAIProvider provider ("sk-test", "m", server.getBaseUrl(), 10000);
    const auto response = sendAndWait (provider);
    ASSERT_TRUE (response.success) << response.errorMessage;
    EXPECT_EQ (response.content.length(), deep.length());
    EXPECT_EQ (AIResponseHandler::parseResponse (response.content).errorType, "parse_fail");
}

// Bytes that are not UTF-8 in a reply (a proxy that re-encodes, a model that emits a broken sequence) are replaced
// on the way out of curl: the reply still arrives, as valid text.
TEST (HostileReply, BrokenUtf8InABodyIsReplacedAndTheReplyArrives)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());

    const auto bodyBytes = [] (const char* bytes) { return juce::MemoryBlock (bytes, std::strlen (bytes)); };
    const struct
    {
        const char* name;
        const char* path;
        juce::MemoryBlock body;
        std::function<std::unique_ptr<IAIProvider>()> create;
    } cases[] = {
        { "OpenAI-compatible", "/chat/completions",
          bodyBytes ("{\"choices\": [{\"message\": {\"content\": \"warm\xff\xc3 pad\"}}]}"),
          [&] { return std::make_unique<OpenAIProvider> ("sk-test", "m", server.getBaseUrl(), 10000); } },
        { "Ollama", "/api/chat", bodyBytes ("{\"message\": {\"content\": \"warm\xff\xc3 pad\"}, \"done\": true}"),
          [&] { return std::make_unique<OllamaProvider> ("m", server.getBaseUrl(), 10000); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ModelServer::Reply reply;
        reply.rawBody = c.body;
        server.setReply ("POST", c.path, reply);
        auto provider = c.create();
        const auto response = sendAndWait (*provider);
        ASSERT_TRUE (response.success) << response.errorMessage;
        EXPECT_EQ (response.content, juce::String::fromUTF8 ("warm\xef\xbf\xbd\xef\xbf\xbd pad"));
    }
}
