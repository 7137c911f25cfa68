/*
 * Measures how long one realistic creation request takes on a local Ollama server, and turns the
 * result into advice and settings-dialog text. measure() first probes the server, then posts the
 * body a fresh instrument's first creation sends. It streams the reply through a StreamEventReader
 * into a StreamedText, so both the wait for the first words and the wait for the whole reply are
 * recorded. run() does this on a worker and hands the result to the message thread. adviceFor and
 * verdictText read only the result's kind and times, while recordedVerdictText reads the seconds
 * kept in settings, where a negative value means no completed run.
 */
#include "ai/AiBenchmark.h"

#include "ai/ApiKeyValidator.h"
#include "ai/CurlTransport.h"
#include "ai/OllamaProvider.h"
#include "ai/StreamEventReader.h"
#include "ai/StreamedReply.h"
#include "ai/SystemPromptBuilder.h"
#include "core/DiagnosticLine.h"
#include "core/JsonValue.h"
#include "engine/DemoSequenceLibrary.h"
#include "engine/InertAudioProcessor.h"
#include "engine/TembraAudioProcessor.h"

#include <juce_events/juce_events.h>

namespace
{
// A run that ends this close to the limit was cut off by it rather than failing on its own.
bool endedAtTheLimit (double seconds, int timeLimitMs)
{
    // With the default 120000 ms limit the threshold is 114000 ms, so a run ending at 114.0 s
    // counts as cut off and one ending at 113.9 s does not.
    return seconds * 1000.0 >= timeLimitMs * 0.95;
}

juce::String oneDecimal (double seconds)
{
    return juce::String (seconds, 1);
}

// What a local model has to run on, in the words a user can compare with a model's requirements.
juce::String cpuDescription()
{
    // An empty CPU model name falls back to the word "CPU", so one core with no model reads "CPU,
    // 1 core".
    const auto cores = juce::SystemStats::getNumPhysicalCpus();
    const auto model = juce::SystemStats::getCpuModel().trim();
    return (model.isNotEmpty() ? model + ", " : juce::String ("CPU, ")) + juce::String (cores) +
           (cores == 1 ? " core" : " cores");
}

// A minimal host for the parameter tree, so the benchmark can describe the default patch the way a real first
// creation does, without building the synthesizer.
class ParameterTreeHost final : public InertAudioProcessor
{
public:
    // The tree has no undo manager and is built from the synthesizer's own layout, so every
    // parameter holds its default value.
    ParameterTreeHost() :
        InertAudioProcessor ("ParameterTreeHost"),
        tree (*this, nullptr, "Parameters", TembraAudioProcessor::createParameterLayout())
    {
    }

    juce::AudioProcessorValueTreeState tree;
};
} // namespace

namespace AiBenchmark
{
juce::String defaultPatchStateMessage()
{
    // A fresh host is built on each call, so the message always describes the defaults and never
    // the state of a running instance.
    const ParameterTreeHost host;
    return SystemPromptBuilder::buildPatchStateMessage (host.tree);
}

juce::var buildRequestBody (const juce::String& model)
{
    // The request carries two user turns, the default patch state and then the fixed prompt, plus
    // every demo sequence id, as a first creation does.
    return OllamaProvider::buildRequestBody (model, SystemPromptBuilder::buildCreationPrompt ("bass"),
                                             { { "user", defaultPatchStateMessage() }, { "user", prompt } },
                                             DemoSequenceLibrary::getAllIds());
}

AiBenchmarkResult measure (const Request& request)
{
    // The clock starts before the availability probe, so the reported seconds include the probe's
    // wait as well as the request.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto elapsed = [start] { return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0; };

    AiBenchmarkResult result;
    // The result keeps its defaults here: kind NotRunning and both times zero.
    if (!OllamaProvider::isOllamaRunning (request.baseUrl))
    {
        writeDiagnosticLine ("Benchmark completed: kind=0 seconds=0");
        return result;
    }

    CurlRequest post;
    post.url = request.baseUrl + "/api/chat";
    post.headers.add ("Content-Type: application/json");
    // The body is written on one line, with up to 15 decimal places.
    post.body = juce::JSON::toString (buildRequestBody (request.model), true, 15);
    post.timeLimitMs = request.timeLimitMs;
    post.requestFileStem = "tembra_benchmark";

    // Streamed, so the wait for the first words is measured as well as the wait for the whole reply.
    StreamEventReader reader (StreamFraming::jsonLines);
    StreamedText reply;
    const auto readEvent = [&reply] (const StreamEvent& event)
    { return readStreamEvent (StreamDialect::ollama, event, reply); };
    // The return value tells runCurl whether to go on; it turns false only once the reader reports
    // an event that is too large.
    post.onBody = [&] (const char* data, size_t size)
    {
        reader.feed (data, size, readEvent);
        // Only the first chunk after which at least one piece was parsed sets the time; later
        // chunks leave it alone.
        if (reply.pieces > 0 && result.firstWordSeconds <= 0.0)
            result.firstWordSeconds = elapsed();
        return reader.fault() != StreamEventReader::Fault::tooLarge;
    };
    const auto outcome = runCurl (post);
    // The reader's remaining buffered input is flushed only for a finished transfer; a cut-off or
    // failed one keeps just the events already read.
    if (outcome.outcome == CurlOutcome::finished)
        reader.finish (readEvent);

    // A request that never started reports 0 seconds, as the result's field promises.
    result.seconds = outcome.started ? elapsed() : 0.0;
    const auto wholeBody = outcome.parsedJson();
    // All five checks must hold; for example, a status-200 stream that ends with an error event or
    // with blank text is not a completed run.
    const auto completed = outcome.outcome == CurlOutcome::finished && outcome.httpStatus < 400 && reply.ended &&
                           !isJsonObject (reply.errorEvent) && reply.text.trim().isNotEmpty();
    // For example, with a 120 s limit, a started run that ends at 118 s without a usable reply is
    // TooSlow, and one that fails at 5 s is Failed.
    if (completed)
        result.kind = AiBenchmarkResult::Completed;
    else if (outcome.started && endedAtTheLimit (result.seconds, request.timeLimitMs))
        result.kind = AiBenchmarkResult::TooSlow;
    else
        result.kind = AiBenchmarkResult::Failed;

    if (result.kind == AiBenchmarkResult::Failed)
    {
        // The stream's error event takes precedence; otherwise the whole body parsed as JSON is
        // used, which covers an error sent as a single object. A non-string error leaves the
        // detail empty.
        const auto error = isJsonObject (reply.errorEvent) ? reply.errorEvent["error"] : wholeBody["error"];
        result.detail = error.isString() ? error.toString() : juce::String();
    }

    writeDiagnosticLine ("Benchmark completed: kind=" + juce::String ((int) result.kind) +
                         " seconds=" + juce::String (result.seconds) +
                         " first_word=" + juce::String (result.firstWordSeconds) + " model=" + request.model);
    return result;
}

void run (const Request& request, std::function<void (AiBenchmarkResult)> done)
{
    // The request is copied into the thread and the result is posted back through callAsync, so
    // `done` runs on the message thread and not on the worker.
    juce::Thread::launch (
        [request, done = std::move (done)]() mutable
        {
            juce::Thread::setCurrentThreadName ("AiBenchmark");
            const auto result = measure (request);
            juce::MessageManager::callAsync ([result, done = std::move (done)] { done (result); });
        });
}

BenchmarkAdvice adviceFor (const AiBenchmarkResult& result)
{
    // The boundary is inclusive: 10.0 s keeps local and 10.1 s considers cloud. TooSlow, Failed
    // and NotRunning always lead to considerCloud.
    return result.kind == AiBenchmarkResult::Completed && result.seconds <= pleasantReplySeconds
               ? BenchmarkAdvice::keepLocal
               : BenchmarkAdvice::considerCloud;
}

juce::String verdictText (const AiBenchmarkResult& result)
{
    switch (result.kind)
    {
        case AiBenchmarkResult::NotRunning:
            // Passing -1 selects the recorded text's "Ollama not detected" line.
            return recordedVerdictText (true, -1.0);
        case AiBenchmarkResult::Completed:
        {
            // When no first-word time was recorded, the whole-reply time is shown in its place.
            juce::String text ("Benchmark: on this computer (" + cpuDescription() + ") the first words came after " +
                               oneDecimal (result.firstWordSeconds > 0.0 ? result.firstWordSeconds : result.seconds) +
                               " s and a whole new sound after " + oneDecimal (result.seconds) + " s.\n");
            if (adviceFor (result) == BenchmarkAdvice::keepLocal)
                return text + "Fast enough: the local model works well here.";
            return text + "Each new sound will take about that long, because the model runs on the CPU. A cloud "
                          "provider answers in a few seconds; your choice stays as it is unless you switch.";
        }
        case AiBenchmarkResult::TooSlow:
            return "Benchmark: on this computer (" + cpuDescription() +
                   ") the local model gave no whole reply within 2 minutes. A cloud provider is recommended; your "
                   "choice stays as it is unless you switch.";
        case AiBenchmarkResult::Failed:
            break;
    }
    // Failed lands here, and the server's detail text is not part of this message.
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
    // Any negative recorded time reads as no server detected. The slow branch uses a strict `>`,
    // so exactly 10.0 s still reads as fast, matching adviceFor.
    if (seconds < 0.0)
        return juce::String ("Benchmark: Ollama not detected. Cloud recommended (Groq is free - ") +
               ApiKeyValidator::groqConsoleHost + ").";
    return "Benchmark: Local model responded in " + oneDecimal (seconds) + "s" +
           (seconds > pleasantReplySeconds ? " (slow - cloud recommended)" : " (fast - local works great)");
}
} // namespace AiBenchmark
