#pragma once

#include "ai/AIProvider.h"

// Google's Gemini models through the generateContent method. The key travels in a header (through curl's private
// config file), never in the URL, so the URL can be logged as it is.
class GeminiProvider : public IAIProvider
{
public:
    static constexpr const char* defaultBaseUrl = "https://generativelanguage.googleapis.com";
    static constexpr int defaultTimeLimitMs = 30000;

    GeminiProvider (const juce::String& apiKey, const juce::String& model, const juce::String& baseUrl = defaultBaseUrl,
                    int timeLimitMs = defaultTimeLimitMs);

    using IAIProvider::sendRequest;
    void sendRequest (const juce::String& systemPrompt, const std::vector<AIMessage>& messages,
                      const RequestOptions& options, AIResponseCallback callback) override;
    juce::String getName() const override { return "Google Gemini"; }
    bool isAvailable() const override { return apiKey.isNotEmpty(); }

    static juce::String buildUrl (const juce::String& model, const juce::String& baseUrl = defaultBaseUrl);
    // "system" turns (such as the conversation summary) are left out; "assistant" turns become "model" turns.
    // JSON output ("responseMimeType") only for the kinds that want a JSON object.
    static juce::var buildRequestBody (const juce::String& systemPrompt, const std::vector<AIMessage>& messages,
                                       ReplyKind replyKind = ReplyKind::patch);
    static AIResponse parseResponse (const juce::var& reply);

private:
    juce::String apiKey;
    juce::String model;
    juce::String baseUrl;
    int timeLimitMs;
};
