// What every provider must guarantee about the way a request leaves the program: the key never appears on
// curl's command line or in the log, the request files are private, unique and removed, and every request is
// answered on the message thread even if its provider is gone by then.

#include "ai/AnthropicProvider.h"
#include "ai/GeminiProvider.h"
#include "ai/OllamaProvider.h"
#include "ai/OpenAIProvider.h"
#include "ai/ProviderTestSupport.h"
#include "support/CurlSpy.h"
#include "support/ModelServer.h"
#include "support/StderrCapture.h"

#include <functional>
#include <memory>

namespace
{
const juce::String secretKey ("sk-SECRET-0123456789");

struct ProviderKind
{
    const char* name;
    const char* method;
    const char* path;
    const char* successReply;
    const char* requestFileStem;
    std::function<std::unique_ptr<IAIProvider> (const juce::String& baseUrl)> create;
    bool usesKey = true;
};

const std::vector<ProviderKind>& providerKinds()
{
    static const std::vector<ProviderKind> kinds{
        { "OpenAI-compatible", "POST", "/chat/completions", R"({"choices":[{"message":{"content":"ok"}}]})",
          "tembra_request_",
          [] (const juce::String& url) { return std::make_unique<OpenAIProvider> (secretKey, "m", url); } },
        { "Anthropic", "POST", "/v1/messages", R"({"content":[{"type":"text","text":"ok"}]})",
          "tembra_anthropic_request_",
          [] (const juce::String& url) { return std::make_unique<AnthropicProvider> (secretKey, "m", url); } },
        { "Gemini", "POST", "/v1beta/models/m:generateContent",
          R"({"candidates":[{"content":{"parts":[{"text":"ok"}]}}]})", "tembra_gemini_request_",
          [] (const juce::String& url) { return std::make_unique<GeminiProvider> (secretKey, "m", url); } },
        { "Ollama", "POST", "/api/chat", R"({"message":{"content":"ok"}})", "tembra_request_",
          [] (const juce::String& url) { return std::make_unique<OllamaProvider> ("m", url); }, false },
    };
    return kinds;
}

bool receivedSecret (const ModelServer::Request& request)
{
    if (request.path.contains (secretKey))
        return true;
    for (auto& header : request.headers)
        if (header.second.contains (secretKey))
            return true;
    return false;
}
} // namespace

TEST (ProviderTransport, TheKeyTravelsOnlyOnTheWireNeverOnTheCommandLineOrInTheLog)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());

    for (auto& kind : providerKinds())
    {
        SCOPED_TRACE (kind.name);
        server.reset();
        server.setJsonReply (kind.method, kind.path, kind.successReply);
        CurlSpy spy;
        StderrCapture log;
        auto provider = kind.create (server.getBaseUrl());

        const auto response = sendAndWait (*provider);
        ASSERT_TRUE (response.success) << response.errorMessage;

        const auto calls = spy.getCalls();
        ASSERT_EQ (calls.size(), 1u);
        const auto& call = calls[0];
        EXPECT_FALSE (call.arguments.joinIntoString (" ").contains (secretKey));
        EXPECT_FALSE (call.arguments.joinIntoString (" ").contains ("127.0.0.1")) << "the URL belongs in the config";
        EXPECT_FALSE (log.text().contains (secretKey));

        const auto requests = server.getRequests();
        ASSERT_FALSE (requests.empty());
        EXPECT_EQ (receivedSecret (requests.back()), kind.usesKey);
        EXPECT_FALSE (requests.back().path.contains (secretKey)) << "a key in a URL ends up in logs and proxies";
        if (kind.usesKey)
        {
            EXPECT_TRUE (call.configText.contains (secretKey));
        }
    }
}

TEST (ProviderTransport, RequestFilesArePrivateAndRemovedAfterTheRequest)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());

    for (auto& kind : providerKinds())
    {
        SCOPED_TRACE (kind.name);
        server.setJsonReply (kind.method, kind.path, kind.successReply);
        CurlSpy spy;
        auto provider = kind.create (server.getBaseUrl());

        sendAndWait (*provider);

        const auto calls = spy.getCalls();
        ASSERT_EQ (calls.size(), 1u);
        const auto bodyPath = calls[0].argumentAfter ("-d").fromFirstOccurrenceOf ("@", false, false);
        const auto configPath = calls[0].argumentAfter ("-K");
        EXPECT_TRUE (juce::File (bodyPath).getFileName().startsWith (kind.requestFileStem)) << bodyPath;
        EXPECT_EQ (calls[0].filesWithModes, juce::StringArray (juce::String ("600 ") + bodyPath, "600 " + configPath));
        EXPECT_FALSE (juce::File (bodyPath).exists());
        EXPECT_FALSE (juce::File (configPath).exists());
    }
}

TEST (ProviderTransport, TwoRequestsInFlightKeepTheirOwnBodies)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());

    for (auto& kind : providerKinds())
    {
        SCOPED_TRACE (kind.name);
        server.reset();
        server.setJsonReply (kind.method, kind.path, kind.successReply, 400);
        CurlSpy spy;
        auto provider = kind.create (server.getBaseUrl());

        auto first = startRequest (*provider, "S", { { "user", "first request" } });
        auto second = startRequest (*provider, "S", { { "user", "second request" } });
        EXPECT_TRUE (waitForResponse (first).success);
        EXPECT_TRUE (waitForResponse (second).success);

        const auto calls = spy.getCalls();
        ASSERT_EQ (calls.size(), 2u);
        EXPECT_NE (calls[0].argumentAfter ("-d"), calls[1].argumentAfter ("-d"));

        juce::StringArray bodies;
        for (auto& request : server.getRequests())
            if (request.method == kind.method)
                bodies.add (request.body);
        ASSERT_EQ (bodies.size(), 2);
        EXPECT_NE (bodies[0].contains ("first request"), bodies[1].contains ("first request"));
        EXPECT_NE (bodies[0].contains ("second request"), bodies[1].contains ("second request"));
    }
}

TEST (ProviderTransport, ARequestOutlivesItsProvider)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());

    for (auto& kind : providerKinds())
    {
        SCOPED_TRACE (kind.name);
        server.setJsonReply (kind.method, kind.path, kind.successReply, 300);
        auto provider = kind.create (server.getBaseUrl());

        auto outcome = startRequest (*provider, "S", { { "user", "hi" } });
        provider.reset();

        const auto response = waitForResponse (outcome);
        EXPECT_TRUE (response.success);
        EXPECT_EQ (response.content, "ok");
    }
}
