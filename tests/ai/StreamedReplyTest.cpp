// Every provider asks its service to stream and reads the reply as it arrives, through the real curl child and a
// server on 127.0.0.1 that streams the way each service does. The text grows piece by piece on the message
// thread before the reply is complete; a stream that breaks (cut inside an event, dropped, junk between events,
// one event too large) ends with the transport's own error kinds, never with half a reply taken as whole.

#include "ai/AnthropicProvider.h"
#include "ai/GeminiProvider.h"
#include "ai/OllamaProvider.h"
#include "ai/OpenAIProvider.h"
#include "ai/ProviderTestSupport.h"
#include "support/ModelServer.h"

#include <functional>
#include <memory>

namespace
{
const juce::String replyText ("Lowered the cutoff and slowed the attack so the pad swells in warmly.");

struct StreamingProvider
{
    const char* name;
    const char* chatPath; // where its replies are scripted
    std::function<std::unique_ptr<IAIProvider> (const juce::String& baseUrl)> create;
    std::function<juce::String (const juce::String& text, const juce::String& finish)> wholeReply;
    const char* normalEnd;   // its finish reason for a reply that ended by itself
    const char* lengthLimit; // its finish reason for a reply cut at the token limit
    const char* contentType; // of its stream
    // A complete text event and the event that ends the reply, as the service writes them.
    std::function<juce::String (const juce::String& text)> textEvent;
    juce::String endEvent;
    // Whether a request asked to stream.
    std::function<bool (const ModelServer::Request&)> askedToStream;
};

juce::String sse (const juce::String& data)
{
    return "data: " + data + "\n\n";
}

bool streamMember (const ModelServer::Request& request)
{
    return request.json()["stream"].isBool() && (bool) request.json()["stream"];
}

constexpr int limit = 20000;

const std::vector<StreamingProvider>& providers()
{
    static const std::vector<StreamingProvider> all{
        { "Ollama", "/api/chat",
          [] (const juce::String& url) { return std::make_unique<OllamaProvider> ("m", url, limit); },
          [] (const juce::String& text, const juce::String& finish)
          {
              return R"({"message": {"role": "assistant", "content": )" + quotedJson (text) + R"(}, "done_reason": ")" +
                     finish + "\"}";
          },
          "stop", "length", "application/x-ndjson",
          [] (const juce::String& text)
          { return R"({"message": {"content": )" + quotedJson (text) + R"(}, "done": false})" + "\n"; },
          "{\"done\": true, \"done_reason\": \"stop\"}\n", streamMember },
        { "the cloud API", "/chat/completions",
          [] (const juce::String& url) { return std::make_unique<OpenAIProvider> ("sk-test", "m", url, limit); },
          [] (const juce::String& text, const juce::String& finish)
          {
              return R"({"choices": [{"message": {"content": )" + quotedJson (text) + R"(}, "finish_reason": ")" +
                     finish + "\"}]}";
          },
          "stop", "length", "text/event-stream",
          [] (const juce::String& text)
          { return sse (R"({"choices": [{"delta": {"content": )" + quotedJson (text) + "}}]}"); },
          sse (R"({"choices": [{"delta": {}, "finish_reason": "stop"}]})") + sse ("[DONE]"), streamMember },
        { "Anthropic", "/v1/messages",
          [] (const juce::String& url) { return std::make_unique<AnthropicProvider> ("sk-ant-test", "m", url, limit); },
          [] (const juce::String& text, const juce::String& finish)
          {
              return R"({"content": [{"type": "text", "text": )" + quotedJson (text) + R"(}], "stop_reason": ")" +
                     finish + "\"}";
          },
          "end_turn", "max_tokens", "text/event-stream",
          [] (const juce::String& text)
          {
              return "event: content_block_delta\n" +
                     sse (R"({"type": "content_block_delta", "delta": {"type": "text_delta", "text": )" +
                          quotedJson (text) + "}}");
          },
          "event: message_stop\n" + sse (R"({"type": "message_stop"})"), streamMember },
        { "Gemini", "/v1beta/models/m:generateContent",
          [] (const juce::String& url) { return std::make_unique<GeminiProvider> ("AIza-test", "m", url, limit); },
          [] (const juce::String& text, const juce::String& finish)
          {
              return R"({"candidates": [{"content": {"parts": [{"text": )" + quotedJson (text) +
                     R"(}]}, "finishReason": ")" + finish + "\"}]}";
          },
          "STOP", "MAX_TOKENS", "text/event-stream",
          [] (const juce::String& text)
          { return sse (R"({"candidates": [{"content": {"parts": [{"text": )" + quotedJson (text) + "}]}}]}"); },
          sse (R"({"candidates": [{"content": {"parts": [{"text": ""}]}, "finishReason": "STOP"}]})"),
          [] (const ModelServer::Request& request)
          { return request.path.endsWith (":streamGenerateContent?alt=sse"); } },
    };
    return all;
}

struct StreamedOutcome
{
    std::vector<ReplyProgress> progress;
    int progressAfterReply = 0;
    int calls = 0;
    AIResponse response;
};

std::shared_ptr<StreamedOutcome> startStreamedRequest (IAIProvider& provider)
{
    auto outcome = std::make_shared<StreamedOutcome>();
    RequestOptions options;
    options.onProgress = [outcome] (const ReplyProgress& progress)
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        outcome->progress.push_back (progress);
        outcome->progressAfterReply += outcome->calls;
    };
    provider.sendRequest ("system", { { "user", "warm pad" } }, options,
                          [outcome] (AIResponse response)
                          {
                              ++outcome->calls;
                              outcome->response = std::move (response);
                          });
    return outcome;
}

AIResponse finish (const std::shared_ptr<StreamedOutcome>& outcome)
{
    EXPECT_TRUE (pumpMessagesUntil ([&] { return outcome->calls > 0; }, 30000)) << "no callback arrived";
    pumpMessagesUntil ([] { return false; }, 30);
    EXPECT_EQ (outcome->calls, 1);
    return outcome->response;
}

ModelServer::Reply rawStream (const StreamingProvider& provider, const juce::String& body)
{
    ModelServer::Reply reply;
    reply.body = body;
    reply.contentType = provider.contentType;
    return reply;
}
} // namespace

TEST (StreamedReplyTest, EveryProviderAsksToStreamAndTheTextGrowsBeforeTheReplyIsComplete)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    for (auto& provider : providers())
    {
        SCOPED_TRACE (provider.name);
        server.reset();
        ModelServer::Reply paced;
        paced.body = provider.wholeReply (replyText, provider.normalEnd);
        paced.streamDelayMs = 40;
        server.setReply ("POST", provider.chatPath, paced);

        auto instance = provider.create (server.getBaseUrl());
        const auto outcome = startStreamedRequest (*instance);
        const auto response = finish (outcome);

        EXPECT_TRUE (response.success) << response.errorMessage;
        EXPECT_EQ (response.content, replyText);
        ASSERT_FALSE (server.getRequests().empty());
        EXPECT_TRUE (provider.askedToStream (server.getRequests().back()));

        ASSERT_GE (outcome->progress.size(), 2u) << "the text arrived in more than one piece";
        EXPECT_EQ (outcome->progressAfterReply, 0) << "no progress after the reply";
        for (size_t i = 1; i < outcome->progress.size(); ++i)
        {
            EXPECT_TRUE (replyText.startsWith (outcome->progress[i].textSoFar));
            EXPECT_GT (outcome->progress[i].textSoFar.length(), outcome->progress[i - 1].textSoFar.length());
            EXPECT_GT (outcome->progress[i].pieces, outcome->progress[i - 1].pieces);
        }
        EXPECT_LT (outcome->progress.front().textSoFar.length(), replyText.length());
    }
}

TEST (StreamedReplyTest, ABrokenStreamEndsWithTheTransportsErrorKinds)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    for (auto& provider : providers())
    {
        const auto whole = provider.wholeReply (replyText, provider.normalEnd);
        auto cleanEndInside = ModelServer::Reply{};
        cleanEndInside.body = whole;
        cleanEndInside.endStreamAfter = 400;
        auto dropped = ModelServer::Reply{};
        dropped.body = whole;
        dropped.truncateAfter = 400;
        const auto first = provider.textEvent ("Lowered ");

        struct Broken
        {
            const char* name;
            ModelServer::Reply reply;
            const char* errorType;
        };
        const std::vector<Broken> cases{
            { "ended cleanly inside an event", cleanEndInside, "connection_closed" },
            { "connection dropped mid-stream", dropped, "connection_closed" },
            { "ended without the closing event", rawStream (provider, first + provider.textEvent ("the ")),
              "connection_closed" },
            { "junk between events",
              rawStream (provider, first + "<html>502 Bad Gateway</html>\n\n" + provider.endEvent), "invalid_reply" },
            { "one event over the size cap",
              rawStream (provider, first + provider.textEvent (juce::String::repeatedString ("x", 300 * 1024)) +
                                       provider.endEvent),
              "too_large" },
            { "cut off at the model's length limit",
              [&]
              {
                  ModelServer::Reply reply;
                  reply.body = provider.wholeReply ("Lowered the", provider.lengthLimit);
                  return reply;
              }(),
              "cut_off" },
        };

        auto instance = provider.create (server.getBaseUrl());
        for (auto& c : cases)
        {
            SCOPED_TRACE (juce::String (provider.name) + ", " + c.name);
            server.setReply ("POST", provider.chatPath, c.reply);
            const auto response = finish (startStreamedRequest (*instance));
            EXPECT_FALSE (response.success) << response.content;
            EXPECT_EQ (response.errorType, juce::String (c.errorType)) << response.errorMessage;
        }

        SCOPED_TRACE (provider.name);
        server.setReply ("POST", provider.chatPath, rawStream (provider, first + provider.endEvent));
        const auto response = finish (startStreamedRequest (*instance));
        EXPECT_TRUE (response.success) << "a raw stream as the service writes it is read: " << response.errorMessage;
        EXPECT_EQ (response.content, "Lowered ");
    }
}
