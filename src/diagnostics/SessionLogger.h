#pragma once

#include "core/ParameterChange.h"
#include "core/PromptType.h"
#include "diagnostics/SecretRedactor.h"

#include <juce_events/juce_events.h>

#include <optional>
#include <vector>

// The run's diagnostic record: one JSON object per line in "session_<id>_<start time>.jsonl". Every line is
// appended with its own open-append-close cycle under one lock, so the file on disk is complete after every
// event, lines from different threads never interleave, and a file deleted while running is simply recreated.
// Texts pass through a SecretRedactor first: the log never holds an API key.
class SessionLogger
{
public:
    SessionLogger (const juce::File& logFolder, const juce::String& installId);
    ~SessionLogger();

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
    void logManualOverride (const juce::String& paramId, float oldValue, float newValue);
    void logEffectAutoEnable (const juce::String& effect);
    void logInvalidDemoSequence (const juce::String& requestedId);
    void logPatchSaved (const juce::String& patchName);
    void logPatchLoaded (const juce::String& patchName);
    void logEffectSilentOutput (const juce::String& stageName, const juce::var& settingsObject);
    void logBenchmarkResult (const juce::String& model, double tokensPerSecond, const juce::String& details);
    void logBugFlag (const juce::String& prompt);
    void logSessionMeta (const juce::String& provider, const juce::String& preset, const juce::String& model);
    void logAIError (const juce::String& cause, const juce::String& provider, const juce::String& model,
                     const juce::String& detail);
    void logChorusRateClamped (float requestedValue, float appliedValue);
    void logUploadResult (bool success, const juce::String& endpoint, const juce::String& error);

    // Writes "session_end"; only the first call does anything.
    void finalizeSession();

    const juce::File& getLogFile() const noexcept { return logFile; }
    const juce::String& getSessionId() const noexcept { return sessionId; }
    bool isUsable() const noexcept { return usable; }

    // "creation", "refinement", "question", "acknowledgment"; "unknown" for any other value.
    static juce::String promptTypeText (PromptType type);

private:
    // Where the session uploader takes over. Until it is part of the program these do nothing.

    const juce::String sessionId;
    const juce::File logFile;
    juce::CriticalSection writeLock;
    SecretRedactor redactor; // guarded by writeLock
    bool usable = false;
    bool finalised = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SessionLogger)
};
