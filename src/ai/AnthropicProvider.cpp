/*
 * Sends chat requests to Anthropic's messages API on a worker thread and turns its replies into
 * AIResponse values. sendRequest copies the key, model, URL and time limit into the work, then
 * builds the body: the system prompt goes in its own field and system-role turns are dropped. The
 * body is wrapped in a CurlRequest with the API headers and run streamed in the anthropic dialect,
 * with parseResponse reading the assembled reply. The key is redacted from the response before the
 * callback sees it, and API errors about keys or rate limits are mapped to fixed user-facing
 * texts.
 */
#include "ai/AnthropicProvider.h"

#include "ai/CurlTransport.h"
#include "ai/ProviderWorker.h"
#include "ai/ServiceReply.h"
#include "ai/StreamedReply.h"
#include "core/DiagnosticLine.h"
#include "core/JsonValue.h"

namespace
{
const juce::String couldNotConnect ("Could not connect to Anthropic. Check your internet connection.");

// The key check runs first, so a message that mentions both an API key and a rate limit gets the
// key text. With no "message" property, any other error type reads "Unknown error".
juce::String userMessageForError (const juce::var& error)
{
    const auto message = error.hasProperty ("message") ? error["message"].toString() : juce::String ("Unknown error");
    const auto type = error.hasProperty ("type") ? error["type"].toString() : juce::String();

    if (type == "authentication_error" || message.containsIgnoreCase ("api key") ||
        message.containsIgnoreCase ("api-key"))
        return "Invalid Anthropic API key. Check your key in Settings.";
    if (type == "rate_limit_error" || message.containsIgnoreCase ("rate limit"))
        return "Anthropic rate limit reached. Please wait and try again.";
    return message;
}

CurlRequest messagesRequest (const juce::String& url, const juce::String& key, const juce::var& body, int timeLimitMs,
                             const CancelFlag& cancelled)
{
    CurlRequest request;
    request.url = url;
    request.headers = AnthropicProvider::buildHeaders (key);
    request.body = juce::JSON::toString (body, true, 15);
    request.timeLimitMs = timeLimitMs;
    request.requestFileStem = "tembra_anthropic_request";
    request.cancelled = cancelled;

    // Only the URL and the body length are logged, never the headers that carry the key.
    writeDiagnosticLine ("Anthropic POST " + url + " body_len=" + juce::String (request.body.length()));
    return request;
}
} // namespace

AnthropicProvider::AnthropicProvider (const juce::String& key, const juce::String& modelName, const juce::String& url,
                                      int timeLimit) :
    apiKey (key),
    model (modelName), baseUrl (url), timeLimitMs (timeLimit)
{
}

juce::StringArray AnthropicProvider::buildHeaders (const juce::String& key)
{
    return { "content-type: application/json", "x-api-key: " + key, "anthropic-version: 2023-06-01" };
}

juce::var AnthropicProvider::buildRequestBody (const juce::String& modelName, const juce::String& systemPrompt,
                                               const std::vector<AIMessage>& messages)
{
    // System-role messages are skipped because the system prompt travels in the top-level "system"
    // field.
    juce::Array<juce::var> turns;
    for (auto& message : messages)
    {
        if (message.role == "system")
            continue;
        auto turn = new juce::DynamicObject();
        turn->setProperty ("role", message.role);
        turn->setProperty ("content", message.content);
        turns.add (juce::var (turn));
    }

    auto body = new juce::DynamicObject();
    body->setProperty ("model", modelName);
    // The reply is capped at 4096 tokens; a reply that hits the cap is detected in parseResponse
    // through its stop reason.
    body->setProperty ("max_tokens", 4096);
    body->setProperty ("stream", true);
    body->setProperty ("system", systemPrompt);
    body->setProperty ("messages", turns);
    return juce::var (body);
}

AIResponse AnthropicProvider::parseResponse (const juce::var& reply)
{
    // Anything that is not a JSON object is treated as a failed connection rather than an API
    // error.
    if (!isJsonObject (reply))
        return AIResponse::failure (couldNotConnect, "no_connection");

    const auto error = reply["error"];
    if (isJsonObject (error))
        return AIResponse::failure (userMessageForError (error), "api_error");

    juce::String text;
    bool hasText = false;
    const auto content = reply["content"];
    // Only the first text block is kept; any later text blocks are ignored.
    if (content.isArray())
        for (auto& block : *content.getArray())
            if (!hasText && block["type"].toString() == "text")
            {
                text = block["text"].toString();
                hasText = true;
            }

    // The max_tokens check comes before the text check, so a cut-off reply goes through
    // cutOffReply even when no text block arrived.
    if (reply["stop_reason"].toString() == "max_tokens")
        return withPromptCounts (cutOffReply (text), reply);
    if (hasText)
        return withPromptCounts (AIResponse::reply (text), reply);

    return AIResponse::failure ("Unexpected response from Anthropic.", "api_error");
}

void AnthropicProvider::sendRequest (const juce::String& systemPrompt, const std::vector<AIMessage>& messages,
                                     const RequestOptions& options, AIResponseCallback callback)
{
    // Everything is captured by value, so the worker never reads the provider's members, and a
    // change made after sending does not affect the request already in flight.
    auto work = [key = apiKey, modelName = model, url = baseUrl, limit = timeLimitMs, systemPrompt, messages, options]
    {
        // An empty key fails at once, before any request is built or sent.
        if (key.isEmpty())
            return AIResponse::failure ("Anthropic API key not set. Configure it in Settings.", "api_error");

        const auto body = buildRequestBody (modelName, systemPrompt, messages);
        const auto request = messagesRequest (url + "/v1/messages", key, body, limit, options.cancelled);
        // The key is passed in so that any copy of it inside the response text is redacted before
        // the callback gets it.
        return withSecretsRedacted (runStreamedRequest (request, StreamDialect::anthropic,
                                                        { "Anthropic", couldNotConnect, limit }, options.onProgress,
                                                        &AnthropicProvider::parseResponse),
                                    key);
    };

    runProviderWorker ("AnthropicRequest", std::move (work), std::move (callback),
                       AIResponse::failure (couldNotConnect, "no_connection"));
}
