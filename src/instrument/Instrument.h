#pragma once

#include "ai/AIService.h"
#include "ai/AiSettings.h"
#include "ai/ProviderWorker.h"
#include "diagnostics/BugReportUploader.h"
#include "diagnostics/SessionLogger.h"
#include "engine/TembraAudioProcessor.h"
#include "instrument/ConversationRecord.h"
#include "instrument/SoundMatchRunner.h"
#include "patches/PatchManager.h"
#include "state/ParameterStateManager.h"

#include <atomic>
#include <memory>

// Everything one Tembra instrument keeps while it lives, beside the processor that plays it: who set each
// parameter and the undo history, the conversation and the assistant's memory of it, the patch being edited, the
// session log. A window is only a view of it: the app shows one for its whole run, a plugin host opens and closes
// them at will while the instrument stays.
class Instrument
{
public:
    // Where the instrument lives. A plugin instance starts its session log only with the user's first action (hosts
    // make instances by the hundred to scan and validate them) and, when it goes, never waits for the network.
    enum class Home
    {
        app,
        plugin
    };

    // Installs the factory patches when they are missing or older than this version's.
    // `matchWork` is what matches sounds and fixes them by ear; none: Tembra's own matcher.
    explicit Instrument (TembraAudioProcessor& processorToPlay, Home home = Home::app,
                         std::unique_ptr<SoundMatchWork> matchWork = nullptr);
    ~Instrument();

    TembraAudioProcessor& getProcessor() noexcept { return processor; }
    ParameterStateManager& getStateManager() noexcept { return stateManager; }
    ConversationRecord& getConversation() noexcept { return conversation; }
    PatchManager& getPatchManager() noexcept { return patchManager; }
    AIService& getAIService() noexcept { return aiService; }
    // Matches the sound to a recording, and fixes a reply by ear.
    SoundMatchRunner& getSoundMatch() noexcept { return *soundMatch; }
    // The user's preferences, shared by the assistant, the views, the onboarding and the diagnostics.
    AiSettings& getSettings() noexcept { return settings; }
    // Null when the data folder cannot be written (everyone then simply logs nothing).
    SessionLogger* getSessionLogger() noexcept { return sessionLogger.get(); }
    BugReportUploader* getBugReportUploader() noexcept { return bugReportUploader.get(); }

    // Whether a window shows the instrument (a plugin's comes and goes with the host).
    void setWindowOpen (bool open) noexcept { windowOpen = open; }

    // Notes the provider and model in use in the session log; at start and whenever the settings change.
    void logSettingsInUse();

    // The whole instrument as a patch file's text: values, owners, locks, the conversation and the demo.
    juce::String saveState();
    // Puts back a state saved by saveState (or any patch file's text). Text that is not a patch changes nothing
    // and fails with the message loading such a file would show.
    juce::Result restoreState (const juce::String& text);

private:
    TembraAudioProcessor& processor;
    const Home home;
    std::atomic<bool> windowOpen{ false };
    // First, so it goes last: once the assistant has stopped its requests, their workers are waited for.
    ProviderWorkersWaitOnExit workersWait;
    AiSettings settings;
    // Before everything that writes to it, so it is the last to go.
    std::unique_ptr<SessionLogger> sessionLogger;
    // Goes before the log it reports to; the log is finalised (and uploaded) while it still exists.
    std::unique_ptr<BugReportUploader> bugReportUploader;
    ParameterStateManager stateManager{ processor.apvts };
    ConversationRecord conversation;
    PatchManager patchManager{ processor.apvts };
    AIService aiService{ processor.apvts, settings };
    // After everything it writes to; its worker is stopped and waited for before they go.
    std::unique_ptr<SoundMatchRunner> soundMatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Instrument)
};
