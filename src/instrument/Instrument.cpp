/*
 * Builds the instrument's parts and links them to one another in an order that keeps every link
 * valid, and undoes in the destructor the links that point back into its members. The sound
 * matcher reaches the log, the sample rate and the assistant through lambdas on this object. The
 * session log is opened and wired up before the uploader is attached to it, and the factory
 * patches and the snapshot come last. saveState and restoreState pass the conversation to the
 * patch manager, so it travels inside the patch text.
 */
#include "instrument/Instrument.h"

#include "instrument/DiagnosticsLinks.h"
#include "instrument/SessionLogLinks.h"
#include "instrument/SoundMatchEngine.h"
#include "instrument/StartupCleanup.h"

Instrument::Instrument (TembraAudioProcessor& processorToPlay, Home whereItLives,
                        std::unique_ptr<SoundMatchWork> matchWork) :
    processor (processorToPlay),
    home (whereItLives)
{
    if (matchWork == nullptr)
        matchWork = makeSoundMatchEngine();
    // The three empty links are filled in just below, each one reaching back into this object.
    SoundMatchRunner::Links matchLinks{ processor.apvts, stateManager, conversation, {}, {}, {} };
    matchLinks.sessionLogger = [this] { return sessionLogger.get(); };
    // A processor not yet prepared reports 0, so 48 kHz is assumed until then.
    matchLinks.sampleRate = [this] { return processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 48000.0; };
    matchLinks.askForLesson = [this] (const juce::String& request)
    { return aiService.explainCurrentSound (request, conversation); };
    soundMatch = std::make_unique<SoundMatchRunner> (std::move (matchLinks), std::move (matchWork));
    aiService.onFixMissedDirection =
        [this] (const ChatMessage& reply, const SoundDirection& missed, const SoundFigures& before)
    { soundMatch->startFix (reply, missed, before); };

    aiService.setParameterStateManager (&stateManager);
    aiService.setSequencePlayer (&processor.sequencePlayer);

    sessionLogger = openSessionLog (
        settings.getInstallId(),
        home == Home::plugin ? SessionLogger::Start::onFirstUserAction : SessionLogger::Start::now, &settings);
    auto* logger = sessionLogger.get();
    aiService.setSessionLogger (logger);
    // In a plugin nobody can turn a knob while the window is closed: a change then is the host's.
    linkSessionLog (logger, stateManager, [this] { return home == Home::app || windowOpen.load(); });
    linkSessionLog (logger, processor);
    patchManager.setSessionLogger (logger);

    bugReportUploader = std::make_unique<BugReportUploader> (settings.shareSessionsForBugReports);
    applyUploadSettings (*bugReportUploader, settings);
    // The log may be null when the data folder cannot be written.
    if (logger != nullptr)
        logger->setBugReportUploader (bugReportUploader.get());
    aiService.setBugReportUploader (bugReportUploader.get());

    patchManager.setStateManager (&stateManager);
    patchManager.setSequencePlayer (&processor.sequencePlayer);
    // Holds the assistant's memory by reference, so the destructor clears it while that memory
    // still exists.
    conversation.onAssistantHistoryReplaced = [&memory = aiService.getMemory()] (const std::vector<AIMessage>& history)
    { memory.load (history); };

    removeLeftoversOfEarlierRuns();
    PatchManager::installFactoryPresets();
    // What the instrument starts with is the reference the unsaved-changes asterisk compares against.
    patchManager.takeSnapshot();
}

Instrument::~Instrument()
{
    // Cleared first, because it calls into soundMatch, which is destroyed on the next line.
    aiService.onFixMissedDirection = nullptr;
    soundMatch.reset();
    if (sessionLogger != nullptr)
        sessionLogger->finalizeSession (home == Home::plugin ? SessionLogger::FinalUpload::none
                                                             : SessionLogger::FinalUpload::waitForIt);
    // The processor is held by reference and may outlive this object, so it must stop writing to
    // the log before the log goes.
    linkSessionLog (nullptr, processor);
    conversation.onAssistantHistoryReplaced = nullptr;
}

void Instrument::logSettingsInUse()
{
    if (sessionLogger == nullptr)
        return;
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
