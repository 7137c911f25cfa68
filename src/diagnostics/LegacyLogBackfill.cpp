/*
 * Uploads a list of old log files one at a time. run packs the uploader, items, limits and
 * scheduler into a shared Pass and calls processNext. That function takes the next item, skips
 * empty or oversized files, and starts an upload whose completion schedules the following step
 * after the pause. Each callback captures the shared_ptr, which keeps the Pass alive between
 * scheduled steps. The pass ends by calling onDone with whether every attempted upload succeeded,
 * or stops silently once the uploader is gone.
 */
#include "diagnostics/LegacyLogBackfill.h"

#include "core/DiagnosticLine.h"
#include "diagnostics/BugReportUploader.h"
#include "diagnostics/SessionLogger.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace
{
// Shared by the chain of steps and kept alive by it until the last step has run.
struct Pass
{
    // A weak reference, so a destroyed uploader reads as null at the next step and the chain stops
    // instead of calling into it.
    juce::WeakReference<BugReportUploader> uploader;
    SessionLogger* logger = nullptr;
    std::vector<LegacyLogBackfill::Item> items;
    // The index of the item the next step takes; it only moves forward, so each item is attempted
    // at most once.
    size_t next = 0;
    std::function<void (bool)> onDone;
    int pauseMs = 0;
    juce::int64 capBytes = 0;
    LegacyLogBackfill::Scheduler schedule;
    bool allSucceeded = true;
};

void processNext (std::shared_ptr<Pass> pass)
{
    // Returns without calling onDone, which leaves the caller's success flag unset, so the pass
    // can run again later.
    if (pass->uploader == nullptr)
        return;

    if (pass->next >= pass->items.size())
    {
        writeDiagnosticLine ("LegacyLogBackfill: pass complete, allSucceeded=" +
                             juce::String (pass->allSucceeded ? "true" : "false"));
        if (pass->onDone)
            pass->onDone (pass->allSucceeded);
        return;
    }

    // The index is advanced before any call that could re-enter processNext, so a recursive step
    // starts on the following item.
    const auto item = pass->items[pass->next++];
    const auto size = BugReportUploader::gzippedSize (item.file);
    // A non-positive size or one above the cap is skipped without clearing allSucceeded; with the
    // 5000000 cap, a file that gzips to 6000000 bytes is logged and passed over.
    if (size <= 0 || size > pass->capBytes)
    {
        if (pass->logger != nullptr)
            pass->logger->logUploadResult (false, "backfill",
                                           "skipped " + item.label + ": gzipped " + juce::String (size) +
                                               " bytes (cap " + juce::String (pass->capBytes) + ")");
        // Skipped items move on at once, without a pause, as a direct recursive call.
        processNext (pass);
        return;
    }

    const bool started =
        pass->uploader->uploadFile (item.file, item.label,
                                    [pass] (bool succeeded)
                                    {
                                        if (!succeeded)
                                            pass->allSucceeded = false;
                                        // jmax keeps the delay at least 1 ms, so even a pause of 0
                                        // sends the next step through the scheduler rather than
                                        // running it inside the upload's completion.
                                        pass->schedule (juce::jmax (pass->pauseMs, 1), [pass] { processNext (pass); });
                                    });
    if (!started)
    {
        // An upload that could not start counts as a failure, and the next item follows
        // immediately.
        pass->allSucceeded = false;
        processNext (pass);
    }
}
} // namespace

namespace LegacyLogBackfill
{
Scheduler timerScheduler()
{
    // juce::Timer::callAfterDelay runs the step on the message thread once the delay has passed.
    return [] (int delayMs, std::function<void()> step) { juce::Timer::callAfterDelay (delayMs, std::move (step)); };
}

std::vector<Item> collectItems (const juce::File& dataFolder, const juce::File& currentLogFile,
                                const juce::String& installId)
{
    std::vector<Item> items;

    // The old prompt log is labelled with the install id, e.g. "legacy_promptlog_" followed by the
    // id.
    const auto promptLog = dataFolder.getChildFile ("logs").getChildFile ("prompt_log.jsonl");
    if (promptLog.existsAsFile())
        items.push_back ({ promptLog, "legacy_promptlog_" + installId });

    const auto sessions = dataFolder.getChildFile ("sessions");
    if (sessions.isDirectory())
        for (const auto& file : sessions.findChildFiles (juce::File::findFiles, false, "session_*.jsonl"))
            if (file != currentLogFile)
                items.push_back ({ file, file.getFileNameWithoutExtension() });

    return items;
}

void run (BugReportUploader& uploader, SessionLogger* logger, std::vector<Item> items,
          std::function<void (bool allSucceeded)> onDone, int pauseMs, juce::int64 capBytes, Scheduler schedule)
{
    auto pass = std::make_shared<Pass>();
    pass->uploader = &uploader;
    pass->logger = logger;
    pass->items = std::move (items);
    pass->onDone = std::move (onDone);
    pass->pauseMs = pauseMs;
    pass->capBytes = capBytes;
    // An empty scheduler falls back to the timer one, so run never stores an empty function.
    pass->schedule = schedule ? std::move (schedule) : timerScheduler();

    writeDiagnosticLine ("LegacyLogBackfill: starting pass over " + juce::String ((int) pass->items.size()) +
                         " item(s)");
    processNext (pass);
}
} // namespace LegacyLogBackfill
