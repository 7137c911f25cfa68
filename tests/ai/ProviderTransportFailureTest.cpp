// Whatever goes wrong between Tembra and a model service — nothing usable in the reply, no server, no curl — the
// user gets the provider's "could not connect" sentence with the "timeout" category, never a crash.

#include "ai/AnthropicProvider.h"
#include "ai/GeminiProvider.h"
#include "ai/OllamaProvider.h"
#include "ai/OpenAIProvider.h"
#include "ai/ProviderTestSupport.h"
#include "support/CurlSpy.h"
#include "support/ModelServer.h"

#include <functional>
#include <memory>

namespace
{
struct ProviderUnderTest
{
    const char* name;
    const char* chatPath;
    const char* couldNotConnect;
    std::function<std::unique_ptr<IAIProvider> (const juce::String& baseUrl)> create;
};

const std::vector<ProviderUnderTest>& providers()
{
    static const std::vector<ProviderUnderTest> all{
        { "OpenAI-compatible", "/chat/completions", "Could not connect to cloud API. Check your internet connection.",
          [] (const juce::String& url)
          { return std::make_unique<OpenAIProvider> ("sk-test", "m", url, shortTimeLimitMs); } },
        { "Anthropic", "/v1/messages", "Could not connect to Anthropic. Check your internet connection.",
          [] (const juce::String& url)
          { return std::make_unique<AnthropicProvider> ("sk-ant-test", "m", url, shortTimeLimitMs); } },
        { "Gemini", "/v1beta/models/m:generateContent", "Could not connect to Gemini. Check your internet connection.",
          [] (const juce::String& url)
          { return std::make_unique<GeminiProvider> ("AIza-test", "m", url, shortTimeLimitMs); } },
        { "Ollama", "/api/chat", "Could not connect to Ollama. Make sure it's running on localhost:11434.",
          [] (const juce::String& url) { return std::make_unique<OllamaProvider> ("m", url, shortTimeLimitMs); } },
    };
    return all;
}

void expectLostConnection (const AIResponse& response, const ProviderUnderTest& provider)
{
    EXPECT_FALSE (response.success);
    EXPECT_EQ (response.errorMessage, juce::String (provider.couldNotConnect));
    EXPECT_EQ (response.errorType, "timeout");
}
} // namespace

TEST (ProviderLostConnection, NothingUsableBackIsReportedAsALostConnection)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    for (auto& provider : providers())
    {
        auto instance = provider.create (server.getBaseUrl());
        for (auto& unusable : unusableReplies())
        {
            SCOPED_TRACE (juce::String (provider.name) + ", " + unusable.name);
            server.setReply ("POST", provider.chatPath, { 200, unusable.body, unusable.contentType, unusable.delayMs });
            const auto started = juce::Time::getMillisecondCounter();
            expectLostConnection (sendAndWait (*instance), provider);
            EXPECT_LT (juce::Time::getMillisecondCounter() - started, (juce::uint32) delayPastTimeLimitMs)
                << "the request gives up at its time limit";
        }
    }
}

TEST (ProviderLostConnection, MissingCurlIsALostConnectionNotACrash)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    NoCurlOnPath noCurl;
    for (auto& provider : providers())
    {
        SCOPED_TRACE (provider.name);
        server.reset();
        auto instance = provider.create (server.getBaseUrl());
        expectLostConnection (sendAndWait (*instance), provider);
        for (auto& request : server.getRequests())
            EXPECT_NE (request.path, juce::String (provider.chatPath)) << "no chat request can leave without curl";
    }
}

TEST (ProviderLostConnection, UnreachableCloudServerIsALostConnection)
{
    const auto nobodyListens = "http://127.0.0.1:" + juce::String (ModelServer::findUnusedPort());
    for (auto& provider : providers())
    {
        if (juce::String (provider.name) == "Ollama")
            continue; // the local provider checks for its server first and says it is not running
        SCOPED_TRACE (provider.name);
        expectLostConnection (sendAndWait (*provider.create (nobodyListens)), provider);
    }
}
