/*
 * Drives AiBenchmark against a local ModelServer that answers with set replies after set delays,
 * and checks each result kind: Completed, NotRunning, TooSlow and Failed. It also checks the
 * timings measured and that the chat body sent matches what a real creation request builds.
 * measure blocks and returns its result, while run delivers the result through a callback, so that
 * test pumps messages until the callback fires. The last test checks the verdict text and advice
 * drawn from each result, and the text rebuilt from a recorded run.
 */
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
// A complete, non-streamed chat reply whose content is itself a JSON string with an explanation
// and empty parameters; the tests that send it expect Completed.
const juce::String chatReply (
    R"({"model":"qwen3:7b","message":{"role":"assistant","content":"{\"explanation\":\"x\",\"parameters\":{}}"},"done":true})");

// The request is base URL, model and time limit in milliseconds; the 10 s default stays far above
// any reply delay set here, so only the too-slow test reaches its limit.
AiBenchmark::Request requestTo (const ModelServer& server, int timeLimitMs = 10000)
{
    return { server.getBaseUrl(), "qwen3:7b", timeLimitMs };
}
} // namespace

TEST (AiBenchmark, MeasuresTheChosenModelWithTheRequestOfARealCreation)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    // The reply is held back 300 ms and arrives whole, so both the first-word time and the total
    // are at least 0.3 s, and the first words can never come after the total.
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
    // Rebuilt from the bass creation prompt, the default patch state and the benchmark prompt as
    // two user messages, and every demo sequence id.
    const auto real = OllamaProvider::buildRequestBody (
        "qwen3:7b", SystemPromptBuilder::buildCreationPrompt ("bass"),
        { { "user", AiBenchmark::defaultPatchStateMessage() }, { "user", AiBenchmark::prompt } },
        DemoSequenceLibrary::getAllIds());
    EXPECT_TRUE (AiBenchmark::defaultPatchStateMessage().contains ("\"filter_cutoff\"")) << "a real patch state";
    // Model, format schema and options are compared on their own before the whole body, so a
    // mismatch shows which part differs.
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
    // The port comes from findUnusedPort, so the probe finds nothing listening there.
    const auto result = AiBenchmark::measure (
        { "http://127.0.0.1:" + juce::String (ModelServer::findUnusedPort()), "gemma3:4b", (int) limitMs });
    EXPECT_EQ (result.kind, AiBenchmarkResult::NotRunning);
    EXPECT_EQ (result.seconds, 0.0);
    // Fails only if the measurement took half the limit, 60 s, or more.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, limitMs / 2) << "it waited for its limit";
}

TEST (AiBenchmark, AReplyAfterTheLimitIsTooSlow)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    // The reply waits 4 s against a 2 s limit; a measured time near 2 s and under 4 s shows the
    // measurement stops at its limit instead of waiting for the reply.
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
    // A 404 whose JSON body has an error field: the detail must be that message alone, without the
    // wrapping JSON.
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
    // run returns before any result exists; the callback counts its calls, notes which thread it
    // ran on and keeps the result.
    AiBenchmark::run (requestTo (server),
                      [&] (AiBenchmarkResult result)
                      {
                          ++calls;
                          onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                          received = result;
                      });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return calls > 0; }));
    // The predicate never holds, so this pumps for the full 50 ms, giving a second delivery, if
    // any, the chance to raise the count.
    pumpMessagesUntil ([] { return false; }, 50);
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (onMessageThread);
    EXPECT_EQ (received.kind, AiBenchmarkResult::Completed);
}

TEST (AiBenchmark, VerdictTexts)
{
    // The verdict names this computer's CPU, the wait for the first words and for the whole reply, and what to do.
    const auto onThisComputer = "Benchmark: on this computer (" + juce::SystemStats::getCpuModel().trim();
    const auto switchUpToYou =
        "A cloud provider answers in a few seconds; your choice stays as it is unless you switch.";
    struct Case
    {
        AiBenchmarkResult result;
        juce::StringArray parts; // in this order
    };
    // Times are shown to one decimal, so 2.44 and 0.81 read 2.4 and 0.8. A whole reply in 10.0 s
    // still counts as fast enough, 38.5 s draws the CPU advice, and 120 s is written as 2 minutes.
    const Case cases[] = {
        { { AiBenchmarkResult::Completed, 2.44, 0.81, {} },
          { onThisComputer, "the first words came after 0.8 s and a whole new sound after 2.4 s.",
            "Fast enough: the local model works well here." } },
        { { AiBenchmarkResult::Completed, 10.0, 3.0, {} },
          { "after 3.0 s", "after 10.0 s", "Fast enough: the local model works well here." } },
        { { AiBenchmarkResult::Completed, 38.5, 20.6, {} },
          { onThisComputer, "the first words came after 20.6 s and a whole new sound after 38.5 s.",
            "because the model runs on the CPU", switchUpToYou } },
        { { AiBenchmarkResult::NotRunning, 0.0, 0.0, {} },
          { "Benchmark: Ollama not detected. Cloud recommended (Groq is free - console.groq.com)." } },
        { { AiBenchmarkResult::TooSlow, 120.0, 0.0, {} },
          { onThisComputer, "no whole reply within 2 minutes", "your choice stays as it is unless you switch." } },
        { { AiBenchmarkResult::Failed, 1.0, 0.0, {} },
          { "Benchmark: Verification failed. Make sure Ollama is installed and running." } },
    };
    for (auto& c : cases)
    {
        const auto text = AiBenchmark::verdictText (c.result);
        int from = 0;
        for (auto& part : c.parts)
        {
            // Each part is searched from where the previous one was found, so the parts must
            // appear in order; a missing part leaves from unchanged, so the later parts are still
            // checked.
            const auto at = text.indexOf (from, part);
            EXPECT_GE (at, 0) << "\"" << part << "\" in order in: " << text;
            from = juce::jmax (from, at);
        }
    }
    // The advice limit is inclusive: 10.0 s keeps local, while 10.5 s, a failure and no server
    // each suggest the cloud.
    EXPECT_EQ (AiBenchmark::adviceFor ({ AiBenchmarkResult::Completed, 10.0, 3.0, {} }), BenchmarkAdvice::keepLocal);
    for (const auto& unpleasant : { AiBenchmarkResult{ AiBenchmarkResult::Completed, 10.5, 3.0, {} },
                                    AiBenchmarkResult{ AiBenchmarkResult::Failed, 1.0, 0.0, {} },
                                    AiBenchmarkResult{ AiBenchmarkResult::NotRunning, 0.0, 0.0, {} } })
        EXPECT_EQ (AiBenchmark::adviceFor (unpleasant), BenchmarkAdvice::considerCloud);

    EXPECT_EQ (AiBenchmark::recordedVerdictText (false, 0.0), "Benchmark: Not run yet (runs on first launch)");
    // A recorded run with a time of -1.0 gets exactly the NotRunning verdict text.
    EXPECT_EQ (AiBenchmark::recordedVerdictText (true, -1.0),
               AiBenchmark::verdictText ({ AiBenchmarkResult::NotRunning, 0.0, 0.0, {} }));
}
