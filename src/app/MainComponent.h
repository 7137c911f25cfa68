#pragma once

#include "ai/AIService.h"
#include "app/AudioDeviceResumeHandler.h"
#include "app/BottomBar.h"
#include "app/ChatPanelConversation.h"
#include "app/ComputerKeyboard.h"
#include "app/DiagnosticsLinks.h"
#include "app/OnboardingFlow.h"
#include "app/PendingMidiQueue.h"
#include "app/StartupDialogs.h"
#include "app/SynthPanelBindings.h"
#include "app/UpdateNudgeBanner.h"
#include "chat/ChatPanel.h"
#include "diagnostics/BugReportUploader.h"
#include "diagnostics/SessionLogger.h"
#include "diagnostics/UpdateChecker.h"
#include "editor/KeyboardControlPanel.h"
#include "editor/SynthPanel.h"
#include "editor/TembraLookAndFeel.h"
#include "engine/TembraAudioProcessor.h"
#include "midi/MidiManager.h"
#include "patches/PatchManager.h"
#include "state/ParameterStateManager.h"

#include <juce_audio_utils/juce_audio_utils.h>

// The window's content: drives the synth processor from the audio device and routes the computer keyboard,
// the on-screen keyboard and MIDI input into it.
class MainComponent : public juce::AudioAppComponent,
                      public juce::KeyListener,
                      public juce::MidiInputCallback,
                      private juce::Timer
{
public:
    MainComponent();
    ~MainComponent() override;

    // The smallest window in which every knob, value and header still reads whole, and the size it opens at.
    static constexpr int minimumWidth = 1000, minimumHeight = 600;
    static constexpr int defaultWidth = 1250, defaultHeight = 700;

    void paint (juce::Graphics&) override;
    void resized() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override;
    void releaseResources() override;

    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;
    using juce::Component::keyStateChanged;

    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override;

    TembraAudioProcessor& getProcessor() noexcept { return processor; }
    ParameterStateManager& getParameterStateManager() noexcept { return paramStateManager; }
    SynthPanel& getSynthPanel() noexcept { return synthPanel; }
    ChatPanel& getChatPanel() noexcept { return chatPanel; }
    PatchManager& getPatchManager() noexcept { return patchManager; }
    AIService& getAIService() noexcept { return aiService; }
    BottomBar& getBottomBar() noexcept { return bottomBar; }
    MidiManager& getMidiManager() noexcept { return midiManager; }
    BugReportUploader* getBugReportUploader() noexcept { return bugReportUploader.get(); }
    // The update notice once the check has found a newer version; null before that.
    UpdateNudgeBanner* getUpdateBanner() noexcept { return updateBanner.get(); }

    // Hands changed diagnostics settings (sharing, endpoint, token) to the uploader and gives the upload of older
    // logs its next chance. For the end of the settings dialog.
    void applyDiagnosticsSettings();

    // What the save menu's items do; dismissing the menu (0) does nothing.
    void handleSaveMenuResult (int item);

    // The close button, Ctrl+Q and the system's quit request: asks about unsaved changes first and runs `quit`
    // only once the sound is safe (saved, or thrown away on purpose).
    void requestQuit();
    // What quitting does; replaceable so tests can see whether the program would have quit.
    std::function<void()> quit = []
    {
        if (auto* application = juce::JUCEApplicationBase::getInstance())
            application->quit();
    };

    // Shows the data-sharing notice; replaceable so tests can answer it without a screen.
    StartupDialogs::NoticePresenter noticePresenter = StartupDialogs::onScreenNotice();

    bool hasTooltipWindow() const noexcept { return tooltipWindow != nullptr; }

    // Opens the settings dialog; `afterClose` (may be empty) runs once the closed dialog's settings are applied.
    void openSettings (std::function<void()> afterClose = {});

    // What shows the first-run onboarding's steps: real dialogs unless a test put its own host here before the
    // start-up dialogs ran.
    std::unique_ptr<OnboardingFlow::Host> onboardingHost;
    OnboardingFlow* getOnboarding() noexcept { return onboarding.get(); }

private:
    void timerCallback() override;
    void shiftOctave (int delta);
    void queueMidi (const juce::MidiMessage&);
    void createParameterAttachments();
    void setupWaveformButtonCallbacks();
    void setUpBottomBar();
    void showSaveMenu();
    void updateStatusBar();
    void linkAssistant();
    void connectChat();
    void queueStartupDialogs();
    void updateChatReady();
    void updateTooltipVisibility();
    void logCurrentSessionMeta();
    void connectMidi();
    void refreshVisualizerColours();
    void refreshMidiIndicators();
    bool cancelPendingMidiLearn();
    void linkUploader();
    void maybeRunLegacyBackfill();
    void startUpdateCheck();
    void showUpdateNotice (const UpdateInfo& update);
    void dismissUpdateNotice();
    void runStartupSteps (const StartupDialogs::Plan& plan);
    void startOnboarding();
    void settingsClosed();
    void openAudioDevice();

    // Declared first so that it outlives every component it draws.
    TembraLookAndFeel lookAndFeel;
    // Before everything that writes to it, so it is the last to go.
    std::unique_ptr<SessionLogger> sessionLogger;
    // Goes before the log it reports to; the log is finalised (and uploaded) while it still exists.
    std::unique_ptr<BugReportUploader> bugReportUploader;
    TembraAudioProcessor processor;
    ParameterStateManager paramStateManager{ processor.apvts };
    juce::MidiKeyboardState keyboardState;
    SynthPanel synthPanel;
    ChatPanel chatPanel;
    ChatPanelConversation chatConversation{ chatPanel };
    // The audio callback's way to the sound displays.
    VisualizerFeed& visualizerFeed{ chatPanel.getVisualizerFeed() };
    PatchManager patchManager{ processor.apvts };
    AIService aiService{ processor.apvts };
    BottomBar bottomBar;
    // After the AI service, whose settings it records its success in.
    LegacyBackfillTrigger backfillTrigger;
    std::unique_ptr<UpdateChecker> updateChecker;
    std::unique_ptr<UpdateNudgeBanner> updateBanner;
    PendingMidiQueue pendingMidi;
    // After the processor whose parameters it moves; its callbacks are installed once the panel exists.
    MidiManager midiManager{ processor.apvts, deviceManager, this };
    juce::MidiBuffer blockMidi; // reused every block so the audio thread never allocates
    std::unique_ptr<AudioDeviceResumeHandler> resumeHandler;
    ComputerKeyboard computerKeyboard;
    // After the panel, so the attachments go before the controls they hold on to.
    SynthPanelBindings panelBindings{ processor.apvts, synthPanel };
    bool quitQuestionOpen = false;
    KeyboardControlPanel* keyboardStrip = nullptr; // owned by the synth panel
    // Exists only while tooltips are switched on in the settings.
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    std::unique_ptr<OnboardingFlow> onboarding;
    // Saves the sound card choice while the settings dialog is open (only the user changes it then).
    std::unique_ptr<juce::ChangeListener> deviceChoiceSaver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
