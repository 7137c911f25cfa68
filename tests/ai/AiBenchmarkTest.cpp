#include "ai/AiBenchmark.h"
#include "ai/OllamaProvider.h"
#include "ai/OllamaReplySchema.h"
#include "ai/SystemPromptBuilder.h"
#include "engine/DemoSequenceLibrary.h"
#include "support/MessagePump.h"
#include "support/ModelServer.h"

#include <gtest/gtest.h>

namespace
{
const juce::String chatReply (
    R"({"model":"qwen3:7b","message":{"role":"assistant","content":"{\"explanation\":\"x\",\"parameters\":{}}"},"done":true})");

AiBenchmark::Request requestTo (const ModelServer& server, int timeLimitMs = 10000)
{
    return { server.getBaseUrl(), "qwen3:7b", timeLimitMs };
}
} // namespace

TEST (AiBenchmark, MeasuresTheChosenModelWithTheRequestOfARealCreation)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    server.setJsonReply ("POST", "/api/chat", chatReply, 300);

    const auto result = AiBenchmark::measure (requestTo (server));
    EXPECT_EQ (result.kind, AiBenchmarkResult::Completed);
    EXPECT_GE (result.seconds, 0.3);
    EXPECT_LT (result.seconds, 5.0);
    EXPECT_GE (result.firstWordSeconds, 0.3);
    EXPECT_LE (result.firstWordSeconds, result.seconds);

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].method + " " + requests[0].path, "GET /api/tags") << "the probe comes first";
    EXPECT_EQ (requests[1].method + " " + requests[1].path, "POST /api/chat");

    // The same body a creation request for this prompt sends, so the time measured is the time the user waits.
    const auto sent = requests[1].json();
    const auto real = OllamaProvider::buildRequestBody (
        "qwen3:7b", SystemPromptBuilder::buildCreationPrompt ("bass"),
        { { "user", AiBenchmark::defaultPatchStateMessage() }, { "user", AiBenchmark::prompt } },
        DemoSequenceLibrary::getAllIds());
    EXPECT_TRUE (AiBenchmark::defaultPatchStateMessage().contains ("\"filter_cutoff\"")) << "a real patch state";
    EXPECT_EQ (sent["model"].toString(), "qwen3:7b");
    EXPECT_EQ (juce::JSON::toString (sent["format"], true),
               juce::JSON::toString (buildOllamaReplySchema (DemoSequenceLibrary::getAllIds()), true));
    EXPECT_EQ (juce::JSON::toString (sent["options"], true), juce::JSON::toString (real["options"], true));
    EXPECT_EQ (juce::JSON::toString (sent, true), juce::JSON::toString (real, true));
}

TEST (AiBenchmark, NoServerIsReportedAsNotRunningLongBeforeTheRequestLimit)
{
    // A request limit far past any wait: a refused probe must end the measurement, not the limit.
    constexpr double limitMs = 120000.0;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto result = AiBenchmark::measure (
        { "http://127.0.0.1:" + juce::String (ModelServer::findUnusedPort()), "gemma3:4b", (int) limitMs });
    EXPECT_EQ (result.kind, AiBenchmarkResult::NotRunning);
    EXPECT_EQ (result.seconds, 0.0);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, limitMs / 2) << "it waited for its limit";
}

TEST (AiBenchmark, AReplyAfterTheLimitIsTooSlow)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    server.setJsonReply ("POST", "/api/chat", chatReply, 4000);

    const auto result = AiBenchmark::measure (requestTo (server, 2000));
    EXPECT_EQ (result.kind, AiBenchmarkResult::TooSlow);
    EXPECT_GE (result.seconds, 1.9);
    EXPECT_LT (result.seconds, 4.0);
}

TEST (AiBenchmark, AnErrorFromOllamaFailsAndSaysWhy)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    server.setReply ("POST", "/api/chat", { 404, R"({"error":"model \"qwen3:7b\" not found, try pulling it first"})" });

    const auto result = AiBenchmark::measure (requestTo (server));
    EXPECT_EQ (result.kind, AiBenchmarkResult::Failed);
    EXPECT_EQ (result.detail, "model \"qwen3:7b\" not found, try pulling it first");
}

TEST (AiBenchmark, RunDeliversOnceOnTheMessageThread)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    server.setJsonReply ("POST", "/api/chat", chatReply);

    int calls = 0;
    bool onMessageThread = false;
    AiBenchmarkResult received;
    AiBenchmark::run (requestTo (server),
                      [&] (AiBenchmarkResult result)
                      {
                          ++calls;
                          onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                          received = result;
                      });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return calls > 0; }));
    pumpMessagesUntil ([] { return false; }, 50);
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (onMessageThread);
    EXPECT_EQ (received.kind, AiBenchmarkResult::Completed);
}

TEST (AiBenchmark, VerdictTexts)
{
    struct Case
    {
        AiBenchmarkResult result;
        const char* text;
    };
    const Case cases[] = {
        { { AiBenchmarkResult::Completed, 2.44, {} },
          "Benchmark: Local model responded in 2.4s (fast - local works great)" },
        { { AiBenchmarkResult::Completed, 10.0, {} },
          "Benchmark: Local model responded in 10.0s (fast - local works great)" },
        { { AiBenchmarkResult::Completed, 12.3, {} },
          "Benchmark: Local model responded in 12.3s (slow - cloud recommended)" },
        { { AiBenchmarkResult::NotRunning, 0.0, {} },
          "Benchmark: Ollama not detected. Cloud recommended (Groq is free - console.groq.com)." },
        { { AiBenchmarkResult::TooSlow, 120.0, {} },
          "Benchmark: Ollama exceeded 2 minutes -- cloud strongly recommended." },
        { { AiBenchmarkResult::Failed, 1.0, {} },
          "Benchmark: Verification failed. Make sure Ollama is installed and running." },
    };
    for (auto& c : cases)
        EXPECT_EQ (AiBenchmark::verdictText (c.result), c.text);

    EXPECT_EQ (AiBenchmark::recordedVerdictText (false, 0.0), "Benchmark: Not run yet (runs on first launch)");
    EXPECT_EQ (AiBenchmark::recordedVerdictText (true, -1.0),
               AiBenchmark::verdictText ({ AiBenchmarkResult::NotRunning, 0.0, {} }));
}
