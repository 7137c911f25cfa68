/*
 * Talks to an Ollama server's native chat endpoint for the assistant. sendRequest copies the
 * provider's settings and the current demo ids into a job for runProviderWorker. That job probes
 * the server with isOllamaRunning, builds a streamed /api/chat body with buildRequestBody, and
 * lets parseResponse turn each parsed reply into an AIResponse from Ollama's message or error
 * object. The static builder and parser take every input as an argument, so they share no state
 * with a provider object.
 */
#include "ai/OllamaProvider.h"

#include "ai/HttpPostJson.h"
#include "ai/OllamaReplySchema.h"
#include "ai/ProviderWorker.h"
#include "ai/ServiceReply.h"
#include "ai/StreamedReply.h"
#include "core/JsonValue.h"
#include "engine/DemoSequenceLibrary.h"

namespace
{
// Used when the reply is not a JSON object, as the connection message of the streamed request, and
// as the worker's fallback failure.
const juce::String couldNotConnect ("Could not connect to Ollama. Make sure it's running on localhost:11434.");
const juce::String notRunning ("Ollama is not running. Please start Ollama and try again.");

// The name appears both in the text and in the pull command, so model "tiny" gives `ollama pull
// tiny`.
juce::String modelNotInstalled (const juce::String& model)
{
    return "The model \"" + model + "\" is not installed in Ollama. Get it with `ollama pull " + model +
           "`, or choose an installed model in Settings.";
}

// Case-insensitive and order-free: both words only have to appear somewhere, so "model 'x' not
// found" and "not found: model" both match.
bool saysModelNotFound (const juce::String& text)
{
    return text.containsIgnoreCase ("model") && text.containsIgnoreCase ("not found");
}

// Only with a known model name does a "not found" text become model_not_found. An empty name
// (parseResponse's default) keeps Ollama's own text as an api_error.
AIResponse serverError (const juce::String& text, const juce::String& model)
{
    if (model.isNotEmpty() && saysModelNotFound (text))
        return AIResponse::failure (modelNotInstalled (model), "model_not_found");
    return AIResponse::failure (text, "api_error");
}

// One {"role","content"} entry of Ollama's messages array. The returned var holds the new
// DynamicObject by reference count.
juce::var chatMessage (const juce::String& role, const juce::String& content)
{
    auto message = new juce::DynamicObject();
    message->setProperty ("role", role);
    message->setProperty ("content", content);
    return juce::var (message);
}
} // namespace

// The source lambda is not called here but once per request. A setDemoIdSource call made before a
// request therefore replaces the library as the origin of the ids.
OllamaProvider::OllamaProvider (const juce::String& modelName, const juce::String& url, int timeLimit) :
    model (modelName), baseUrl (url), timeLimitMs (timeLimit),
    demoIdSource ([] { return DemoSequenceLibrary::getAllIds(); })
{
}

bool OllamaProvider::isOllamaRunning (const juce::String& url)
{
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                             .withConnectionTimeoutMs (probeTimeoutMs);
    return juce::URL (url + "/api/tags").createInputStream (options) != nullptr;
}

juce::var OllamaProvider::buildRequestBody (const juce::String& modelName, const juce::String& systemPrompt,
                                            const std::vector<AIMessage>& messages, const juce::StringArray& demoIds,
                                            ReplyKind replyKind)
{
    // The system prompt always goes first, then the conversation in the caller's order.
    juce::Array<juce::var> chat;
    chat.add (chatMessage ("system", systemPrompt));
    for (auto& message : messages)
        chat.add (chatMessage (message.role, message.content));

    auto options = new juce::DynamicObject();
    // Fixed sampling: a low temperature, at most 1024 generated tokens and an 8192-token context.
    // num_ctx is the setting the native API takes here.
    options->setProperty ("temperature", 0.3);
    options->setProperty ("num_predict", 1024);
    options->setProperty ("num_ctx", 8192);

    auto body = new juce::DynamicObject();
    body->setProperty ("model", modelName);
    body->setProperty ("stream", true);
    // For a patch reply, the schema's demo_sequence enum is exactly demoIds, so two ids allow only
    // those two. Any other kind besides soundClass leaves "format" out.
    if (replyKind == ReplyKind::patch)
        body->setProperty ("format", ReplySchemas::patchReply (demoIds));
    else if (replyKind == ReplyKind::soundClass)
        body->setProperty ("format", ReplySchemas::soundClass());
    body->setProperty ("messages", chat);
    body->setProperty ("options", juce::var (options));
    return juce::var (body);
}

AIResponse OllamaProvider::parseResponse (const juce::var& reply, const juce::String& modelName)
{
    // A value that is not an object counts as no connection rather than as a server error.
    if (!isJsonObject (reply))
        return AIResponse::failure (couldNotConnect, "no_connection");

    // A message object wins over any error field. A done_reason of "length" means generation
    // stopped at a length limit, so the text goes through cutOffReply instead of being a plain
    // reply.
    const auto message = reply["message"];
    if (isJsonObject (message))
    {
        if (reply["done_reason"].toString() == "length")
            return withPromptCounts (cutOffReply (message["content"].toString()), reply);
        return withPromptCounts (AIResponse::reply (message["content"].toString()), reply);
    }

    // Ollama's error may be an object with a message or a bare string. Both go through
    // serverError, so a missing-model text becomes model_not_found either way.
    const auto error = reply["error"];
    if (isJsonObject (error))
        return serverError (
            error.hasProperty ("message") ? error["message"].toString() : juce::String ("Unknown error"), modelName);
    if (error.isString())
        return serverError (error.toString(), modelName);
    return AIResponse::failure ("Unexpected response from Ollama.", "api_error");
}

void OllamaProvider::sendRequest (const juce::String& systemPrompt, const std::vector<AIMessage>& messages,
                                  const RequestOptions& options, AIResponseCallback callback)
{
    // Everything the job needs is copied into it, so a later setModel or setBaseUrl does not touch
    // a request already handed off. demoIdSource is called now, on the calling thread, when the
    // capture is made.
    auto work = [modelName = model, url = baseUrl, limit = timeLimitMs,
                 demoIds = demoIdSource ? demoIdSource() : juce::StringArray(), systemPrompt, messages, options]
    {
        // The probe comes first, so a stopped server yields notRunning instead of a connection
        // failure. The cancel check follows it because the probe alone can take up to
        // probeTimeoutMs.
        if (!isOllamaRunning (url))
            return AIResponse::failure (notRunning, "api_error");
        if (options.cancelled != nullptr && options.cancelled->load())
            return AIResponse::failure ("Stopped.", "cancelled");

        const auto body = buildRequestBody (modelName, systemPrompt, messages, demoIds, options.replyKind);
        // The empty third argument means no authorization header. The cancel flag is passed on to
        // the request as well.
        const auto request = jsonPostRequest (url + "/api/chat", body, {}, limit, options.cancelled);
        // The parser lambda captures modelName by reference; it is used within this call, while
        // work is still running. No secret is given for redaction, since this request carries no
        // key.
        return withSecretsRedacted (runStreamedRequest (request, StreamDialect::ollama,
                                                        { "Ollama", couldNotConnect, limit }, options.onProgress,
                                                        [&] (const juce::var& json)
                                                        { return parseResponse (json, modelName); }),
                                    {});
    };

    runProviderWorker ("OllamaRequest", std::move (work), std::move (callback),
                       AIResponse::failure (couldNotConnect, "no_connection"));
}
