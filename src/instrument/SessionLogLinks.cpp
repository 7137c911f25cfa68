/*
 * Opens the run's session log and hooks engine and state-manager callbacks up to it.
 * openSessionLog puts the log in a "sessions" folder beside the settings file, returns null when
 * the logger is unusable, and prunes older logs. The linkSessionLog overloads either install
 * lambdas that capture the raw logger pointer or clear the callbacks when it is null, so a logger
 * must be unlinked before it is destroyed.
 */
#include "instrument/SessionLogLinks.h"

#include "ai/AiSettings.h"
#include "diagnostics/SessionLogPruning.h"

std::unique_ptr<SessionLogger> openSessionLog (const juce::String& installId, SessionLogger::Start start,
                                               const AiSettings* settings)
{
    const auto folder = AiSettings::getConfigFile().getParentDirectory().getChildFile ("sessions");
    auto logger = std::make_unique<SessionLogger> (folder, installId, start);
    if (!logger->isUsable())
        return nullptr;
    // Older logs go to the service once, when sharing is on; until then every one of them waits for that upload.
    const bool olderLogsWaiting =
        settings != nullptr && settings->shareSessionsForBugReports && !settings->legacyBackfillDone;
    // The keep-predicate gives the same answer for every file, so either all older logs are held
    // back for upload or none are.
    SessionLogPruning::prune (folder, logger->getLogFile(), {},
                              [olderLogsWaiting] (const juce::File&) { return olderLogsWaiting; });
    return logger;
}

void linkSessionLog (SessionLogger* logger, TembraAudioProcessor& processor)
{
    if (logger == nullptr)
    {
        processor.onSilentOutput = nullptr;
        return;
    }
    processor.onSilentOutput = [logger] (const OutputSilenceWatchdog::Report& report)
    { logger->logEffectSilentOutput ("master_output", report.toSettingsObject()); };
}

void linkSessionLog (SessionLogger* logger, ParameterStateManager& stateManager, std::function<bool()> byHand)
{
    if (logger == nullptr)
    {
        stateManager.onUserTookOver = nullptr;
        return;
    }
    // The lambda keeps a reference to stateManager; the last argument to logManualOverride is true
    // while the manager records host changes or byHand returns false.
    stateManager.onUserTookOver =
        [logger, &stateManager, byHand = std::move (byHand)] (const juce::String& id, float oldValue, float newValue)
    { logger->logManualOverride (id, oldValue, newValue, stateManager.isRecordingHostChanges() || !byHand()); };
}
