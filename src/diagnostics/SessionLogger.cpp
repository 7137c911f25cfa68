/*
 * Writes a session's events as one redacted JSON line each into a private file named after a fresh
 * UUID and the start time. The constructor decides whether logging is usable and writes
 * session_start. With Start::onFirstUserAction, lines from writeLine are held in memory until the
 * first writeUserLine flushes them, so a session without user action creates no file. Every append
 * reopens the file under writeLock. Once an uploader is attached, a timer uploads checkpoints, and
 * finalizeSession writes session_end and can wait for a last upload.
 */
#include "diagnostics/SessionLogger.h"

#include "core/DiagnosticLine.h"
#include "diagnostics/BugReportUploader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int streamBufferBytes = 16384;

// Creates the file owner-only if it is missing and takes away anyone else's access if it is not, before a single
// prompt goes into it.
bool preparePrivateFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    // O_CREAT creates a missing file as owner read/write, O_NOFOLLOW refuses a symbolic link at
    // the path, and open leaves an existing file's mode as it was, hence the fchmod.
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    // fchmod acts on the opened file itself, so the mode that is changed is the mode of the file
    // that will be written.
    const bool privateNow = ::fchmod (fd, S_IRUSR | S_IWUSR) == 0;
    ::close (fd);
    return privateNow;
}

juce::File fileForNewSession (const juce::File& folder, const juce::String& sessionId)
{
    // Seconds resolution; two loggers in one folder still differ by their UUID.
    const auto started = juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    return folder.getChildFile ("session_" + sessionId + "_" + started + ".jsonl");
}

// Every event starts with its type and the time it was written; the caller adds the rest in order.
juce::DynamicObject::Ptr makeEvent (const char* type)
{
    juce::DynamicObject::Ptr event (new juce::DynamicObject());
    event->setProperty ("type", type);
    // The timestamp is taken when the event is built, so a held line keeps the time of its event,
    // not of its flush.
    event->setProperty ("ts", SessionLogger::nowIso());
    return event;
}
} // namespace

SessionLogger::SessionLogger (const juce::File& logFolder, const juce::String& installId, Start start) :
    sessionId (juce::Uuid().toDashedString()), logFile (fileForNewSession (logFolder, sessionId))
{
    if (!logFolder.isDirectory())
        logFolder.createDirectory();

    if (start == Start::onFirstUserAction)
    {
        started = false;
        // In deferred mode only the folder is checked; the file is not created until the first
        // user action.
        usable = logFolder.isDirectory() && logFolder.hasWriteAccess();
    }
    else if (preparePrivateFile (logFile))
    {
        // The probe only confirms that a stream opens; it is closed at the end of this block.
        juce::FileOutputStream probe (logFile, streamBufferBytes);
        usable = probe.openedOk();
    }

    if (!usable)
    {
        writeDiagnosticLine ("SessionLogger: cannot write " + logFile.getFullPathName() + ", logging is off");
        return;
    }

    auto event = makeEvent ("session_start");
    event->setProperty ("session", sessionId);
    event->setProperty ("os", juce::SystemStats::getOperatingSystemName());
    event->setProperty ("install_id", installId);
    // Goes through writeLine, so in deferred mode session_start is held with the other lines.
    writeLine (event.get());
}

SessionLogger::~SessionLogger()
{
    // Returns at once if the session was already finalised.
    finalizeSession();
    // Uploads still on their way report to nobody once the log is gone.
    if (uploader != nullptr)
        uploader->setResultListener ({});
}

juce::String SessionLogger::nowIso()
{
    return juce::Time::getCurrentTime().toISO8601 (true);
}

void SessionLogger::setSecretsToRedact (const juce::StringArray& secrets)
{
    const juce::ScopedLock lock (writeLock);
    redactor.setKnownSecrets (secrets);
}

void SessionLogger::writeLine (const juce::var& object)
{
    // usable is only set in the constructor, so it is read before taking the lock.
    if (!usable)
        return;

    const juce::ScopedLock lock (writeLock);
    if (!started)
    {
        // Beyond maxHeldLines, further held lines are dropped without notice.
        if (held.size() < maxHeldLines)
            held.add (object);
        return;
    }
    appendToFile (object);
}

void SessionLogger::writeUserLine (const juce::var& object)
{
    if (!usable)
        return;

    const juce::ScopedLock lock (writeLock);
    if (!started)
    {
        // The held lines are written in order before the line that started the log.
        started = true;
        for (const auto& line : held)
            appendToFile (line);
        held.clear();
    }
    appendToFile (object);
}

bool SessionLogger::hasStarted() const
{
    const juce::ScopedLock lock (writeLock);
    return started;
}

void SessionLogger::appendToFile (const juce::var& object)
{
    // Redaction happens at write time, so secrets set after a line was held still apply when it is
    // flushed; allOnOneLine keeps each event on exactly one line.
    const auto line = juce::JSON::toString (redactor.redact (object), true, 15) + "\n";

    // The folder may have been removed under us; a line is worth a directory.
    logFile.getParentDirectory().createDirectory();
    // Reapplies the owner-only mode and the symbolic-link refusal before every write; if that
    // fails, the line is dropped.
    if (!preparePrivateFile (logFile))
        return;
    juce::FileOutputStream stream (logFile, streamBufferBytes);
    if (!stream.openedOk())
        return;

    // Writing starts at the current end, so earlier lines are kept.
    stream.setPosition (logFile.getSize());
    stream.writeText (line, false, false, nullptr);
    stream.flush();
}

juce::String SessionLogger::promptTypeText (PromptType type)
{
    switch (type)
    {
        case PromptType::Creation:
            return "creation";
        case PromptType::Refinement:
            return "refinement";
        case PromptType::Question:
            return "question";
        case PromptType::Acknowledgment:
            return "acknowledgment";
    }
    // Reached only for a value outside the four enumerators.
    return "unknown";
}

void SessionLogger::logPromptSent (const juce::String& prompt, PromptType type, const juce::String& categoryOverride,
                                   std::optional<PromptType> typeOverride)
{
    auto event = makeEvent ("prompt_sent");
    event->setProperty ("prompt", prompt);
    event->setProperty ("pathway", promptTypeText (type));
    if (categoryOverride.isNotEmpty())
        event->setProperty ("category_override", categoryOverride);
    if (typeOverride.has_value())
        event->setProperty ("type_override", promptTypeText (*typeOverride));
    // A sent prompt counts as a user action and starts a deferred log.
    writeUserLine (event.get());
}

void SessionLogger::logAIResponse (const juce::String& prompt, const std::vector<ParameterChange>& changes,
                                   const juce::String& model, const juce::String& explanation,
                                   const juce::var& parameters, PromptType type)
{
    juce::Array<juce::var> changeList;
    for (auto& change : changes)
    {
        juce::DynamicObject::Ptr entry (new juce::DynamicObject());
        entry->setProperty ("param", change.paramName);
        entry->setProperty ("old", change.oldValue);
        entry->setProperty ("new", change.newValue);
        changeList.add (entry.get());
    }

    auto event = makeEvent ("ai_response");
    event->setProperty ("prompt", prompt);
    event->setProperty ("model", model);
    event->setProperty ("prompt_type", promptTypeText (type));
    event->setProperty ("explanation", explanation);
    event->setProperty ("parameters", parameters);
    event->setProperty ("changes", changeList);
    writeLine (event.get());
}

void SessionLogger::logManualOverride (const juce::String& paramId, float oldValue, float newValue, bool byHost)
{
    auto event = makeEvent ("manual_override");
    event->setProperty ("param", paramId);
    event->setProperty ("old", oldValue);
    event->setProperty ("new", newValue);
    // Changes made by the host are logged but do not start a deferred log; only the user's own
    // edits do.
    if (byHost)
    {
        event->setProperty ("source", "host");
        writeLine (event.get());
        return;
    }
    writeUserLine (event.get());
}

void SessionLogger::logEffectAutoEnable (const juce::String& effect)
{
    auto event = makeEvent ("effect_auto_enable");
    event->setProperty ("effect", effect);
    writeLine (event.get());
}

void SessionLogger::logInvalidDemoSequence (const juce::String& requestedId)
{
    auto event = makeEvent ("invalid_demo_sequence");
    event->setProperty ("requested", requestedId);
    writeLine (event.get());
}

void SessionLogger::logPatchSaved (const juce::String& patchName)
{
    auto event = makeEvent ("patch_saved");
    event->setProperty ("name", patchName);
    writeUserLine (event.get());
}

void SessionLogger::logPatchLoaded (const juce::String& patchName)
{
    auto event = makeEvent ("patch_loaded");
    event->setProperty ("name", patchName);
    writeUserLine (event.get());
}

void SessionLogger::logEffectSilentOutput (const juce::String& stageName, const juce::var& settingsObject)
{
    auto event = makeEvent ("effect_silent_output");
    event->setProperty ("effect", stageName);
    event->setProperty ("params", settingsObject);
    writeLine (event.get());
}

void SessionLogger::logBenchmarkResult (const juce::String& model, double tokensPerSecond, const juce::String& details)
{
    auto event = makeEvent ("benchmark_result");
    event->setProperty ("model", model);
    event->setProperty ("tokens_per_second", tokensPerSecond);
    event->setProperty ("details", details);
    writeLine (event.get());
}

void SessionLogger::logPromptTokens (const juce::String& requestKind, const juce::String& provider, int processed,
                                     int cached)
{
    auto event = makeEvent ("prompt_tokens");
    event->setProperty ("request", requestKind);
    event->setProperty ("provider", provider);
    // A negative count means unknown and is left out: processed 120 with cached -1 writes only
    // "processed".
    if (processed >= 0)
        event->setProperty ("processed", processed);
    if (cached >= 0)
        event->setProperty ("cached", cached);
    writeLine (event.get());
}

void SessionLogger::logBugFlag (const juce::String& prompt)
{
    auto event = makeEvent ("bug_flag");
    event->setProperty ("prompt", prompt);
    writeUserLine (event.get());
}

void SessionLogger::logBuiltInAnswer (const juce::String& prompt, const juce::String& reason,
                                      const juce::String& failure)
{
    auto event = makeEvent ("builtin_assistant");
    event->setProperty ("prompt", prompt);
    event->setProperty ("reason", reason);
    if (failure.isNotEmpty())
        event->setProperty ("failure", failure);
    writeUserLine (event.get());
}

void SessionLogger::logReplyMeasured (const juce::String& prompt, const juce::var& measures)
{
    auto event = makeEvent ("reply_measured");
    event->setProperty ("prompt", prompt);
    // The measures' members are merged at the top level after the fixed fields, so a member with
    // the same name replaces that field.
    if (auto* object = measures.getDynamicObject())
        for (auto& member : object->getProperties())
            event->setProperty (member.name, member.value);
    writeLine (event.get());
}

void SessionLogger::logSoundMatched (const juce::String& kind, const juce::String& targetName, const juce::var& details)
{
    auto event = makeEvent ("sound_matched");
    event->setProperty ("kind", kind);
    if (targetName.isNotEmpty())
        event->setProperty ("target", targetName);
    if (auto* object = details.getDynamicObject())
        for (auto& member : object->getProperties())
            event->setProperty (member.name, member.value);
    writeUserLine (event.get());
}

void SessionLogger::logSessionMeta (const juce::String& provider, const juce::String& preset, const juce::String& model)
{
    auto event = makeEvent ("session_meta");
    event->setProperty ("provider", provider);
    event->setProperty ("preset", preset);
    event->setProperty ("model", model);
    writeLine (event.get());
}

void SessionLogger::logAIError (const juce::String& cause, const juce::String& provider, const juce::String& model,
                                const juce::String& detail)
{
    auto event = makeEvent ("ai_error");
    event->setProperty ("cause", cause);
    event->setProperty ("provider", provider);
    event->setProperty ("model", model);
    event->setProperty ("detail", detail);
    writeLine (event.get());
}

void SessionLogger::logChorusRateClamped (float requestedValue, float appliedValue)
{
    auto event = makeEvent ("chorus_rate_clamped");
    event->setProperty ("ai_value", requestedValue);
    event->setProperty ("applied_value", appliedValue);
    writeLine (event.get());
}

void SessionLogger::logUploadResult (bool success, const juce::String& endpoint, const juce::String& error)
{
    auto event = makeEvent ("upload_result");
    event->setProperty ("success", success);
    event->setProperty ("endpoint", endpoint);
    event->setProperty ("error", error);
    writeLine (event.get());
}

void SessionLogger::setBugReportUploader (BugReportUploader* newUploader)
{
    // The old uploader's listener is cleared before the switch, so it no longer reports here.
    if (uploader != nullptr)
        uploader->setResultListener ({});
    uploader = newUploader;
    if (uploader != nullptr)
        uploader->setResultListener ([this] (bool succeeded, const juce::String& endpoint, const juce::String& error)
                                     { logUploadResult (succeeded, endpoint, error); });
    // Checkpoints run only with an uploader on a usable, unfinished log; detaching with null stops
    // the timer.
    if (uploader != nullptr && usable && !finalised)
        startTimer (checkpointIntervalMs);
    else
        stopTimer();
}

void SessionLogger::timerCallback()
{
    // hasStarted keeps a deferred log that has no file yet from being uploaded.
    if (uploader != nullptr && usable && hasStarted() && !finalised)
        uploader->uploadCheckpoint (logFile);
}

void SessionLogger::finalizeSession (FinalUpload finalUpload)
{
    // A second call, such as the one from the destructor, does nothing.
    if (finalised)
        return;
    finalised = true;
    stopTimer();

    if (!usable || !hasStarted())
    {
        // With no log to send, the uploader is detached, which also clears its listener.
        setBugReportUploader (nullptr);
        return;
    }
    // The log has started here, so session_end goes straight to the file.
    writeLine (makeEvent ("session_end").get());

    // The last lines of a session are the ones a bug report most needs, so this one waits for the answer.
    if (uploader != nullptr && finalUpload == FinalUpload::waitForIt)
        uploader->uploadSessionBlocking (logFile, finalUploadConnectTimeoutMs);
}
