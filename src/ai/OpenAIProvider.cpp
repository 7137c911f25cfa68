/*
 * Sends the assistant's conversation to an OpenAI-style /chat/completions endpoint, authorized by
 * a bearer key. sendRequest copies the key, model, address and time limit into a job for
 * runProviderWorker. The job refuses an empty key, builds the body with buildRequestBody, streams
 * the request, and lets parseResponse turn the final JSON into an AIResponse, with the key handed
 * over for redaction.
 */
#include "ai/OpenAIProvider.h"

#include "ai/HttpPostJson.h"
#include "ai/ProviderWorker.h"
#include "ai/ServiceReply.h"
#include "ai/StreamedReply.h"
#include "core/JsonValue.h"

namespace
{
const juce::String couldNotConnect ("Could not connect to cloud API. Check your internet connection.");

juce::var makeObject()
{
    return juce::var (new juce::DynamicObject());
}

juce::var chatMessage (const juce::String& role, const juce::String& content)
{
    auto message = makeObject();
    message.getDynamicObject()->setProperty ("role", role);
    message.getDynamicObject()->setProperty ("content", content);
    return message;
}

// The type code is checked first, but a message that merely mentions "api key" or "rate limit"
// maps the same way. Any other message passes through unchanged, so {"message":"Model overloaded"}
// stays as it is.
juce::String userMessageForError (const juce::var& error)
{
    const auto message = error.hasProperty ("message") ? error["message"].toString() : juce::String ("Unknown error");
    const auto type = error.hasProperty ("type") ? error["type"].toString() : juce::String();

    if (type == "invalid_api_key" || message.containsIgnoreCase ("api key"))
        return "Invalid API key. Check your key in Settings.";
    if (type == "rate_limit_exceeded" || message.containsIgnoreCase ("rate limit"))
        return "Rate limit exceeded. Please wait a moment and try again.";
    return message;
}
} // namespace

OpenAIProvider::OpenAIProvider (const juce::String& key, const juce::String& modelName, const juce::String& url,
                                int timeLimit) :
    apiKey (key),
    model (modelName), baseUrl (url), timeLimitMs (timeLimit)
{
}

// No schema is sent. Every reply kind except plainText only asks for a JSON object through
// response_format.
juce::var OpenAIProvider::buildRequestBody (const juce::String& modelName, const juce::String& systemPrompt,
                                            const std::vector<AIMessage>& messages, ReplyKind replyKind)
{
    auto responseFormat = makeObject();
    responseFormat.getDynamicObject()->setProperty ("type", "json_object");

    juce::Array<juce::var> chat;
    chat.add (chatMessage ("system", systemPrompt));
    for (auto& message : messages)
        chat.add (chatMessage (message.role, message.content));

    auto body = makeObject();
    auto* object = body.getDynamicObject();
    object->setProperty ("model", modelName);
    // The same temperature and token cap as the Ollama body; no context size is set.
    object->setProperty ("temperature", 0.3);
    object->setProperty ("max_tokens", 1024);
    object->setProperty ("stream", true);
    if (replyKind != ReplyKind::plainText)
        object->setProperty ("response_format", responseFormat);
    object->setProperty ("messages", chat);
    return body;
}

AIResponse OpenAIProvider::parseResponse (const juce::var& reply)
{
    if (!isJsonObject (reply))
        return AIResponse::failure (couldNotConnect, "no_connection");

    // The error object is checked before choices, so a reply carrying both is a failure.
    const auto error = reply["error"];
    if (isJsonObject (error))
        return AIResponse::failure (userMessageForError (error), "api_error");

    const auto choices = reply["choices"];
    // Only the first choice is read; a missing or empty choices array falls through to the
    // unexpected-response failure. A finish_reason of "length" means the token cap cut the text.
    if (choices.isArray() && choices.size() > 0)
    {
        const auto content = choices[0]["message"]["content"].toString();
        if (choices[0]["finish_reason"].toString() == "length")
            return withPromptCounts (cutOffReply (content), reply);
        return withPromptCounts (AIResponse::reply (content), reply);
    }

    return AIResponse::failure ("Unexpected response from cloud API.", "api_error");
}

void OpenAIProvider::sendRequest (const juce::String& systemPrompt, const std::vector<AIMessage>& messages,
                                  const RequestOptions& options, AIResponseCallback callback)
{
    auto work = [key = apiKey, modelName = model, url = baseUrl, limit = timeLimitMs, systemPrompt, messages, options]
    {
        // An empty key is refused before any network use.
        if (key.isEmpty())
            return AIResponse::failure ("Cloud API key not set. Configure it in Settings.", "api_error");

        const auto body = buildRequestBody (modelName, systemPrompt, messages, options.replyKind);
        const auto request =
            jsonPostRequest (url + "/chat/completions", body, "Bearer " + key, limit, options.cancelled);
        return withSecretsRedacted (runStreamedRequest (request, StreamDialect::openAI,
                                                        { "the cloud API", couldNotConnect, limit }, options.onProgress,
                                                        &OpenAIProvider::parseResponse),
                                    key);
    };

    runProviderWorker ("OpenAIRequest", std::move (work), std::move (callback),
                       AIResponse::failure (couldNotConnect, "no_connection"));
}
