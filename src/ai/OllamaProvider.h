#pragma once

#include "ai/AIProvider.h"

// A model served by Ollama on this computer. Before each request it checks that the server answers, and it
// sends a JSON schema of the reply so that small local models still answer with the object the assistant reads.
class OllamaProvider : public IAIProvider
{
public:
    static constexpr const char* defaultBaseUrl = "http://127.0.0.1:11434";
    static constexpr int defaultTimeLimitMs = 300000; // local generation can be slow
    static constexpr int probeTimeoutMs = 3000;

    using DemoIdSource = std::function<juce::StringArray()>;

    explicit OllamaProvider (const juce::String& model, const juce::String& baseUrl = defaultBaseUrl,
                             int timeLimitMs = defaultTimeLimitMs);

    using IAIProvider::sendRequest;
    void sendRequest (const juce::String& systemPrompt, const std::vector<AIMessage>& messages,
                      const RequestOptions& options, AIResponseCallback callback) override;
    juce::String getName() const override { return "Local (Ollama)"; }
    bool isAvailable() const override { return isOllamaRunning (baseUrl); }

    // True when something answers a GET of the server's tags path within the probe time-out; neither the status
    // nor the body is examined.
    static bool isOllamaRunning (const juce::String& baseUrl = defaultBaseUrl);

    void setModel (const juce::String& name) { model = name; }
    void setBaseUrl (const juce::String& url) { baseUrl = url; }
    const juce::String& getBaseUrl() const noexcept { return baseUrl; }

    // Where the "demo_sequence" choices of the reply schema come from (the demo library unless replaced); read
    // afresh for every request.
    void setDemoIdSource (DemoIdSource source) { demoIdSource = std::move (source); }

    // "format" carries the schema of the reply kind; a plain-text request has none.
    static juce::var buildRequestBody (const juce::String& model, const juce::String& systemPrompt,
                                       const std::vector<AIMessage>& messages, const juce::StringArray& demoIds,
                                       ReplyKind replyKind = ReplyKind::patch);
    // `model` names the model in the "not installed" message.
    static AIResponse parseResponse (const juce::var& reply, const juce::String& model = {});

private:
    juce::String model;
    juce::String baseUrl;
    int timeLimitMs;
    DemoIdSource demoIdSource;
};
