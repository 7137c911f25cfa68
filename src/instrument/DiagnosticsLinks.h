#pragma once

#include "ai/AiSettings.h"
#include "diagnostics/BugReportUploader.h"
#include "diagnostics/LegacyLogBackfill.h"
#include "diagnostics/SessionLogger.h"

// Hands the user's diagnostics settings to the uploader: the endpoint and token, and whether sessions are shared
// at all. Called at start-up and whenever the settings change.
void applyUploadSettings (BugReportUploader& uploader, const AiSettings& settings);

// Runs the one-time upload of older logs when it is due: not yet done, uploads possible, no pass running. A pass
// that succeeds is recorded in the settings; one that fails is tried again at the next trigger. Message thread.
class LegacyBackfillTrigger
{
public:
    explicit LegacyBackfillTrigger (LegacyLogBackfill::Scheduler schedule = LegacyLogBackfill::timerScheduler());

    // `settings` must outlive this object; `logger` may be null.
    void maybeRun (AiSettings& settings, BugReportUploader* uploader, SessionLogger* logger);

    bool isRunning() const noexcept { return running; }

private:
    LegacyLogBackfill::Scheduler schedule;
    bool running = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LegacyBackfillTrigger)
    JUCE_DECLARE_NON_COPYABLE (LegacyBackfillTrigger)
};
