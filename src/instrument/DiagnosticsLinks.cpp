/*
 * Passes the diagnostics settings to the uploader and starts the one-time upload of older logs,
 * with running keeping more than one pass from being in flight.
 */
#include "instrument/DiagnosticsLinks.h"

void applyUploadSettings (BugReportUploader& uploader, const AiSettings& settings)
{
    uploader.setTarget (settings.bugReportEndpoint, settings.bugReportAuthToken);
    uploader.setEnabled (settings.shareSessionsForBugReports);
}

LegacyBackfillTrigger::LegacyBackfillTrigger (LegacyLogBackfill::Scheduler scheduleToUse) :
    schedule (std::move (scheduleToUse))
{
}

void LegacyBackfillTrigger::maybeRun (AiSettings& settings, BugReportUploader* uploader, SessionLogger* logger)
{
    // Without sharing or an endpoint the pass waits for a later trigger instead of failing item by item.
    if (settings.legacyBackfillDone || uploader == nullptr || !uploader->canUpload() || running)
        return;

    const auto dataFolder = AiSettings::getConfigFile().getParentDirectory();
    const auto currentLog = logger != nullptr ? logger->getLogFile() : juce::File();
    auto items = LegacyLogBackfill::collectItems (dataFolder, currentLog, settings.getInstallId());
    if (items.empty())
    {
        // Nothing left to upload counts as done and is saved, so later triggers skip the search.
        settings.legacyBackfillDone = true;
        settings.save();
        return;
    }

    // Set before the pass starts, so a trigger arriving during it returns early.
    running = true;
    LegacyLogBackfill::run (
        *uploader, logger, std::move (items),
        [safeThis = juce::WeakReference<LegacyBackfillTrigger> (this), &settings] (bool allSucceeded)
        {
            // The trigger may be gone by the time the pass ends; settings is captured by
            // reference, hence the rule that it outlives this object.
            if (safeThis == nullptr)
                return;
            if (allSucceeded)
            {
                settings.legacyBackfillDone = true;
                settings.save();
            }
            // After a failure done stays false, so the next trigger tries again.
            safeThis->running = false;
        },
        LegacyLogBackfill::pauseBetweenUploadsMs, LegacyLogBackfill::sizeCapBytes, schedule);
}
