// Whatever goes wrong between Tembra and a model service, the user learns what it was — no connection, no answer
// in time, a connection closed mid-reply, a reply too large, an HTTP error, a body that is no valid reply — in
// every provider, with a cause the session log can record. Never a crash, never a blanket "could not connect".

#include "ai/AnthropicProvider.h"
#include "ai/GeminiProvider.h"
#include "ai/OllamaProvider.h"
#include "ai/OpenAIProvider.h"
#include "ai/ProviderTestSupport.h"
#include "support/CurlSpy.h"
#include "support/ModelServer.h"
#include "support/ScopedEnvironment.h"
#include "support/UniqueTempFolder.h"

#include <functional>
#include <memory>

namespace
{
struct ProviderUnderTest
{
    const char* name;     // as the messages name it
    const char* chatPath; // where its chat request goes
    const char* couldNotConnect;
    std::function<std::unique_ptr<IAIProvider> (const juce::String& baseUrl, int timeLimitMs)> create;
};

const std::vector<ProviderUnderTest>& providers()
{
    static const std::vector<ProviderUnderTest> all{
        { "the cloud API", "/chat/completions", "Could not connect to cloud API. Check your internet connection.",
          [] (const juce::String& url, int limit)
          { return std::make_unique<OpenAIProvider> ("sk-test", "m", url, limit); } },
        { "Anthropic", "/v1/messages", "Could not connect to Anthropic. Check your internet connection.",
          [] (const juce::String& url, int limit)
          { return std::make_unique<AnthropicProvider> ("sk-ant-test", "m", url, limit); } },
        { "Gemini", "/v1beta/models/m:generateContent", "Could not connect to Gemini. Check your internet connection.",
          [] (const juce::String& url, int limit)
          { return std::make_unique<GeminiProvider> ("AIza-test", "m", url, limit); } },
        { "Ollama", "/api/chat", "Could not connect to Ollama. Make sure it's running on localhost:11434.",
          [] (const juce::String& url, int limit) { return std::make_unique<OllamaProvider> ("m", url, limit); } },
    };
    return all;
}

struct Fault
{
    const char* name;
    ModelServer::Reply reply;
    const char* errorType;
    juce::String message; // "%s" stands for the provider's name
};

const juce::String tooLargeBody = "{\"pad\": \"" + juce::String::repeatedString ("x", 2100 * 1024) + "\"}";

std::vector<Fault> faults()
{
    auto reply = [] (int status, juce::String body, juce::String type = "application/json")
    {
        ModelServer::Reply r;
        r.status = status;
        r.body = std::move (body);
        r.contentType = std::move (type);
        return r;
    };
    auto truncated = reply (200, R"({"message": {"content": "a long reply that never ends"}})");
    truncated.truncateAfter = 12;
    auto closed = reply (200, "{}");
    closed.closeWithoutReply = true;
    // Never answered while the test runs: only the request's own time limit can end the wait in time.
    auto slow = reply (200, "{}");
    slow.holdUntilReleased = true;

    return {
        { "empty body", reply (200, ""), "invalid_reply", "The reply from %s was not valid JSON (it was empty)." },
        { "invalid JSON", reply (200, "{\"choices\": ["), "invalid_reply", "The reply from %s was not valid JSON." },
        { "a JSON array", reply (200, "[1, 2, 3]"), "invalid_reply", "The reply from %s was not valid JSON." },
        { "a proxy's error page", reply (502, "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html"),
          "http_error", "The request to %s failed with HTTP status 502: 502 Bad Gateway" },
        { "a bare 503", reply (503, ""), "http_error", "The request to %s failed with HTTP status 503 and no text." },
        { "closed mid-reply", truncated, "connection_closed",
          "The connection to %s closed before the reply ended. Please try again." },
        { "closed without a reply", closed, "connection_closed",
          "The connection to %s closed before the reply ended. Please try again." },
        { "slower than the time limit", slow, "timeout", "No answer from %s within 1 seconds. Please try again." },
        { "larger than 2 MB", reply (200, tooLargeBody), "too_large",
          "The reply from %s was larger than 2 MB and was stopped. Please try again." },
    };
}
} // namespace

TEST (ProviderTransportFailure, EachFaultIsToldApartInEveryProvider)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    const auto allFaults = faults();
    for (auto& provider : providers())
    {
        auto instance = provider.create (server.getBaseUrl(), shortTimeLimitMs);
        for (auto& fault : allFaults)
        {
            SCOPED_TRACE (juce::String (provider.name) + ", " + fault.name);
            server.setReply ("POST", provider.chatPath, fault.reply);

            const auto response = sendAndWait (*instance);

            EXPECT_FALSE (response.success);
            EXPECT_EQ (response.errorType, juce::String (fault.errorType));
            EXPECT_EQ (response.errorMessage, fault.message.replace ("%s", provider.name));
        }
    }
}

TEST (ProviderTransportFailure, MissingCurlSaysSoAndSendsNothing)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    NoCurlOnPath noCurl;
    for (auto& provider : providers())
    {
        SCOPED_TRACE (provider.name);
        server.reset();
        const auto response = sendAndWait (*provider.create (server.getBaseUrl(), shortTimeLimitMs));
        EXPECT_EQ (response.errorType, "curl_not_started");
        EXPECT_EQ (response.errorMessage, "Could not run the curl program that Tembra uses to reach " +
                                              juce::String (provider.name) + ". Make sure curl is installed.");
        for (auto& request : server.getRequests())
            EXPECT_NE (request.path, juce::String (provider.chatPath)) << "no chat request can leave without curl";
    }
}

TEST (ProviderTransportFailure, AnUnreachableServerIsNoConnection)
{
    const auto nobodyListens = "http://127.0.0.1:" + juce::String (ModelServer::findUnusedPort());
    for (auto& provider : providers())
    {
        if (juce::String (provider.name) == "Ollama")
            continue; // the local provider checks for its server first and says it is not running
        SCOPED_TRACE (provider.name);
        const auto response = sendAndWait (*provider.create (nobodyListens, shortTimeLimitMs));
        EXPECT_EQ (response.errorMessage, juce::String (provider.couldNotConnect));
        EXPECT_EQ (response.errorType, "no_connection");
    }
}

TEST (ProviderTransportFailure, AStoppedRequestEndsItsCurlChildAndRemovesItsFiles)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    const auto temp = createUniqueTempFolder ("tembra-stop");
    ScopedEnvironmentVariable privateTemp ("TMPDIR", temp.getFullPathName());
    auto requestFiles = [&temp] { return temp.findChildFiles (juce::File::findFiles, false).size(); };

    for (auto& provider : providers())
    {
        SCOPED_TRACE (provider.name);
        // A limit far past the stop and a server that never answers: only the stop can end the request in time.
        auto instance = provider.create (server.getBaseUrl(), 600000);
        ModelServer::Reply silent;
        silent.body = "{}";
        silent.holdUntilReleased = true;
        server.setReply ("POST", provider.chatPath, silent);

        RequestOptions options;
        options.cancelled = std::make_shared<std::atomic<bool>> (false);
        auto outcome = std::make_shared<ProviderOutcome>();
        instance->sendRequest ("system", { { "user", "hi" } }, options,
                               [outcome] (AIResponse response)
                               {
                                   ++outcome->calls;
                                   outcome->response = std::move (response);
                               });
        // Stop once the chat request has reached the server.
        ASSERT_TRUE (pumpMessagesUntil (
            [&]
            {
                for (auto& request : server.getRequests())
                    if (request.path.upToFirstOccurrenceOf ("?", false, false)
                            .replace (":streamGenerateContent", ":generateContent") == juce::String (provider.chatPath))
                        return true;
                return false;
            },
            5000));
        options.cancelled->store (true);

        // However busy the machine, the answer comes within the wait's bound, long before anything but the stop
        // could end the request (how promptly curl ends is a tembra-bench line).
        const auto response = waitForResponse (outcome, 60000);
        EXPECT_EQ (response.errorType, "cancelled");
        EXPECT_EQ (requestFiles(), 0) << "the request's files are gone";
    }
}
