/*
 * Uploads gzip-compressed files to the configured diagnostics endpoint, either on the calling
 * thread or on one worker thread per upload. On the asynchronous path, requestFor copies the
 * endpoint and token, startUpload's thread runs performUpload, and the outcome is posted to the
 * message thread for the result listener and the completion. Of the upload calls, only
 * uploadSession passes the rate gate; the blocking upload also sets lastUploadStartMs.
 */
#include "diagnostics/BugReportUploader.h"

#include "core/DiagnosticLine.h"
#include "diagnostics/DiagnosticsEndpoint.h"
#include "diagnostics/DiagnosticsHttp.h"

#include <juce_events/juce_events.h>

// Jobs keep this alive instead of the uploader, so a result arriving after destruction reads an
// emptied listener rather than a destroyed object.
struct BugReportUploader::ListenerLink
{
    ResultListener listener; // message thread only
};

namespace
{
constexpr int gzipLevel = 6;

juce::int64 systemClockMs()
{
    return juce::Time::currentTimeMillis();
}

void reportOutcome (const DiagnosticsHttpResult& result)
{
    writeDiagnosticLine ("BugReportUploader: upload " + juce::String (result.succeeded() ? "OK" : "FAILED") + " (" +
                         result.error() + ")");
}

// The outcome of one upload task: what the log line and the completion need.
struct Outcome
{
    bool succeeded = false;
    juce::String error;
};

// Runs on the worker thread with only the copies taken in requestFor, so a later setTarget does
// not change an upload already under way.
Outcome performUpload (const juce::File& file, const juce::String& label, const juce::String& endpoint,
                       const juce::String& authToken, int connectTimeoutMs)
{
    const auto body = BugReportUploader::gzipFile (file);
    // An empty or unreadable file ends here without contacting the service.
    if (body.isEmpty())
    {
        writeDiagnosticLine ("BugReportUploader: upload FAILED (empty session file)");
        return { false, "empty session file" };
    }

    const auto result =
        postToDiagnostics (endpoint, BugReportUploader::buildUploadHeaders (authToken, label), body, connectTimeoutMs);
    reportOutcome (result);
    return { result.succeeded(), result.error() };
}
} // namespace

BugReportUploader::BugReportUploader (bool shouldUpload, Clock clockToUse) :
    enabled (shouldUpload), clock (clockToUse ? std::move (clockToUse) : Clock (systemClockMs)),
    listenerLink (std::make_shared<ListenerLink>())
{
}

BugReportUploader::~BugReportUploader()
{
    // Any job still pending then finds an empty listener at delivery and skips it.
    listenerLink->listener = nullptr;
}

void BugReportUploader::setTarget (const juce::String& newEndpoint, const juce::String& newAuthToken)
{
    endpoint = newEndpoint.trim();
    authToken = newAuthToken.trim();
    // Only a rejected non-empty endpoint is logged; an empty one disables uploads quietly through
    // canUpload.
    if (endpoint.isNotEmpty() && !DiagnosticsEndpoint::isAllowed (endpoint))
        writeDiagnosticLine ("BugReportUploader: the diagnostics endpoint must be an https:// address without a user "
                             "name or password; uploads are off");
}

void BugReportUploader::setResultListener (ResultListener listener)
{
    listenerLink->listener = std::move (listener);
}

bool BugReportUploader::canUpload() const
{
    return enabled && DiagnosticsEndpoint::isAllowed (endpoint);
}

bool BugReportUploader::shouldUpload()
{
    if (!canUpload())
        return false;

    const auto now = clock();
    const auto last = lastUploadStartMs.load();
    // Zero means no upload yet, so the first call passes. With last at 100000, a call at 150000 is
    // refused (50000 is below 60000) and one at 160000 passes.
    if (last != 0 && now - last < minimumSpacingMs)
        return false;
    // Stored before the upload starts, so an upload that later fails still holds the gate for a
    // minute.
    lastUploadStartMs = now;
    return true;
}

bool BugReportUploader::uploadSession (const juce::File& logFile, Completion onDone)
{
    // The file check comes first, so a missing file never reaches shouldUpload and uses no slot.
    if (logFile.existsAsFile() && shouldUpload())
    {
        startUpload (requestFor (logFile, logFile.getFileNameWithoutExtension()), std::move (onDone));
        return true;
    }

    // Posted rather than called, so onDone never runs before this returns, whether the upload was
    // refused or accepted.
    if (onDone)
        juce::MessageManager::callAsync ([onDone = std::move (onDone)] { onDone (false); });
    return false;
}

bool BugReportUploader::uploadFile (const juce::File& file, const juce::String& label, Completion onDone)
{
    // Skips the rate gate and leaves lastUploadStartMs untouched.
    if (!canUpload() || !file.existsAsFile())
        return false;
    startUpload (requestFor (file, label), std::move (onDone));
    return true;
}

bool BugReportUploader::uploadSessionBlocking (const juce::File& logFile, int connectTimeoutMs)
{
    if (!canUpload() || !logFile.existsAsFile())
        return false;

    const auto body = gzipFile (logFile);
    if (body.isEmpty())
        return false;

    const auto result = postToDiagnostics (
        endpoint, buildUploadHeaders (authToken, logFile.getFileNameWithoutExtension()), body, connectTimeoutMs);
    reportOutcome (result);
    if (listenerLink->listener)
        listenerLink->listener (result.succeeded(), endpoint, result.error());
    // Set after the post ends, so the next session upload waits a minute from its end, whatever
    // the outcome.
    lastUploadStartMs = clock();
    return result.succeeded();
}

BugReportUploader::Request BugReportUploader::requestFor (const juce::File& file, const juce::String& label) const
{
    return { file, label, endpoint, authToken };
}

void BugReportUploader::startUpload (Request request, Completion onDone)
{
    struct Job
    {
        Request request;
        Completion onDone;
        std::shared_ptr<ListenerLink> link;
    };
    auto job = std::make_shared<Job> (Job{ std::move (request), std::move (onDone), listenerLink });

    // Posts the outcome to the message thread; the captured pointer keeps the job alive until that
    // call has run.
    const auto deliver = [] (std::shared_ptr<Job> finished, Outcome outcome)
    {
        juce::MessageManager::callAsync (
            [finished, outcome]
            {
                if (const auto& listener = finished->link->listener)
                    listener (outcome.succeeded, finished->request.endpoint, outcome.error);
                if (finished->onDone)
                    finished->onDone (outcome.succeeded);
            });
    };

    const bool launched = juce::Thread::launch (
        [job, deliver]
        {
            juce::Thread::setCurrentThreadName ("BugReportUpload");
            const auto& task = job->request;
            deliver (job, performUpload (task.file, task.label, task.endpoint, task.authToken, uploadConnectTimeoutMs));
        });

    // When no thread starts, the failure is still posted, so callers see the same asynchronous
    // completion.
    if (!launched)
        deliver (job, { false, "could not start the upload thread" });
}

juce::MemoryBlock BugReportUploader::gzipFile (const juce::File& file)
{
    juce::MemoryBlock raw;
    if (!file.loadFileAsData (raw) || raw.isEmpty())
        return {};

    juce::MemoryBlock compressed;
    {
        juce::MemoryOutputStream destination (compressed, false);
        juce::GZIPCompressorOutputStream gzip (destination, gzipLevel,
                                               juce::GZIPCompressorOutputStream::windowBitsGZIP);
        gzip.write (raw.getData(), raw.getSize());
        gzip.flush();
    }
    return compressed;
}

juce::int64 BugReportUploader::gzippedSize (const juce::File& file)
{
    return (juce::int64) gzipFile (file).getSize();
}

juce::String BugReportUploader::buildUploadHeaders (const juce::String& authToken, const juce::String& sessionLabel)
{
    // A line break inside a value would start a header of its own.
    const auto singleLine = [] (const juce::String& value)
    {
        juce::String cleaned;
        for (auto character : value)
            if (character >= 0x20 && character != 0x7f)
                cleaned += character;
        return cleaned;
    };

    juce::String headers;
    headers << "Content-Type: application/x-jsonl-gz\r\n"
            << "Content-Encoding: gzip\r\n"
            << "X-Tembra-Auth: " << singleLine (authToken) << "\r\n";
    // Checked after cleaning, so a label made only of control characters sends no session header.
    if (const auto label = singleLine (sessionLabel); label.isNotEmpty())
        headers << "X-Tembra-Session: " << label << "\r\n";
    return headers;
}
