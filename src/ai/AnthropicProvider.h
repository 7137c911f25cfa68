#pragma once

#include "ai/AIProvider.h"

// Claude models through the Anthropic Messages API. The key travels in the "x-api-key" header.
class AnthropicProvider : public IAIProvider
{
public:
    static constexpr const char* defaultBaseUrl = "https://api.anthropic.com";
    static constexpr int defaultTimeLimitMs = 30000;

    AnthropicProvider (const juce::String& apiKey, const juce::String& model,
                       const juce::String& baseUrl = defaultBaseUrl, int timeLimitMs = defaultTimeLimitMs);

    using IAIProvider::sendRequest;
    // The Messages API has no JSON mode: every reply kind is asked for by the system prompt alone.
    void sendRequest (const juce::String& systemPrompt, const std::vector<AIMessage>& messages,
                      const RequestOptions& options, AIResponseCallback callback) override;
    juce::String getName() const override { return "Anthropic (Claude)"; }
    bool isAvailable() const override { return apiKey.isNotEmpty(); }

    // "system" turns (such as the conversation summary) are left out: the API takes one system text only.
    static juce::var buildRequestBody (const juce::String& model, const juce::String& systemPrompt,
                                       const std::vector<AIMessage>& messages);
    static juce::StringArray buildHeaders (const juce::String& apiKey);
    static AIResponse parseResponse (const juce::var& reply);

private:
    juce::String apiKey;
    juce::String model;
    juce::String baseUrl;
    int timeLimitMs;
};
