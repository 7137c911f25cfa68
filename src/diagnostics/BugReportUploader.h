#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

// Sends session logs to the developers' diagnostics service: gzip-compressed, one POST per file, with the access
// token in a header. Triggered by the logger's checkpoint timer, by bug reports, by the end of the session
// (blocking) and by the one-time upload of older logs. Every attempt that reaches the network is reported to the
// result listener (the session log records it as an "upload_result" line); failures are never shown to the user.
//
// Nothing leaves the machine unless the user shares sessions (setEnabled) and an endpoint is configured that
// DiagnosticsEndpoint allows. There is no built-in endpoint or token.
//
// Message thread, except where noted; each asynchronous upload runs on its own worker thread and reports back
// through calls posted to the message thread.
class BugReportUploader
{
public:
    using Clock = std::function<juce::int64()>; // milliseconds since the epoch
    using Completion = std::function<void (bool succeeded)>;
    using ResultListener =
        std::function<void (bool succeeded, const juce::String& endpoint, const juce::String& error)>;

    static constexpr juce::int64 minimumSpacingMs = 60000;
    static constexpr int uploadConnectTimeoutMs = 30000;

    // `clock` defaults to the system clock; tests pass their own so the rate gate needs no waiting.
    explicit BugReportUploader (bool enabled, Clock clock = {});
    ~BugReportUploader();

    void setEnabled (bool shouldUpload) noexcept { enabled = shouldUpload; }
    // Where uploads go and the token they carry. An endpoint that is empty or not allowed disables uploading.
    void setTarget (const juce::String& endpoint, const juce::String& authToken);
    // Told of every attempt that reached the network, on the thread that asked for a blocking upload and on the
    // message thread for the others; may be empty. Results that arrive after the uploader is gone are dropped.
    void setResultListener (ResultListener listener);

    // Enabled and with a usable endpoint.
    bool canUpload() const;

    // The rate gate: at most one session upload a minute. Passing it counts as starting one.
    bool shouldUpload();

    // Rate-limited upload of a session log; returns whether it started. A refused upload still reports false to
    // `onDone` (posted), an accepted one reports its outcome when it ends.
    bool uploadSession (const juce::File& logFile, Completion onDone);
    void uploadCheckpoint (const juce::File& logFile) { uploadSession (logFile, {}); }

    // Upload of any file under `label`, not rate-limited; returns whether it started (`onDone` is called only then).
    bool uploadFile (const juce::File& file, const juce::String& label, Completion onDone);

    // Uploads on the calling thread and returns whether it succeeded; for the end of the session.
    bool uploadSessionBlocking (const juce::File& logFile, int connectTimeoutMs);

    // The file's bytes as a gzip stream (level 6); an empty block for an empty or unreadable file.
    static juce::MemoryBlock gzipFile (const juce::File& file);
    static juce::int64 gzippedSize (const juce::File& file);

    // The request's header block, one "\r\n"-terminated line per header in the order the service expects; the
    // session header only for a non-empty label.
    static juce::String buildUploadHeaders (const juce::String& authToken, const juce::String& sessionLabel);

private:
    struct Request
    {
        juce::File file;
        juce::String label, endpoint, authToken;
    };
    struct ListenerLink;

    Request requestFor (const juce::File& file, const juce::String& label) const;
    void startUpload (Request request, Completion onDone);

    std::atomic<bool> enabled;
    std::atomic<juce::int64> lastUploadStartMs{ 0 };
    const Clock clock;
    juce::String endpoint, authToken;
    // Shared with the upload tasks, so a result that arrives after the uploader is gone is simply dropped.
    std::shared_ptr<ListenerLink> listenerLink;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BugReportUploader)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BugReportUploader)
};
