#pragma once

#include "core/ParameterChange.h"
#include "core/PromptType.h"
#include "diagnostics/SecretRedactor.h"

#include <juce_events/juce_events.h>

#include <optional>
#include <vector>

class BugReportUploader;

// The run's diagnostic record: one JSON object per line in "session_<id>_<start time>.jsonl". Every line is
// appended with its own open-append-close cycle under one lock, so the file on disk is complete after every
// event, lines from different threads never interleave, and a file deleted while running is simply recreated.
// Texts pass through a SecretRedactor first: the log never holds an API key. The file holds the user's prompts,
// so only its owner may read it.
//
// With an uploader attached, the log is sent as a checkpoint every 30 minutes and once more, synchronously, when
// the session ends, and the uploader's results are recorded here. The uploader knows nothing of the log: it only
// reports to the listener the log hands it.
//
// A log may also start with the first thing the user does (a prompt, a knob taken over, a bug flag, a patch saved or
// loaded): a plugin instance that a host only scans or validates then leaves no file behind. Lines written before
// that are held (the first few) and go into the file ahead of the user's first line.
class SessionLogger : private juce::Timer
{
public:
    enum class Start
    {
        now,
        onFirstUserAction
    };
    enum class FinalUpload
    {
        waitForIt,
        none
    };

    SessionLogger (const juce::File& logFolder, const juce::String& installId, Start start = Start::now);
    ~SessionLogger() override;

    // The "ts" text: local time in ISO 8601 with milliseconds and UTC offset.
    static juce::String nowIso();

    // Appends one line holding `object` as single-line JSON. Safe from any thread.
    void writeLine (const juce::var& object);

    // The keys the log must never contain (the configured cloud key, for one). Safe from any thread.
    void setSecretsToRedact (const juce::StringArray& secrets);

    void logPromptSent (const juce::String& prompt, PromptType type, const juce::String& categoryOverride,
                        std::optional<PromptType> typeOverride);
    void logAIResponse (const juce::String& prompt, const std::vector<ParameterChange>& changes,
                        const juce::String& model, const juce::String& explanation, const juce::var& parameters,
                        PromptType type);
    // A value taken over by hand, or by the host's automation (`byHost`, which does not start a log that waits for
    // the user).
    void logManualOverride (const juce::String& paramId, float oldValue, float newValue, bool byHost = false);
    void logEffectAutoEnable (const juce::String& effect);
    void logInvalidDemoSequence (const juce::String& requestedId);
    void logPatchSaved (const juce::String& patchName);
    void logPatchLoaded (const juce::String& patchName);
    void logEffectSilentOutput (const juce::String& stageName, const juce::var& settingsObject);
    void logBenchmarkResult (const juce::String& model, double tokensPerSecond, const juce::String& details);
    void logBugFlag (const juce::String& prompt);
    // The built-in assistant answered `prompt` instead of a model, and why: "no model set up" or "provider
    // unreachable" (with the provider's failure).
    void logBuiltInAnswer (const juce::String& prompt, const juce::String& reason, const juce::String& failure);
    // The server's own account of one request's prompt: tokens processed and tokens reused from its cache (-1 when
    // it does not say).
    void logPromptTokens (const juce::String& requestKind, const juce::String& provider, int processed, int cached);
    // What the previews before and after a reply measured; the members of the object `measures` join the event.
    void logReplyMeasured (const juce::String& prompt, const juce::var& measures);
    // A sound matched to a recording or steered by ear ("kind": "match" or "fix"): the target file's name only (never
    // its folder or contents) and the members of `details`. Something the user did, so it starts a waiting log.
    void logSoundMatched (const juce::String& kind, const juce::String& targetName, const juce::var& details);
    void logSessionMeta (const juce::String& provider, const juce::String& preset, const juce::String& model);
    void logAIError (const juce::String& cause, const juce::String& provider, const juce::String& model,
                     const juce::String& detail);
    void logChorusRateClamped (float requestedValue, float appliedValue);
    void logUploadResult (bool success, const juce::String& endpoint, const juce::String& error);

    static constexpr int checkpointIntervalMs = 30 * 60 * 1000;
    static constexpr int finalUploadConnectTimeoutMs = 10000;

    // Checkpoint uploads run while an uploader is attached (may be null) and the log is usable; the uploader's
    // results are recorded until it is detached or the log goes. Message thread.
    void setBugReportUploader (BugReportUploader* uploader);
    bool isCheckpointTimerRunning() const noexcept { return isTimerRunning(); }
    int getCheckpointIntervalMs() const noexcept { return getTimerInterval(); }

    // The checkpoint: hands the log as it stands to the uploader.
    void timerCallback() override;

    // Writes "session_end" and, unless told not to, uploads the finished log before returning; only the first call
    // does anything. A log that never started stays unwritten.
    void finalizeSession (FinalUpload finalUpload = FinalUpload::waitForIt);

    // Whether the file exists yet (always, unless the log waits for the user's first action).
    bool hasStarted() const;

    const juce::File& getLogFile() const noexcept { return logFile; }
    const juce::String& getSessionId() const noexcept { return sessionId; }
    bool isUsable() const noexcept { return usable; }

    // "creation", "refinement", "question", "acknowledgment"; "unknown" for any other value.
    static juce::String promptTypeText (PromptType type);

    static constexpr int maxHeldLines = 32;

private:
    // A line from something the user did: starts a log that waits for it.
    void writeUserLine (const juce::var& object);
    void appendToFile (const juce::var& object); // under writeLock

    const juce::String sessionId;
    const juce::File logFile;
    mutable juce::CriticalSection writeLock;
    SecretRedactor redactor;     // guarded by writeLock
    bool started = true;         // guarded by writeLock
    juce::Array<juce::var> held; // guarded by writeLock; lines written before the log started
    bool usable = false;
    bool finalised = false;
    juce::WeakReference<BugReportUploader> uploader; // message thread only

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SessionLogger)
};
