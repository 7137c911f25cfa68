#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

// How far a model download through Ollama has come, summed over the files Ollama has announced so far.
struct OllamaPullProgress
{
    juce::String status; // Ollama's word for the stage: "pulling manifest", "verifying sha256 digest", ...
    juce::int64 completedBytes = 0;
    juce::int64 totalBytes = 0; // 0 until the size of the first file is known

    // Between 0 and 1; negative while no size is known yet.
    double fraction() const;
};

struct OllamaPullResult
{
    enum class Kind
    {
        succeeded,
        failed,   // Ollama refused or gave up (an unknown model, a registry it cannot reach), or curl could not run
        diskFull, // Ollama ran out of room for the model
        connectionLost, // the connection to Ollama broke, or the stream ended before Ollama said it was done
        notReached,     // no Ollama answered at the address
        cancelled       // the user stopped it
    };

    Kind kind = Kind::failed;
    juce::String detail; // Ollama's own error text, or what went wrong on the way
};

// Follows Ollama's streamed pull answer: one JSON object per line, each with a "status", the files with their
// "digest", "total" and "completed" bytes, a last {"status":"success"}, or an {"error":"..."} that ends it.
class OllamaPullStream
{
public:
    // Takes one line's object. False for anything that is not a JSON object.
    bool read (const juce::var& event);

    const OllamaPullProgress& progress() const noexcept { return current; }
    bool succeeded() const noexcept { return success; }
    const juce::String& error() const noexcept { return errorText; }

private:
    struct FileProgress
    {
        juce::int64 completed = 0, total = 0;
    };

    std::map<juce::String, FileProgress> files; // by digest
    OllamaPullProgress current;
    bool success = false;
    juce::String errorText;
};

// Downloads a model through the Ollama server's own POST /api/pull, so the model lands where Ollama keeps its
// models and nothing but Ollama writes there.
namespace OllamaPull
{
// A model of a few GB on a slow line takes hours; a stalled download is the user's to cancel.
inline constexpr int timeLimitMs = 12 * 60 * 60 * 1000;
// Ollama reports progress several times a second: room for many hours of it.
inline constexpr size_t maxStreamBytes = 64 * 1024 * 1024;

// Whether an error text from Ollama says the disk is full.
bool reportsFullDisk (const juce::String& error);

// The bar's text: "412 MB of 3338 MB (12%)"; Ollama's stage while no size is known yet.
juce::String progressText (const OllamaPullProgress&);

// Blocks the calling thread until the download ends, is cancelled (within a few tens of milliseconds of
// `cancelled` turning true) or the time limit passes. `onProgress` runs on the calling thread for every progress
// line. Never throws.
OllamaPullResult run (const juce::String& baseUrl, const juce::String& model,
                      std::shared_ptr<const std::atomic<bool>> cancelled,
                      const std::function<void (const OllamaPullProgress&)>& onProgress);

// Runs the download on a worker thread named "OllamaPull". `onProgress` (a few times a second at most) and then
// `done` (exactly once) are called on the message thread.
void start (const juce::String& baseUrl, const juce::String& model, std::shared_ptr<const std::atomic<bool>> cancelled,
            std::function<void (OllamaPullProgress)> onProgress, std::function<void (OllamaPullResult)> done);
} // namespace OllamaPull
