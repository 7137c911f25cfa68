#include "ai/AiBenchmark.h"

#include "ai/ApiKeyValidator.h"
#include "ai/CurlTransport.h"
#include "ai/OllamaProvider.h"
#include "ai/SystemPromptBuilder.h"
#include "core/DiagnosticLine.h"
#include "core/JsonValue.h"
#include "engine/DemoSequenceLibrary.h"

#include <juce_events/juce_events.h>

namespace
{
// A run that ends this close to the limit was cut off by it rather than failing on its own.
bool endedAtTheLimit (double seconds, int timeLimitMs)
{
    return seconds * 1000.0 >= timeLimitMs * 0.95;
}

juce::String oneDecimal (double seconds)
{
    return juce::String (seconds, 1);
}
} // namespace

namespace AiBenchmark
{
juce::var buildRequestBody (const juce::String& model)
{
    return OllamaProvider::buildRequestBody (model, SystemPromptBuilder::buildCreationPrompt ("bass"),
                                             { { "user", prompt } }, DemoSequenceLibrary::getAllIds());
}

AiBenchmarkResult measure (const Request& request)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto elapsed = [start] { return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0; };

    AiBenchmarkResult result;
    if (!OllamaProvider::isOllamaRunning (request.baseUrl))
    {
        writeDiagnosticLine ("Benchmark completed: kind=0 seconds=0");
        return result;
    }

    CurlRequest post;
    post.url = request.baseUrl + "/api/chat";
    post.headers.add ("Content-Type: application/json");
    post.body = juce::JSON::toString (buildRequestBody (request.model), true, 15);
    post.timeLimitMs = request.timeLimitMs;
    post.requestFileStem = "tembra_benchmark";
    const auto reply = runCurl (post);

    result.seconds = reply.started ? elapsed() : 0.0;
    const auto json = reply.parsedJson();
    if (isJsonObject (json) && isJsonObject (json["message"]))
        result.kind = AiBenchmarkResult::Completed;
    else if (reply.started && endedAtTheLimit (result.seconds, request.timeLimitMs))
        result.kind = AiBenchmarkResult::TooSlow;
    else
        result.kind = AiBenchmarkResult::Failed;

    if (result.kind == AiBenchmarkResult::Failed && isJsonObject (json))
        result.detail = json["error"].isString() ? json["error"].toString() : juce::String();

    writeDiagnosticLine ("Benchmark completed: kind=" + juce::String ((int) result.kind) +
                         " seconds=" + juce::String (result.seconds) + " model=" + request.model);
    return result;
}

void run (const Request& request, std::function<void (AiBenchmarkResult)> done)
{
    juce::Thread::launch (
        [request, done = std::move (done)]() mutable
        {
            juce::Thread::setCurrentThreadName ("AiBenchmark");
            const auto result = measure (request);
            juce::MessageManager::callAsync ([result, done = std::move (done)] { done (result); });
        });
}

juce::String verdictText (const AiBenchmarkResult& result)
{
    switch (result.kind)
    {
        case AiBenchmarkResult::NotRunning:
            return recordedVerdictText (true, -1.0);
        case AiBenchmarkResult::Completed:
            return recordedVerdictText (true, result.seconds);
        case AiBenchmarkResult::TooSlow:
            return "Benchmark: Ollama exceeded 2 minutes -- cloud strongly recommended.";
        case AiBenchmarkResult::Failed:
            break;
    }
    return "Benchmark: Verification failed. Make sure Ollama is installed and running.";
}

juce::String notRunYetText()
{
    return "Benchmark: Not run yet (runs on first launch)";
}

juce::String runningText()
{
    return "Benchmark: Running... (this may take up to 2 minutes)";
}

juce::String recordedVerdictText (bool benchmarkRun, double seconds)
{
    if (!benchmarkRun)
        return notRunYetText();
    if (seconds < 0.0)
        return juce::String ("Benchmark: Ollama not detected. Cloud recommended (Groq is free - ") +
               ApiKeyValidator::groqConsoleHost + ").";
    return "Benchmark: Local model responded in " + oneDecimal (seconds) + "s" +
           (seconds > 10.0 ? " (slow - cloud recommended)" : " (fast - local works great)");
}
} // namespace AiBenchmark
