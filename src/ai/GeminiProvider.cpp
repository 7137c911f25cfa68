/*
 * Talks to the Gemini streaming generateContent endpoint through curl. Chat turns become Gemini
 * "contents" with "user" and "model" roles, and the system prompt goes into "systemInstruction".
 * The key travels in a request header. sendRequest captures its settings by value in a job that
 * runProviderWorker runs and whose AIResponse reaches the callback. That job builds the body and
 * request, streams the SSE reply through runStreamedRequest, and turns the final JSON into a reply
 * or a failure with parseResponse.
 */
#include "ai/GeminiProvider.h"

#include "ai/CurlTransport.h"
#include "ai/ProviderWorker.h"
#include "ai/ServiceReply.h"
#include "ai/StreamedReply.h"
#include "core/DiagnosticLine.h"
#include "core/JsonValue.h"

namespace
{
const juce::String couldNotConnect ("Could not connect to Gemini. Check your internet connection.");
// Google accepts the key in this header; in the URL it would end up in proxy and server logs.
const juce::String keyHeader ("x-goog-api-key: ");

// Produces the one-element parts array, [{ "text": text }], used both for a turn and for the
// system instruction.
juce::var textParts (const juce::String& text)
{
    auto part = new juce::DynamicObject();
    part->setProperty ("text", text);
    return juce::Array<juce::var>{ juce::var (part) };
}

// A missing message reads "Unknown error"; the key check comes before the quota check, and any
// other error passes its message through unchanged.
juce::String userMessageForError (const juce::var& error)
{
    const auto message = error.hasProperty ("message") ? error["message"].toString() : juce::String ("Unknown error");
    const auto status = error.hasProperty ("status") ? error["status"].toString() : juce::String();

    if (status == "INVALID_ARGUMENT" && message.containsIgnoreCase ("api key"))
        return "Invalid Gemini API key (" + message + "). Check your key in Settings.";
    if (status == "RESOURCE_EXHAUSTED" || message.containsIgnoreCase ("quota") || message.containsIgnoreCase ("rate"))
        return "Gemini rate/quota limit reached. Please wait and try again. (" + message + ")";
    return message;
}

CurlRequest generateContentRequest (const juce::String& url, const juce::String& key, const juce::var& body,
                                    int timeLimitMs, const CancelFlag& cancelled)
{
    CurlRequest request;
    request.url = url;
    request.headers.add ("Content-Type: application/json");
    request.headers.add (keyHeader + key);
    // Serialised on one line with up to 15 decimal places; the diagnostic line logs only the URL
    // and the body length, never the key or the body.
    request.body = juce::JSON::toString (body, true, 15);
    request.timeLimitMs = timeLimitMs;
    request.requestFileStem = "tembra_gemini_request";
    request.cancelled = cancelled;

    writeDiagnosticLine ("Gemini POST " + url + " body_len=" + juce::String (request.body.length()));
    return request;
}
} // namespace

GeminiProvider::GeminiProvider (const juce::String& key, const juce::String& modelName, const juce::String& url,
                                int timeLimit) :
    apiKey (key),
    model (modelName), baseUrl (url), timeLimitMs (timeLimit)
{
}

// With model "M" and base "U" this gives "U/v1beta/models/M:streamGenerateContent?alt=sse".
juce::String GeminiProvider::buildUrl (const juce::String& modelName, const juce::String& url)
{
    // The streaming twin of generateContent; "alt=sse" asks for server-sent events instead of one JSON array.
    return url + "/v1beta/models/" + modelName + ":streamGenerateContent?alt=sse";
}

juce::var GeminiProvider::buildRequestBody (const juce::String& systemPrompt, const std::vector<AIMessage>& messages,
                                            ReplyKind replyKind)
{
    juce::Array<juce::var> contents;
    for (auto& message : messages)
    {
        // Turns with role "system" are left out of the contents, and the system prompt travels
        // separately.
        if (message.role == "system")
            continue;
        auto turn = new juce::DynamicObject();
        // Every role other than "assistant" is sent as "user".
        turn->setProperty ("role", message.role == "assistant" ? "model" : "user");
        turn->setProperty ("parts", textParts (message.content));
        contents.add (juce::var (turn));
    }

    auto systemInstruction = new juce::DynamicObject();
    systemInstruction->setProperty ("parts", textParts (systemPrompt));

    auto generationConfig = new juce::DynamicObject();
    generationConfig->setProperty ("maxOutputTokens", 4096);
    generationConfig->setProperty ("temperature", 0.3);
    // Every reply kind except plainText asks Gemini for a JSON body.
    if (replyKind != ReplyKind::plainText)
        generationConfig->setProperty ("responseMimeType", "application/json");

    auto body = new juce::DynamicObject();
    body->setProperty ("contents", contents);
    body->setProperty ("systemInstruction", juce::var (systemInstruction));
    body->setProperty ("generationConfig", juce::var (generationConfig));
    return juce::var (body);
}

// Only the first candidate and its first part are read; a non-object body is treated as a failed
// connection, and an "error" object as an API error.
AIResponse GeminiProvider::parseResponse (const juce::var& reply)
{
    if (!isJsonObject (reply))
        return AIResponse::failure (couldNotConnect, "no_connection");

    const auto error = reply["error"];
    if (isJsonObject (error))
        return AIResponse::failure (userMessageForError (error), "api_error");

    const auto candidates = reply["candidates"];
    if (candidates.isArray() && candidates.size() > 0)
    {
        const auto parts = candidates[0]["content"]["parts"];
        // A reply cut off at the token limit goes to cutOffReply with whatever text arrived, or an
        // empty string when no part came.
        if (candidates[0]["finishReason"].toString() == "MAX_TOKENS")
            return cutOffReply (parts.isArray() && parts.size() > 0 ? parts[0]["text"].toString() : juce::String());
        if (parts.isArray() && parts.size() > 0)
            return AIResponse::reply (parts[0]["text"].toString());
    }

    return AIResponse::failure ("Unexpected response from Gemini.", "api_error");
}

void GeminiProvider::sendRequest (const juce::String& systemPrompt, const std::vector<AIMessage>& messages,
                                  const RequestOptions& options, AIResponseCallback callback)
{
    // The settings are captured by value, so the job needs nothing from the provider while it
    // runs.
    auto work = [key = apiKey, modelName = model, url = baseUrl, limit = timeLimitMs, systemPrompt, messages, options]
    {
        // With no key, the job fails before any request file is written or curl is started.
        if (key.isEmpty())
            return AIResponse::failure ("Gemini API key not set. Configure it in Settings.", "api_error");

        const auto body = buildRequestBody (systemPrompt, messages, options.replyKind);
        const auto request = generateContentRequest (buildUrl (modelName, url), key, body, limit, options.cancelled);
        return withSecretsRedacted (runStreamedRequest (request, StreamDialect::gemini,
                                                        { "Gemini", couldNotConnect, limit }, options.onProgress,
                                                        &GeminiProvider::parseResponse),
                                    key);
    };

    runProviderWorker ("GeminiRequest", std::move (work), std::move (callback),
                       AIResponse::failure (couldNotConnect, "no_connection"));
}
