#pragma once

#include "app/AudioDeviceResumeHandler.h"
#include "app/ComputerKeyboard.h"
#include "app/InstrumentView.h"
#include "app/OnboardingFlow.h"
#include "app/PendingMidiQueue.h"
#include "app/StartupDialogs.h"
#include "app/UpdateNudgeBanner.h"
#include "diagnostics/UpdateChecker.h"
#include "engine/TembraAudioProcessor.h"
#include "instrument/DiagnosticsLinks.h"
#include "instrument/Instrument.h"
#include "midi/MidiManager.h"

#include <juce_audio_utils/juce_audio_utils.h>

// The app's window content: one instrument and its view, played from the audio device, the computer keyboard, the
// on-screen keyboard and MIDI inputs. What only the app has lives here: the sound card, MIDI devices, the computer
// keyboard, the start-up dialogs and onboarding, the update notice and quitting.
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
    Instrument& getInstrument() noexcept { return instrument; }
    InstrumentView& getView() noexcept { return view; }
    ParameterStateManager& getParameterStateManager() noexcept { return instrument.getStateManager(); }
    SynthPanel& getSynthPanel() noexcept { return view.getSynthPanel(); }
    ChatPanel& getChatPanel() noexcept { return view.getChatPanel(); }
    PatchManager& getPatchManager() noexcept { return instrument.getPatchManager(); }
    AIService& getAIService() noexcept { return instrument.getAIService(); }
    BottomBar& getBottomBar() noexcept { return view.getBottomBar(); }
    MidiManager& getMidiManager() noexcept { return midiManager; }
    BugReportUploader* getBugReportUploader() noexcept { return instrument.getBugReportUploader(); }
    // The update notice once the check has found a newer version; null before that.
    UpdateNudgeBanner* getUpdateBanner() noexcept { return updateBanner.get(); }

    // What the save menu's items do; dismissing the menu (0) does nothing.
    void handleSaveMenuResult (int item) { view.handleSaveMenuResult (item); }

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

    bool hasTooltipWindow() const noexcept { return view.hasTooltipWindow(); }

    // Opens the settings dialog; `afterClose` (may be empty) runs once the closed dialog's settings are applied.
    void openSettings (std::function<void()> afterClose = {});

    // What shows the first-run onboarding's steps: real dialogs unless a test put its own host here before the
    // start-up dialogs ran.
    std::unique_ptr<OnboardingFlow::Host> onboardingHost;

private:
    void timerCallback() override;
    void shiftOctave (int delta);
    void queueMidi (const juce::MidiMessage&);
    void queueStartupDialogs();
    void connectMidi();
    void maybeRunLegacyBackfill();
    void startUpdateCheck();
    void showUpdateNotice (const UpdateInfo& update);
    void dismissUpdateNotice();
    void runStartupSteps (const StartupDialogs::Plan& plan);
    void startOnboarding();
    void settingsClosed();
    void openAudioDevice();

    TembraAudioProcessor processor;
    Instrument instrument{ processor };
    juce::MidiKeyboardState keyboardState;
    PendingMidiQueue pendingMidi;
    // After the processor whose parameters it moves.
    MidiManager midiManager{ processor.apvts, deviceManager, this };
    InstrumentView view{ instrument, keyboardState,
                         InstrumentView::Links{ [this] (auto closed) { openSettings (std::move (closed)); },
                                                &midiManager } };
    // The audio callback's way to the sound displays.
    VisualizerFeed& visualizerFeed{ view.getVisualizerFeed() };
    // After the instrument, whose settings it records its success in.
    LegacyBackfillTrigger backfillTrigger;
    std::unique_ptr<UpdateChecker> updateChecker;
    std::unique_ptr<UpdateNudgeBanner> updateBanner;
    juce::MidiBuffer blockMidi; // reused every block so the audio thread never allocates
    std::unique_ptr<AudioDeviceResumeHandler> resumeHandler;
    ComputerKeyboard computerKeyboard;
    bool quitQuestionOpen = false;
    std::unique_ptr<OnboardingFlow> onboarding;
    // Saves the sound card choice while the settings dialog is open (only the user changes it then).
    std::unique_ptr<juce::ChangeListener> deviceChoiceSaver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
