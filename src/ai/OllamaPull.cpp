/*
 * Downloads a model through Ollama's POST /api/pull and reports how far it has come. run builds a
 * curl request whose body bytes are split into JSON lines by a StreamEventReader. Each line is
 * parsed and fed to one OllamaPullStream, which keeps byte counts per digest and the latest
 * status, and onProgress sees the running totals after every accepted line. When curl returns,
 * resultOf combines curl's outcome with what the stream saw into a single OllamaPullResult. start
 * runs run on a worker thread, throttles the progress and posts it and the result to the message
 * thread.
 */
#include "ai/OllamaPull.h"

#include "ai/CurlTransport.h"
#include "ai/StreamEventReader.h"
#include "core/DiagnosticLine.h"
#include "core/GuardedJson.h"
#include "core/JsonValue.h"

#include <juce_events/juce_events.h>

namespace
{
// Ollama's own progress shows decimal megabytes; the same figures here let the user compare the two.
juce::String megabytes (juce::int64 bytes)
{
    // Integer division truncates, so 1999999 bytes shows as 1 MB.
    return juce::String (bytes / 1000000) + " MB";
}

juce::int64 byteCount (const juce::var& value)
{
    // A missing or non-numeric value reads as 0, and a negative one is raised to 0.
    return value.isInt() || value.isInt64() || value.isDouble() ? juce::jmax ((juce::int64) 0, (juce::int64) value) : 0;
}

OllamaPullResult resultOf (const CurlResult& exchange, const OllamaPullStream& stream)
{
    using Kind = OllamaPullResult::Kind;
    // Cancellation beats everything, even an error Ollama has already streamed.
    if (exchange.outcome == CurlOutcome::cancelled)
        return { Kind::cancelled, {} };

    // What Ollama said comes first: an error it streamed is the reason even when it then closed the connection.
    auto error = stream.error();
    // The HTTP status is consulted only when the stream carried no error and curl finished.
    // Ollama's JSON "error" string is preferred; otherwise a 404, for example, becomes "Ollama
    // answered with HTTP 404".
    if (error.isEmpty() && exchange.outcome == CurlOutcome::finished && exchange.httpStatus >= 400)
    {
        const auto body = exchange.parsedJson();
        error = body["error"].isString() ? body["error"].toString()
                                         : "Ollama answered with HTTP " + juce::String (exchange.httpStatus);
    }
    // Any error text is kept as the detail; reportsFullDisk only decides between diskFull and
    // failed.
    if (error.isNotEmpty())
        return { OllamaPull::reportsFullDisk (error) ? Kind::diskFull : Kind::failed, error };
    // A streamed "success" with no error wins over whatever curl said about how the connection
    // ended.
    if (stream.succeeded())
        return { Kind::succeeded, {} };

    switch (exchange.outcome)
    {
        case CurlOutcome::notStarted:
            return { Kind::failed, "Tembra couldn't run curl, which it needs to talk to Ollama" };
        case CurlOutcome::noConnection:
            return { Kind::notReached, {} };
        case CurlOutcome::timedOut:
            // Derived from timeLimitMs: 43200000 / 3600000 gives 12.
            return { Kind::failed,
                     "the download took longer than " + juce::String (OllamaPull::timeLimitMs / 3600000) + " hours" };
        case CurlOutcome::tooLarge:
        case CurlOutcome::readerStopped:
            return { Kind::failed, "Ollama's answer could not be read" };
        // These outcomes fall through to connectionLost below. Cancelled was already returned
        // above.
        case CurlOutcome::finished:
        case CurlOutcome::closedEarly:
        case CurlOutcome::cancelled:
            break;
    }
    // The stream stopped without Ollama's "success": the connection went, whatever curl made of it.
    return { Kind::connectionLost, {} };
}
} // namespace

double OllamaPullProgress::fraction() const
{
    // With no total known this returns -1, which progressText reads as a cue to show the stage
    // instead. Otherwise it clamps to 0..1, so 412 of 3338 MB gives about 0.123.
    if (totalBytes <= 0)
        return -1.0;
    return juce::jlimit (0.0, 1.0, (double) completedBytes / (double) totalBytes);
}

bool OllamaPullStream::read (const juce::var& event)
{
    // A false here is returned from run's event callback to the reader.
    if (!isJsonObject (event))
        return false;
    // An error line is kept as text, trimmed and given a fallback when blank. No status or bytes
    // are read from it.
    if (event.hasProperty ("error"))
    {
        errorText = event["error"].toString().trim();
        if (errorText.isEmpty())
            errorText = "Ollama reported an error without saying which";
        return true;
    }

    // Every non-error line replaces the status; a line without "status" leaves it empty.
    current.status = event["status"].toString();
    // success is never cleared once set, whatever lines follow.
    if (current.status == "success")
        success = true;

    // A line without a digest changes only the status.
    const auto digest = event["digest"].toString();
    if (digest.isNotEmpty())
    {
        auto& file = files[digest];
        // Per file, total only grows, and completed only grows but never past total. Take total
        // 100, then completed 40, then a stray 30: completed stays 40. The sums are rebuilt from
        // every file each time, so a file announced later raises totalBytes and can lower the
        // fraction.
        file.total = juce::jmax (file.total, byteCount (event["total"]));
        file.completed = juce::jmin (file.total, juce::jmax (file.completed, byteCount (event["completed"])));
        current.completedBytes = current.totalBytes = 0;
        for (const auto& [name, each] : files)
        {
            current.completedBytes += each.completed;
            current.totalBytes += each.total;
        }
    }
    return true;
}

namespace OllamaPull
{
bool reportsFullDisk (const juce::String& error)
{
    // Case-insensitive substring match against a fixed set of phrasings.
    for (const auto* words : { "no space left", "not enough space", "insufficient space", "insufficient disk",
                               "disk full", "disk is full" })
        if (error.containsIgnoreCase (words))
            return true;
    return false;
}

juce::String progressText (const OllamaPullProgress& progress)
{
    const auto fraction = progress.fraction();
    // Before any size is known, show Ollama's stage, or "Starting..." until the first status
    // arrives.
    if (fraction < 0.0)
        return progress.status.isNotEmpty() ? progress.status : juce::String ("Starting...");
    // The percent is truncated, not rounded, so 0.129 shows 12%.
    return megabytes (progress.completedBytes) + " of " + megabytes (progress.totalBytes) + " (" +
           juce::String ((int) (fraction * 100.0)) + "%)";
}

OllamaPullResult run (const juce::String& baseUrl, const juce::String& model,
                      std::shared_ptr<const std::atomic<bool>> cancelled,
                      const std::function<void (const OllamaPullProgress&)>& onProgress)
{
    auto body = std::make_unique<juce::DynamicObject>();
    body->setProperty ("model", model);
    body->setProperty ("stream", true);

    CurlRequest request;
    request.url = baseUrl.trimCharactersAtEnd ("/") + "/api/pull";
    request.headers.add ("Content-Type: application/json");
    // The var takes ownership of the object released from the unique_ptr.
    request.body = juce::JSON::toString (juce::var (body.release()), true);
    request.timeLimitMs = timeLimitMs;
    request.requestFileStem = "tembra_pull";
    request.maxReplyBytes = maxStreamBytes;
    request.cancelled = std::move (cancelled);

    StreamEventReader reader (StreamFraming::jsonLines);
    OllamaPullStream stream;
    // Whatever parseGuardedJson produced goes to stream.read, which accepts only objects. Progress
    // is reported only for accepted lines.
    const auto readEvent = [&] (const StreamEvent& event)
    {
        juce::var parsed;
        parseGuardedJson (event.data, JsonSources::providerBody, parsed);
        if (!stream.read (parsed))
            return false;
        if (onProgress)
            onProgress (stream.progress());
        return true;
    };
    // reader, readEvent and stream are captured by reference; runCurl uses them while this
    // function waits for it.
    request.onBody = [&] (const char* data, size_t size) { return reader.feed (data, size, readEvent); };

    const auto exchange = runCurl (request);
    // Only a normally finished exchange lets the reader deliver what it still holds.
    if (exchange.outcome == CurlOutcome::finished)
        reader.finish (readEvent);

    const auto result = resultOf (exchange, stream);
    // The kind is logged as its enum number, for example 2 for diskFull.
    writeDiagnosticLine ("Model download ended: model=" + model + " outcome=" + curlOutcomeName (exchange.outcome) +
                         " kind=" + juce::String ((int) result.kind) +
                         " bytes=" + juce::String (stream.progress().completedBytes));
    return result;
}

void start (const juce::String& baseUrl, const juce::String& model, std::shared_ptr<const std::atomic<bool>> cancelled,
            std::function<void (OllamaPullProgress)> onProgress, std::function<void (OllamaPullResult)> done)
{
    juce::Thread::launch (
        [baseUrl, model, cancelled = std::move (cancelled), onProgress = std::move (onProgress),
         done = std::move (done)]() mutable
        {
            juce::Thread::setCurrentThreadName ("OllamaPull");
            // The bar needs a few updates a second, not one per line Ollama sends.
            double lastShown = 0.0;
            const auto showProgress = [&] (const OllamaPullProgress& progress)
            {
                const auto now = juce::Time::getMillisecondCounterHiRes();
                if (now - lastShown < 100.0 || !onProgress)
                    return;
                lastShown = now;
                // The posted call holds its own copy of progress, because the stream keeps
                // updating it on this thread.
                juce::MessageManager::callAsync ([onProgress, progress] { onProgress (progress); });
            };
            const auto result = run (baseUrl, model, cancelled, showProgress);
            // done is posted after every progress call this thread posted, so the message queue
            // delivers it after them.
            juce::MessageManager::callAsync ([result, done = std::move (done)] { done (result); });
        });
}
} // namespace OllamaPull
