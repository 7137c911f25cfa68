#include "instrument/Instrument.h"

#include "instrument/DiagnosticsLinks.h"
#include "instrument/SessionLogLinks.h"
#include "instrument/StartupCleanup.h"

Instrument::Instrument (TembraAudioProcessor& processorToPlay) : processor (processorToPlay)
{
    aiService.setParameterStateManager (&stateManager);
    aiService.setSequencePlayer (&processor.sequencePlayer);

    sessionLogger = openSessionLog (aiService.settings.getInstallId());
    auto* logger = sessionLogger.get();
    aiService.setSessionLogger (logger);
    linkSessionLog (logger, stateManager);
    linkSessionLog (logger, processor);
    patchManager.setSessionLogger (logger);

    bugReportUploader = std::make_unique<BugReportUploader> (aiService.settings.shareSessionsForBugReports);
    applyUploadSettings (*bugReportUploader, aiService.settings);
    if (logger != nullptr)
    {
        bugReportUploader->setSessionLogger (logger);
        logger->setBugReportUploader (bugReportUploader.get());
    }
    aiService.setBugReportUploader (bugReportUploader.get());

    patchManager.setStateManager (&stateManager);
    patchManager.setSequencePlayer (&processor.sequencePlayer);
    conversation.setAIService (&aiService);

    removeLeftoversOfEarlierRuns();
    PatchManager::installFactoryPresets();
    // What the instrument starts with is the reference the unsaved-changes asterisk compares against.
    patchManager.takeSnapshot();
}

Instrument::~Instrument()
{
    if (sessionLogger != nullptr)
        sessionLogger->finalizeSession();
    linkSessionLog (nullptr, processor);
    conversation.setAIService (nullptr);
}

void Instrument::logSettingsInUse()
{
    if (sessionLogger == nullptr)
        return;
    const auto& settings = aiService.settings;
    sessionLogger->logSessionMeta (settings.aiProvider, settings.cloudPreset,
                                   settings.aiProvider == "local" ? settings.localModel : settings.cloudModel);
}

juce::String Instrument::saveState()
{
    return patchManager.saveToText (conversation);
}

juce::Result Instrument::restoreState (const juce::String& text)
{
    return patchManager.loadFromText (text, conversation);
}
