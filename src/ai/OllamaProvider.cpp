#include "ai/OllamaProvider.h"

#include "ai/HttpPostJson.h"
#include "ai/OllamaReplySchema.h"
#include "ai/ProviderWorker.h"
#include "core/JsonValue.h"
#include "engine/DemoSequenceLibrary.h"

namespace
{
const juce::String couldNotConnect ("Could not connect to Ollama. Make sure it's running on localhost:11434.");

juce::var chatMessage (const juce::String& role, const juce::String& content)
{
    auto message = new juce::DynamicObject();
    message->setProperty ("role", role);
    message->setProperty ("content", content);
    return juce::var (message);
}
} // namespace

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
                                            const std::vector<AIMessage>& messages, const juce::StringArray& demoIds)
{
    juce::Array<juce::var> chat;
    chat.add (chatMessage ("system", systemPrompt));
    for (auto& message : messages)
        chat.add (chatMessage (message.role, message.content));

    auto options = new juce::DynamicObject();
    options->setProperty ("temperature", 0.3);
    options->setProperty ("num_predict", 1024);
    options->setProperty ("num_ctx", 8192);

    auto body = new juce::DynamicObject();
    body->setProperty ("model", modelName);
    body->setProperty ("stream", false);
    body->setProperty ("format", buildOllamaReplySchema (demoIds));
    body->setProperty ("messages", chat);
    body->setProperty ("options", juce::var (options));
    return juce::var (body);
}

AIResponse OllamaProvider::parseResponse (const juce::var& reply)
{
    if (!isJsonObject (reply))
        return AIResponse::failure (couldNotConnect, "timeout");

    const auto message = reply["message"];
    if (isJsonObject (message))
        return AIResponse::reply (message["content"].toString());

    const auto error = reply["error"];
    if (isJsonObject (error))
        return AIResponse::failure (
            error.hasProperty ("message") ? error["message"].toString() : juce::String ("Unknown error"), "api_error");
    if (error.isString())
        return AIResponse::failure (error.toString(), "api_error");
    return AIResponse::failure ("Unexpected response from Ollama.", "api_error");
}

void OllamaProvider::sendRequest (const juce::String& systemPrompt, const std::vector<AIMessage>& messages,
                                  AIResponseCallback callback)
{
    auto work = [modelName = model, url = baseUrl, limit = timeLimitMs,
                 demoIds = demoIdSource ? demoIdSource() : juce::StringArray(), systemPrompt, messages]
    {
        if (!isOllamaRunning (url))
            return AIResponse::failure ("Ollama is not running. Please start Ollama and try again.", "api_error");

        const auto body = buildRequestBody (modelName, systemPrompt, messages, demoIds);
        return parseResponse (httpPostJson (url + "/api/chat", body, {}, limit));
    };

    runProviderWorker ("OllamaRequest", std::move (work), std::move (callback),
                       AIResponse::failure (couldNotConnect, "timeout"));
}
