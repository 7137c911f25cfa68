#pragma once

#include <juce_core/juce_core.h>

#include <functional>

struct AiBenchmarkResult
{
    enum Kind
    {
        NotRunning = 0, // no Ollama server answered
        Completed = 1,  // the model produced a reply object
        TooSlow = 2,    // no usable reply before the time limit
        Failed = 3      // no usable reply, well within the limit (an error object, curl missing)
    };

    Kind kind = NotRunning;
    double seconds = 0.0;          // wall time of the whole run; 0 when nothing could be sent
    double firstWordSeconds = 0.0; // until the reply's first words arrived; 0 when none did
    juce::String detail;           // the server's error text for a failed run, when it gave one
};

// What the benchmark advises; it never changes the user's choice itself.
enum class BenchmarkAdvice
{
    keepLocal,    // fast enough to work with
    considerCloud // slow, failed or no server: the cloud is offered, the user decides
};

// Finds out whether an Ollama server answers and how long one realistic creation request takes with the model the
// user chose, so the recommendation matches the wait the user will actually have.
namespace AiBenchmark
{
inline constexpr int defaultTimeLimitMs = 120000;
inline constexpr int probeTimeoutMs = 3000;
inline constexpr const char* prompt = "Make a warm analog bass with slow attack";

struct Request
{
    juce::String baseUrl{ "http://127.0.0.1:11434" };
    juce::String model{ "gemma3:4b" };
    int timeLimitMs = defaultTimeLimitMs;
};

// Up to this long for a whole reply, working with the local model is pleasant.
inline constexpr double pleasantReplySeconds = 10.0;

// The body the first creation of a fresh instrument carries for `prompt`: the creation system prompt, the state of
// the default patch, the reply schema and the same generation options, streamed as the assistant streams.
juce::var buildRequestBody (const juce::String& model);
// The patch state message of the default patch, as a fresh instrument's first creation sends it.
juce::String defaultPatchStateMessage();

// Blocks the calling thread for at most the probe time plus the time limit.
AiBenchmarkResult measure (const Request& request);

// Measures on a worker thread named "AiBenchmark" and calls `done` exactly once, on the message thread.
void run (const Request& request, std::function<void (AiBenchmarkResult)> done);

// The benchmark's verdict in the settings dialog: how long the first words and the whole reply took on this
// computer, and what that means for the user.
juce::String verdictText (const AiBenchmarkResult& result);
BenchmarkAdvice adviceFor (const AiBenchmarkResult& result);
juce::String notRunYetText();
juce::String runningText();
// The line for a benchmark recorded in the settings (a negative time: it did not complete).
juce::String recordedVerdictText (bool benchmarkRun, double seconds);
} // namespace AiBenchmark
