#include "app/MainComponent.h"

#include "app/AudioDeviceMemory.h"
#include "app/OnboardingDialogs.h"
#include "app/SessionLogLinks.h"
#include "editor/KeyboardControlPanel.h"
#include "editor/ParamLockUI.h"
#include "editor/SettingsDialog.h"
#include "ui/Theme.h"
#include "visualizers/OwnershipAttribution.h"

namespace
{
constexpr int bottomBarHeight = BottomBar::height;
}

MainComponent::MainComponent()
{
    lookAndFeel.stateManager = &paramStateManager;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    linkAssistant();

    OnboardingDialogs::Links links;
    links.openSettings = [this] (std::function<void()> closed) { openSettings (std::move (closed)); };
    links.addSystemMessage = [this] (const juce::String& text) { chatPanel.addMessage (ChatMessage::system (text)); };
    links.settingsChanged = [this]
    {
        aiService.applySettings (aiService.settings);
        updateChatReady();
    };
    onboardingHost = std::make_unique<OnboardingDialogs> (*this, std::move (links));

    blockMidi.ensureSize ((size_t) PendingMidiQueue::bufferBytesForFullQueue());

    setSize (defaultWidth, defaultHeight);
    openAudioDevice();

    resumeHandler = std::make_unique<AudioDeviceResumeHandler> (deviceManager);
    resumeHandler->onDeviceResumed = [this]
    { AudioDeviceResumeHandler::reprepareForCurrentDevice (deviceManager, processor); };

    addAndMakeVisible (synthPanel);
    addAndMakeVisible (chatPanel);
    setUpBottomBar();
    startTimer (250);

    midiManager.openRememberedDevices();

    setWantsKeyboardFocus (true);
    addKeyListener (this);

    createParameterAttachments();
    synthPanel.setKeyboardState (&keyboardState);
    auto strip = std::make_unique<KeyboardControlPanel> (processor.apvts, processor.sequencePlayer);
    strip->setParameterStateManager (&paramStateManager);
    strip->setKeyboardState (&keyboardState);
    keyboardStrip = strip.get();
    synthPanel.setKeyboardControlPanel (std::move (strip));
    patchManager.onNewPatch = [this] { keyboardStrip->forgetChoices(); };
    synthPanel.setMidiManager (&midiManager);
    synthPanel.setParameterStateManager (&paramStateManager);
    connectMidi();

    // Posted by the manager: the message may arrive after the window has gone.
    paramStateManager.onStateChanged = [safeThis = juce::Component::SafePointer<MainComponent> (this)]
    {
        if (safeThis != nullptr)
        {
            safeThis->synthPanel.repaint();
            safeThis->refreshVisualizerColours();
        }
    };

    aiService.setSequencePlayer (&processor.sequencePlayer);

    setupWaveformButtonCallbacks();

    PatchManager::installFactoryPresets();
    connectChat();
    queueStartupDialogs();
    updateChatReady();
    startUpdateCheck();
    logCurrentSessionMeta();
    updateTooltipVisibility();
    chatPanel.setVisualizerMode (aiService.settings.showVisualizer, aiService.settings.visualizerType);
    refreshVisualizerColours();

    // "Ask Tembra about this parameter" in any control's menu puts that parameter into the chat's focus bar.
    ParamLockUI::askTembraCallback() = [this] (const juce::String& paramId) { chatPanel.addParameterFocus (paramId); };
}

void MainComponent::linkAssistant()
{
    aiService.setParameterStateManager (&paramStateManager);

    // The log may be missing (an unwritable data folder); everyone then simply logs nothing.
    sessionLogger = openSessionLog (aiService.settings.getInstallId());
    auto* logger = sessionLogger.get();
    aiService.setSessionLogger (logger);
    linkSessionLog (logger, paramStateManager);
    linkSessionLog (logger, processor);
    patchManager.setSessionLogger (logger);
    linkUploader();

    patchManager.setStateManager (&paramStateManager);
    patchManager.setSequencePlayer (&processor.sequencePlayer);
    chatConversation.setAIService (&aiService);
}

void MainComponent::refreshVisualizerColours()
{
    chatPanel.getVisualizers().setAttribution (
        OwnershipAttribution::buildSnapshot (processor.apvts, &paramStateManager));
}

void MainComponent::connectMidi()
{
    chatPanel.escapeTakenElsewhere = [this] { return cancelPendingMidiLearn(); };
    // All four are called on the message thread.
    midiManager.onMappingLearned = [this] (int, const juce::String&) { refreshMidiIndicators(); };
    midiManager.onLearnTargetReplaced = [this] (const juce::String&) { refreshMidiIndicators(); };
    midiManager.onMappingsCleared = [this] { refreshMidiIndicators(); };
    midiManager.onSaveFailed = [] (const juce::String& message) {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "MIDI Settings Not Saved",
                                                message);
    };
}

bool MainComponent::cancelPendingMidiLearn()
{
    // Escape means something here only while a control waits for a controller.
    if (!midiManager.isLearning())
        return false;
    midiManager.cancelLearn();
    refreshMidiIndicators();
    repaint();
    return true;
}

void MainComponent::refreshMidiIndicators()
{
    synthPanel.setMidiManager (&midiManager);
}

void MainComponent::linkUploader()
{
    bugReportUploader = std::make_unique<BugReportUploader> (aiService.settings.shareSessionsForBugReports);
    applyUploadSettings (*bugReportUploader, aiService.settings);
    if (auto* logger = sessionLogger.get())
    {
        bugReportUploader->setSessionLogger (logger);
        logger->setBugReportUploader (bugReportUploader.get());
    }
    aiService.setBugReportUploader (bugReportUploader.get());
}

void MainComponent::applyDiagnosticsSettings()
{
    if (bugReportUploader != nullptr)
        applyUploadSettings (*bugReportUploader, aiService.settings);
    maybeRunLegacyBackfill();
}

void MainComponent::maybeRunLegacyBackfill()
{
    backfillTrigger.maybeRun (aiService.settings, bugReportUploader.get(), sessionLogger.get());
}

void MainComponent::startUpdateCheck()
{
    updateChecker = std::make_unique<UpdateChecker> (aiService.settings.bugReportEndpoint);
    updateChecker->checkAsync (
        [safeThis = juce::Component::SafePointer<MainComponent> (this)] (std::optional<UpdateInfo> update)
        {
            if (safeThis != nullptr && update.has_value())
                safeThis->showUpdateNotice (*update);
        });
}

void MainComponent::showUpdateNotice (const UpdateInfo& update)
{
    updateBanner = std::make_unique<UpdateNudgeBanner> (update.latestVersion, update.downloadUrl,
                                                        [this] { dismissUpdateNotice(); });
    addAndMakeVisible (*updateBanner);
    resized();
}

void MainComponent::dismissUpdateNotice()
{
    // Hidden, not destroyed: the click that asks for it is still running inside the strip's button.
    if (updateBanner != nullptr)
        updateBanner->setVisible (false);
    resized();
}

void MainComponent::connectChat()
{
    chatPanel.onSendMessage = [this] (const juce::String& text, const PromptOverrides& overrides)
    { aiService.handleUserMessage (text, chatPanel, overrides); };
    chatPanel.onParameterQuestion = [this] (const juce::StringArray& ids, const juce::String& text)
    { aiService.handleParameterQuestionPath (ids, text, chatPanel); };
    chatPanel.onStopRequest = [this] { aiService.cancelPendingRequest (chatPanel); };
    chatPanel.onVisualizerTypeChanged = [this] (const juce::String& type)
    {
        aiService.settings.visualizerType = type;
        aiService.settings.save();
        chatPanel.setVisualizerMode (aiService.settings.showVisualizer, type);
    };
}

void MainComponent::openAudioDevice()
{
    // The sound card chosen in an earlier run, or the system's default when none was chosen or it is gone.
    const auto remembered = AudioDeviceMemory::load();
    setAudioChannels (0, 2, remembered.get());
    const auto notice = AudioDeviceMemory::fallbackNotice (remembered.get(), deviceManager);
    if (notice.isNotEmpty())
        juce::MessageManager::callAsync (
            [safeThis = juce::Component::SafePointer<MainComponent> (this), notice]
            {
                if (safeThis != nullptr)
                    safeThis->chatPanel.addMessage (ChatMessage::system (notice));
            });
}

void MainComponent::queueStartupDialogs()
{
    // Queued, so they appear once the window is on screen, one after the other: what became of unreadable
    // settings, the notice about sharing, then provider onboarding.
    const auto plan = StartupDialogs::planFor (aiService.settings);
    const auto unreadableSettings = StartupDialogs::unreadableSettingsText (aiService.settings);
    juce::MessageManager::callAsync (
        [safeThis = juce::Component::SafePointer<MainComponent> (this), plan, unreadableSettings]
        {
            if (safeThis == nullptr)
                return;
            auto continueStartup = [safeThis, plan]
            {
                if (safeThis != nullptr)
                    safeThis->runStartupSteps (plan);
            };
            if (unreadableSettings.isEmpty() || !safeThis->noticePresenter)
                continueStartup();
            else
                safeThis->noticePresenter (StartupDialogs::unreadableSettingsTitle(), unreadableSettings,
                                           continueStartup);
        });
}

void MainComponent::runStartupSteps (const StartupDialogs::Plan& plan)
{
    // Older logs are uploaded only once the user has seen the notice about sharing.
    if (!plan.showSharingNotice || !noticePresenter)
    {
        if (!plan.showSharingNotice)
            maybeRunLegacyBackfill();
        if (plan.runOnboarding)
            startOnboarding();
        return;
    }
    noticePresenter (StartupDialogs::sharingNoticeTitle(), StartupDialogs::sharingNoticeText(),
                     [safeThis = juce::Component::SafePointer<MainComponent> (this), plan]
                     {
                         // Closing the notice in any way counts as having seen it.
                         if (safeThis == nullptr)
                             return;
                         StartupDialogs::recordSharingNoticeSeen (safeThis->aiService.settings);
                         safeThis->maybeRunLegacyBackfill();
                         if (plan.runOnboarding)
                             safeThis->startOnboarding();
                     });
}

void MainComponent::startOnboarding()
{
    if (onboardingHost == nullptr)
        return;
    onboarding = std::make_unique<OnboardingFlow> (aiService.settings, *onboardingHost);
    onboarding->start();
}

void MainComponent::openSettings (std::function<void()> afterClose)
{
    struct DeviceChoiceSaver : juce::ChangeListener
    {
        explicit DeviceChoiceSaver (juce::AudioDeviceManager& m) : manager (m) { manager.addChangeListener (this); }
        ~DeviceChoiceSaver() override { manager.removeChangeListener (this); }
        void changeListenerCallback (juce::ChangeBroadcaster*) override { AudioDeviceMemory::save (manager); }
        juce::AudioDeviceManager& manager;
    };
    deviceChoiceSaver = std::make_unique<DeviceChoiceSaver> (deviceManager);

    SettingsDialog::showDialog (
        aiService.settings, &midiManager, &deviceManager, this, aiService.getSessionLogger(),
        [safeThis = juce::Component::SafePointer<MainComponent> (this), afterClose = std::move (afterClose)]
        {
            juce::MessageManager::callAsync (
                [safeThis, afterClose]
                {
                    if (safeThis == nullptr)
                        return;
                    safeThis->settingsClosed();
                    if (afterClose)
                        afterClose();
                });
        });
}

void MainComponent::settingsClosed()
{
    deviceChoiceSaver.reset();
    // The dialog edited the live settings in place; the assistant and the window follow them now.
    aiService.applySettings (aiService.settings);
    updateChatReady();
    logCurrentSessionMeta();
    updateTooltipVisibility();
    chatPanel.setVisualizerMode (aiService.settings.showVisualizer, aiService.settings.visualizerType);
    applyDiagnosticsSettings();
}

void MainComponent::updateChatReady()
{
    chatPanel.setAiReady (AiSettings::isConfiguredForUse (aiService.settings), {});
}

void MainComponent::updateTooltipVisibility()
{
    if (aiService.settings.showTooltips && tooltipWindow == nullptr)
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 700);
    else if (!aiService.settings.showTooltips)
        tooltipWindow.reset();
}

void MainComponent::logCurrentSessionMeta()
{
    if (auto* logger = aiService.getSessionLogger())
    {
        const auto& settings = aiService.settings;
        logger->logSessionMeta (settings.aiProvider, settings.cloudPreset,
                                settings.aiProvider == "local" ? settings.localModel : settings.cloudModel);
    }
}

void MainComponent::setUpBottomBar()
{
    bottomBar.addTo (*this);
    bottomBar.saveButton.onClick = [this] { patchManager.save (this, chatConversation); };
    bottomBar.saveMenuButton.onClick = [this] { showSaveMenu(); };
    bottomBar.loadButton.onClick = [this] { patchManager.load (this, chatConversation); };
    bottomBar.initButton.onClick = [this] { patchManager.init (this, chatConversation); };
    bottomBar.settingsButton.onClick = [this] { openSettings(); };

    // What is on screen at start-up is the reference the asterisk compares against.
    patchManager.takeSnapshot();
    patchManager.onPatchChanged = [this] { updateStatusBar(); };
    updateStatusBar();
}

void MainComponent::showSaveMenu()
{
    BottomBar::createSaveMenu().showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (&bottomBar.saveMenuButton),
        [safeThis = juce::Component::SafePointer<MainComponent> (this)] (int item)
        {
            if (safeThis != nullptr)
                safeThis->handleSaveMenuResult (item);
        });
}

void MainComponent::handleSaveMenuResult (int item)
{
    if (item == BottomBar::saveAsItem)
        patchManager.saveAs (this, chatConversation);
    else if (item == BottomBar::saveAsCopyItem)
        patchManager.saveAsCopy (this, chatConversation);
}

void MainComponent::requestQuit()
{
    // The question box runs its own loop; a second close click meanwhile must not stack a second question, and a
    // Save As chooser that is still open will answer the first one.
    if (quitQuestionOpen || patchManager.isChooserOpen())
        return;

    quitQuestionOpen = true;
    patchManager.whenSafeToClose (this, chatConversation,
                                  [safeThis = juce::Component::SafePointer<MainComponent> (this)]
                                  {
                                      if (safeThis != nullptr && safeThis->quit)
                                          safeThis->quit();
                                  });
    quitQuestionOpen = false;
}

void MainComponent::updateStatusBar()
{
    bottomBar.patchNameLabel.setText (patchManager.getDisplayName(), juce::dontSendNotification);
}

MainComponent::~MainComponent()
{
    ParamLockUI::askTembraCallback() = nullptr;
    onboarding.reset();
    deviceChoiceSaver.reset();
    if (auto* logger = aiService.getSessionLogger())
        logger->finalizeSession();
    stopTimer();
    midiManager.detachCallback();
    midiManager.onMappingLearned = nullptr;
    midiManager.onLearnTargetReplaced = nullptr;
    midiManager.onMappingsCleared = nullptr;
    midiManager.onSaveFailed = nullptr;
    resumeHandler.reset(); // the device closing below must not look like one that vanished
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    shutdownAudio();
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::background);

    const auto bottomStrip = getLocalBounds().removeFromBottom (juce::jmin (bottomBarHeight, getHeight()));
    g.setColour (Theme::panelDark);
    g.fillRect (bottomStrip);
    g.setColour (Theme::inactive.withAlpha (0.3f));
    g.fillRect (bottomStrip.withHeight (1));
}

void MainComponent::resized()
{
    auto content = getLocalBounds();
    if (updateBanner != nullptr && updateBanner->isVisible())
        updateBanner->setBounds (content.removeFromTop (juce::jmin (UpdateNudgeBanner::height, content.getHeight())));
    bottomBar.layOut (content.removeFromBottom (juce::jmin (bottomBarHeight, content.getHeight())));

    // The right quarter is the assistant's side.
    synthPanel.setBounds (content.removeFromLeft (juce::jmin (content.getWidth(), (int) (content.getWidth() * 0.75))));
    chatPanel.setBounds (content);
}

void MainComponent::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    processor.prepareToPlay (sampleRate, samplesPerBlockExpected);
    visualizerFeed.setSampleRate (sampleRate);
}

void MainComponent::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    blockMidi.clear();
    pendingMidi.drainInto (blockMidi);
    keyboardState.processNextMidiBuffer (blockMidi, 0, info.numSamples, true);

    // The device hands over a buffer that starts at sample 0 and covers the whole block.
    jassert (info.startSample == 0 && info.numSamples == info.buffer->getNumSamples());
    processor.processBlock (*info.buffer, blockMidi);
    // After master volume: the displays show exactly what the device plays.
    visualizerFeed.pushAudioBlock (*info.buffer, info.startSample, info.numSamples, processor.modFrame);
}

void MainComponent::releaseResources()
{
    processor.releaseResources();
}

void MainComponent::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    // Learn and mapped parameters first; the synth hears every controller too, mapped or not.
    if (message.isController())
        midiManager.handleCC (message.getControllerNumber(), message.getControllerValue());
    queueMidi (message);
}

void MainComponent::queueMidi (const juce::MidiMessage& message)
{
    // A full queue means over a thousand messages inside one block; dropping the surplus is the only
    // real-time safe answer.
    pendingMidi.push (message);
}

bool MainComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Esc cancels a pending MIDI learn first, then stops a pending assistant request, wherever the focus is.
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
        return chatPanel.handleEscape();

    if (key.getModifiers().isCommandDown())
    {
        const auto letter = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
        if (letter == 'Z')
        {
            if (key.getModifiers().isShiftDown())
                paramStateManager.redo();
            else
                paramStateManager.undo();
            return true;
        }
        if (letter == 'N')
        {
            patchManager.init (this, chatConversation);
            return true;
        }
        if (letter == 'O')
        {
            patchManager.load (this, chatConversation);
            return true;
        }
        if (letter == 'S')
        {
            patchManager.save (this, chatConversation);
            return true;
        }
        if (letter == 'Q')
        {
            requestQuit();
            return true;
        }
    }
    else if (key.getKeyCode() == juce::KeyPress::spaceKey)
    {
        // Exactly what the play button does, fallback pattern included.
        keyboardStrip->togglePlay();
        return true;
    }

    const auto character = juce::CharacterFunctions::toUpperCase (key.getTextCharacter());
    if (!key.getModifiers().isCommandDown() && (character == 'X' || character == 'Z'))
    {
        shiftOctave (character == 'X' ? 1 : -1);
        return true;
    }

    const int octave = (int) processor.apvts.getRawParameterValue ("keyboard_octave")->load();
    if (!ComputerKeyboard::semitoneFor (character).has_value())
        return false;
    if (const auto note = computerKeyboard.press (character, octave))
    {
        queueMidi (juce::MidiMessage::noteOn (1, *note, 0.8f));
        return true;
    }
    return false;
}

bool MainComponent::keyStateChanged (bool, juce::Component*)
{
    const auto released = computerKeyboard.releaseKeysThatAreUp (
        [] (int keyCode) { return juce::KeyPress::isKeyCurrentlyDown (keyCode); });
    for (int note : released)
        queueMidi (juce::MidiMessage::noteOff (1, note, (juce::uint8) 0));
    return !released.isEmpty();
}

void MainComponent::shiftOctave (int delta)
{
    auto* parameter = processor.apvts.getParameter ("keyboard_octave");
    const int octave = (int) processor.apvts.getRawParameterValue ("keyboard_octave")->load();
    const int next = juce::jlimit (0, 7, octave + delta);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) next));
}

void MainComponent::createParameterAttachments()
{
    panelBindings.createParameterAttachments();
}

void MainComponent::setupWaveformButtonCallbacks()
{
    panelBindings.setupWaveformButtonCallbacks();
}

void MainComponent::timerCallback()
{
    updateStatusBar();
    // Assistant replies, undo and patches change the wave shapes without a click.
    panelBindings.syncButtonGroups();
    synthPanel.updateKeyboardRange ((int) processor.apvts.getRawParameterValue ("keyboard_octave")->load());
    midiManager.checkForDeviceChanges();
}
