// Each request names the shape of reply it wants, and each provider asks its service for exactly that: the patch
// schema only where a patch reply is wanted, a small schema for the sound-class question, and no format at all
// for plain text (a forced format turns "thanks!" into a JSON bubble). Stop reasons, HTTP errors and echoed keys
// are read the same way in every provider.

#include "ai/AnthropicProvider.h"
#include "ai/GeminiProvider.h"
#include "ai/OllamaProvider.h"
#include "ai/OllamaReplySchema.h"
#include "ai/OpenAIProvider.h"
#include "ai/ProviderTestSupport.h"
#include "engine/DemoSequenceLibrary.h"
#include "support/ModelServer.h"

#include <functional>
#include <memory>

namespace
{
// A key-shaped string given to the three providers that take one; the redaction test checks it
// never comes back in an error message.
const juce::String secretKey ("sk-SECRET-0123456789abcdef");

// One row per provider: the path its chat request is sent to, a factory bound to the test server's
// address, a reader of what the request body asks of the reply format, and a reply template whose
// stop reason is either the service's token-limit word or its normal one.
struct ProviderUnderTest
{
    const char* name;
    const char* chatPath;
    std::function<std::unique_ptr<IAIProvider> (const juce::String& baseUrl)> create;
    // What the request body asks of the reply's format, in one word.
    std::function<juce::String (const juce::var& body)> formatOf;
    juce::String replyWithStopReason; // "%s" is the stop reason
    juce::String cutOffReason;
    juce::String normalReason;
};

// A format with a class property is read as the sound-class schema and one with parameters as the
// patch schema; no format member means free text.
juce::String ollamaFormat (const juce::var& body)
{
    if (!body.hasProperty ("format"))
        return "none";
    const auto properties = body["format"]["properties"];
    if (properties.hasProperty ("class"))
        return "sound-class schema";
    return properties.hasProperty ("parameters") ? "patch schema" : "unknown schema";
}

juce::String openAIFormat (const juce::var& body)
{
    return body.hasProperty ("response_format") ? body["response_format"]["type"].toString() : "none";
}

// Anything other than exactly these member names, such as an added format field, reads as
// unexpected, so this service is expected to receive no format request for any reply kind.
juce::String anthropicFormat (const juce::var& body)
{
    return memberNames (body) == juce::StringArray ({ "model", "max_tokens", "stream", "system", "messages" })
               ? "none"
               : "unexpected";
}

juce::String geminiFormat (const juce::var& body)
{
    const auto config = body["generationConfig"];
    return config.hasProperty ("responseMimeType") ? config["responseMimeType"].toString() : "none";
}

const std::vector<ProviderUnderTest>& providers()
{
    // Built once on first use; the reply templates differ only in where each service puts the text
    // and its stop reason.
    static const std::vector<ProviderUnderTest> all{
        { "Ollama", "/api/chat", [] (const juce::String& url) { return std::make_unique<OllamaProvider> ("m", url); },
          ollamaFormat, R"({"message": {"role": "assistant", "content": "partial"}, "done_reason": "%s"})", "length",
          "stop" },
        { "OpenAI-compatible", "/chat/completions",
          [] (const juce::String& url) { return std::make_unique<OpenAIProvider> (secretKey, "m", url); }, openAIFormat,
          R"({"choices": [{"message": {"content": "partial"}, "finish_reason": "%s"}]})", "length", "stop" },
        { "Anthropic", "/v1/messages",
          [] (const juce::String& url) { return std::make_unique<AnthropicProvider> (secretKey, "m", url); },
          anthropicFormat, R"({"content": [{"type": "text", "text": "partial"}], "stop_reason": "%s"})", "max_tokens",
          "end_turn" },
        { "Gemini", "/v1beta/models/m:generateContent",
          [] (const juce::String& url) { return std::make_unique<GeminiProvider> (secretKey, "m", url); }, geminiFormat,
          R"({"candidates": [{"content": {"parts": [{"text": "partial"}]}, "finishReason": "%s"}]})", "MAX_TOKENS",
          "STOP" },
    };
    return all;
}

// Looks a provider up by name; an unknown name raises a JUCE assertion and falls back to the first
// row.
const ProviderUnderTest& provider (const juce::String& name)
{
    for (auto& p : providers())
        if (name == p.name)
            return p;
    jassertfalse;
    return providers().front();
}

// Keeps the body of the last matching request, comparing paths without their query string and with
// the streaming method name read as the plain one, so a streamed call still counts; with no match
// the result is a void var.
juce::var lastChatBody (const ModelServer& server, const juce::String& path)
{
    juce::var body;
    for (auto& request : server.getRequests())
        if (request.path.upToFirstOccurrenceOf ("?", false, false)
                .replace (":streamGenerateContent", ":generateContent") == path)
            body = request.json();
    return body;
}
} // namespace

TEST (ProviderReplyKind, EachRequestKindAsksEachServiceForItsOwnFormat)
{
    struct Case
    {
        const char* provider;
        ReplyKind kind;
        const char* expectedFormat;
    };
    // Except on the service that never gets a format, plain text is the only kind sent without
    // one, and only the local server gets a separate schema per kind.
    const std::vector<Case> cases{
        { "Ollama", ReplyKind::patch, "patch schema" },
        { "Ollama", ReplyKind::soundClass, "sound-class schema" },
        { "Ollama", ReplyKind::plainText, "none" },
        { "OpenAI-compatible", ReplyKind::patch, "json_object" },
        { "OpenAI-compatible", ReplyKind::soundClass, "json_object" },
        { "OpenAI-compatible", ReplyKind::plainText, "none" },
        { "Anthropic", ReplyKind::patch, "none" },
        { "Anthropic", ReplyKind::soundClass, "none" },
        { "Anthropic", ReplyKind::plainText, "none" },
        { "Gemini", ReplyKind::patch, "application/json" },
        { "Gemini", ReplyKind::soundClass, "application/json" },
        { "Gemini", ReplyKind::plainText, "none" },
    };

    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    for (auto& c : cases)
    {
        const auto& p = provider (c.provider);
        SCOPED_TRACE (juce::String (c.provider) + " " + juce::String ((int) c.kind));
        // A normal stop reason, so each request succeeds and only the body it sent is in question.
        server.setJsonReply ("POST", p.chatPath, p.replyWithStopReason.replace ("%s", p.normalReason));
        auto instance = p.create (server.getBaseUrl());

        RequestOptions options;
        options.replyKind = c.kind;
        auto outcome = std::make_shared<ProviderOutcome>();
        // The outcome is shared with the callback, which counts calls and keeps the response for
        // waitForResponse.
        instance->sendRequest ("Reply in JSON.", { { "user", "thanks!" } }, options,
                               [outcome] (AIResponse r)
                               {
                                   ++outcome->calls;
                                   outcome->response = std::move (r);
                               });
        EXPECT_TRUE (waitForResponse (outcome).success);
        // The format is read from the body the server last received on that provider's chat path.
        EXPECT_EQ (p.formatOf (lastChatBody (server, p.chatPath)), juce::String (c.expectedFormat));
    }
}

TEST (ProviderReplyKind, TheSoundClassSchemaNamesEveryClass)
{
    const auto schema = ReplySchemas::soundClass();
    // Both fields are required, in this order.
    EXPECT_EQ (juce::JSON::toString (schema["required"], true), R"(["class", "variant"])");
    juce::StringArray classes;
    for (auto& name : *schema["properties"]["class"]["enum"].getArray())
        classes.add (name.toString());
    // The enum must list the library's sound classes in the same order.
    EXPECT_EQ (classes, DemoSequenceLibrary::getSoundClasses());
    EXPECT_EQ (schema["properties"]["variant"]["type"].toString(), "string");
    // A model that runs on would otherwise be cut off on a request that only needed a class name.
    EXPECT_EQ ((int) schema["properties"]["variant"]["maxLength"], ReplySchemas::maxVariantLength);

    // The patch reply lets the model raise the bug flag the reply parser reads.
    const auto patch = ReplySchemas::patchReply (DemoSequenceLibrary::getAllIds());
    EXPECT_EQ (patch["properties"]["flag_bug"]["type"].toString(), "boolean");
}

TEST (ProviderReplyKind, AReplyCutOffAtTheTokenLimitSaysSoInEveryProvider)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    for (auto& p : providers())
    {
        SCOPED_TRACE (p.name);
        auto instance = p.create (server.getBaseUrl());

        // Each service's own token-limit word, such as "length" or "MAX_TOKENS", must map to the
        // same cut_off error.
        server.setJsonReply ("POST", p.chatPath, p.replyWithStopReason.replace ("%s", p.cutOffReason));
        const auto cut = sendAndWait (*instance);
        EXPECT_FALSE (cut.success);
        EXPECT_EQ (cut.errorType, "cut_off");
        EXPECT_TRUE (cut.errorMessage.startsWith ("The model's reply was cut off")) << cut.errorMessage;
        EXPECT_EQ (cut.content, "partial") << "what the model wrote before the limit is kept";

        // The same instance, given the normal stop word, succeeds with the same text.
        server.setJsonReply ("POST", p.chatPath, p.replyWithStopReason.replace ("%s", p.normalReason));
        const auto whole = sendAndWait (*instance);
        EXPECT_TRUE (whole.success);
        EXPECT_EQ (whole.content, "partial");
    }
}

TEST (ProviderReplyKind, AKeyEchoedInAnErrorNeverReachesTheUser)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    // A second key-shaped string the provider was never given must be hidden too, so redaction
    // does not rely on knowing the provider's own key.
    const juce::String otherKey ("gsk_abcdefghijklmnopqrstuvwxyz012345");
    for (auto& p : providers())
    {
        SCOPED_TRACE (p.name);
        auto instance = p.create (server.getBaseUrl());
        for (auto& reply :
             { R"({"error": {"message": "The key )" + secretKey + " and " + otherKey + R"( were refused"}})",
               "<html>bad gateway for " + secretKey + "</html>" })
        {
            // A JSON error body is served with status 400 and the HTML page with 502, chosen by
            // its first character.
            server.setReply ("POST", p.chatPath, { reply.startsWith ("{") ? 400 : 502, reply });
            const auto response = sendAndWait (*instance);
            EXPECT_FALSE (response.success);
            EXPECT_FALSE (response.errorMessage.contains (secretKey)) << response.errorMessage;
            EXPECT_FALSE (response.errorMessage.contains (otherKey)) << response.errorMessage;
            // The key is replaced by a marker rather than the whole message being dropped.
            EXPECT_TRUE (response.errorMessage.contains ("[redacted]")) << response.errorMessage;
        }
    }
}

TEST (ProviderReplyKind, AMissingOllamaModelSaysHowToGetIt)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    OllamaProvider ollama ("qwen2.5:0.5b", server.getBaseUrl());
    // The server's error comes in two shapes, a plain string and a nested message object, and both
    // must give the same advice.
    for (auto& text : { R"({"error": "model \"qwen2.5:0.5b\" not found, try pulling it first"})",
                        R"({"error": {"message": "model 'qwen2.5:0.5b' not found"}})" })
    {
        server.setReply ("POST", "/api/chat", { 404, text });
        const auto response = sendAndWait (ollama);
        EXPECT_EQ (response.errorType, "model_not_found");
        // The advice names the requested model in both the message and the pull command.
        EXPECT_EQ (response.errorMessage, "The model \"qwen2.5:0.5b\" is not installed in Ollama. Get it with "
                                          "`ollama pull qwen2.5:0.5b`, or choose an installed model in Settings.");
    }
}
