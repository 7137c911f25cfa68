#pragma once

#include "ai/AIProvider.h"

// Any cloud service that speaks the OpenAI chat-completions protocol (Groq, OpenAI, OpenRouter or a custom
// endpoint). The presets differ only in base URL, model and key.
class OpenAIProvider : public IAIProvider
{
public:
    static constexpr int defaultTimeLimitMs = 30000;

    OpenAIProvider (const juce::String& apiKey, const juce::String& model, const juce::String& baseUrl,
                    int timeLimitMs = defaultTimeLimitMs);

    using IAIProvider::sendRequest;
    void sendRequest (const juce::String& systemPrompt, const std::vector<AIMessage>& messages,
                      const RequestOptions& options, AIResponseCallback callback) override;
    juce::String getName() const override { return displayName; }
    bool isAvailable() const override { return apiKey.isNotEmpty(); }

    void setApiKey (const juce::String& key) { apiKey = key; }
    void setModel (const juce::String& name) { model = name; }
    void setBaseUrl (const juce::String& url) { baseUrl = url; }
    const juce::String& getBaseUrl() const noexcept { return baseUrl; }

    // JSON mode ("response_format") only for the kinds that want a JSON object; the service refuses it for a
    // request whose messages never mention JSON, and a plain-text reply must not be forced into an object.
    static juce::var buildRequestBody (const juce::String& model, const juce::String& systemPrompt,
                                       const std::vector<AIMessage>& messages, ReplyKind replyKind = ReplyKind::patch);

    // Turns what the service answered (void when nothing usable came back) into the caller's response.
    static AIResponse parseResponse (const juce::var& reply);

private:
    juce::String apiKey;
    juce::String model;
    juce::String baseUrl;
    juce::String displayName{ "Cloud API" };
    int timeLimitMs;
};
