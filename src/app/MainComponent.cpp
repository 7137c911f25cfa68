/*
 * Runs the standalone app around one instrument: an InstrumentView, the audio device, the MIDI
 * manager and the computer keys. It serves as the audio source, MIDI input callback and key
 * listener. Device MIDI and computer-key notes both go into pendingMidi; getNextAudioBlock drains
 * that queue into a preallocated buffer each block and hands it to the processor. Controllers also
 * reach the MIDI manager for learn and mapping. Startup dialogs are chained on the message thread,
 * each waiting for the previous one to close: the unreadable-settings notice, the sharing notice,
 * log backfill, then onboarding. The destructor detaches callbacks and the resume handler before
 * shutting the audio down.
 */
#include "app/MainComponent.h"

#include "app/AudioDeviceMemory.h"
#include "app/OnboardingDialogs.h"
#include "editor/SettingsDialog.h"

MainComponent::MainComponent()
{
    OnboardingDialogs::Links links;
    // The onboarding dialogs reach the app only through these callbacks, which route settings,
    // system messages and applied settings back to this component and the view.
    links.openSettings = [this] (std::function<void()> closed) { openSettings (std::move (closed)); };
    links.addSystemMessage = [this] (const juce::String& text)
    { instrument.getConversation().addMessage (ChatMessage::system (text)); };
    links.settingsChanged = [this] { view.applySettings(); };
    onboardingHost = std::make_unique<OnboardingDialogs> (*this, std::move (links));

    // Sized once for a full pending queue, so clearing and draining in the audio callback do not
    // need to allocate.
    blockMidi.ensureSize ((size_t) PendingMidiQueue::bufferBytesForFullQueue());

    addAndMakeVisible (view);
    setSize (defaultWidth, defaultHeight);
    openAudioDevice();

    // Created after the device opens; when a device comes back, the processor is prepared again
    // against deviceManager's current device.
    resumeHandler = std::make_unique<AudioDeviceResumeHandler> (deviceManager);
    resumeHandler->onDeviceResumed = [this]
    { AudioDeviceResumeHandler::reprepareForCurrentDevice (deviceManager, processor); };

    // The timer only polls for MIDI devices coming and going, four times a second.
    startTimer (250);
    midiManager.openRememberedDevices();

    setWantsKeyboardFocus (true);
    // The component listens to its own keys, including those its children do not consume, for
    // shortcuts and computer-key notes.
    addKeyListener (this);
    connectMidi();

    queueStartupDialogs();
    startUpdateCheck();
    instrument.logSettingsInUse();
}

void MainComponent::connectMidi()
{
    // All four are called on the message thread.
    midiManager.onMappingLearned = [this] (int, const juce::String&) { view.refreshMidiIndicators(); };
    midiManager.onLearnTargetReplaced = [this] (const juce::String&) { view.refreshMidiIndicators(); };
    midiManager.onMappingsCleared = [this] { view.refreshMidiIndicators(); };
    midiManager.onSaveFailed = [] (const juce::String& message) {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "MIDI Settings Not Saved",
                                                message);
    };
}

void MainComponent::maybeRunLegacyBackfill()
{
    backfillTrigger.maybeRun (instrument.getSettings(), instrument.getBugReportUploader(),
                              instrument.getSessionLogger());
}

void MainComponent::startUpdateCheck()
{
    // Kept in a member so the asynchronous check has an owner; the SafePointer drops a result that
    // arrives after the component is gone.
    updateChecker = std::make_unique<UpdateChecker> (instrument.getSettings().bugReportEndpoint);
    updateChecker->checkAsync (
        [safeThis = juce::Component::SafePointer<MainComponent> (this)] (std::optional<UpdateInfo> update)
        {
            // No update (an empty optional) shows nothing.
            if (safeThis != nullptr && update.has_value())
                safeThis->showUpdateNotice (*update);
        });
}

void MainComponent::showUpdateNotice (const UpdateInfo& update)
{
    // A new banner replaces any earlier one held in the member.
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
    // resized() gives the view the full height again once the banner is hidden.
    resized();
}

void MainComponent::openAudioDevice()
{
    // The sound card chosen in an earlier run, or the system's default when none was chosen or it is gone.
    const auto remembered = AudioDeviceMemory::load();
    // No inputs and two outputs; a null remembered state lets the device manager choose its
    // default device.
    setAudioChannels (0, 2, remembered.get());
    const auto notice = AudioDeviceMemory::fallbackNotice (remembered.get(), deviceManager);
    // The notice is posted to the message loop rather than added during construction.
    if (notice.isNotEmpty())
        juce::MessageManager::callAsync (
            [safeThis = juce::Component::SafePointer<MainComponent> (this), notice]
            {
                if (safeThis != nullptr)
                    safeThis->instrument.getConversation().addMessage (ChatMessage::system (notice));
            });
}

void MainComponent::queueStartupDialogs()
{
    // Queued, so they appear once the window is on screen, one after the other: what became of unreadable
    // settings, the notice about sharing, then provider onboarding.
    const auto plan = StartupDialogs::planFor (instrument.getSettings());
    const auto unreadableSettings = StartupDialogs::unreadableSettingsText (instrument.getSettings());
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
            // With no unreadable settings, or no presenter to show them, startup goes straight to
            // the next steps.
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
        // When no sharing notice is due, backfill runs now. When a notice is due but no presenter
        // exists, backfill is skipped, and only onboarding may still run.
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
                         // The notice is recorded as seen before backfill runs, so the next
                         // startup's plan no longer asks for it.
                         StartupDialogs::recordSharingNoticeSeen (safeThis->instrument.getSettings());
                         safeThis->maybeRunLegacyBackfill();
                         if (plan.runOnboarding)
                             safeThis->startOnboarding();
                     });
}

void MainComponent::startOnboarding()
{
    // Without an onboarding host, onboarding does not start.
    if (onboardingHost == nullptr)
        return;
    onboarding = std::make_unique<OnboardingFlow> (instrument.getSettings(), *onboardingHost);
    onboarding->start();
}

void MainComponent::openSettings (std::function<void()> afterClose)
{
    // Saves the device choice on every change the device manager broadcasts, and only while the
    // dialog is open.
    struct DeviceChoiceSaver : juce::ChangeListener
    {
        explicit DeviceChoiceSaver (juce::AudioDeviceManager& m) : manager (m) { manager.addChangeListener (this); }
        ~DeviceChoiceSaver() override { manager.removeChangeListener (this); }
        void changeListenerCallback (juce::ChangeBroadcaster*) override { AudioDeviceMemory::save (manager); }
        juce::AudioDeviceManager& manager;
    };
    // A fresh saver each time; any earlier one unregisters in its destructor when it is replaced.
    deviceChoiceSaver = std::make_unique<DeviceChoiceSaver> (deviceManager);

    SettingsDialog::showDialog (
        instrument.getSettings(), &midiManager, &deviceManager, this, instrument.getSessionLogger(),
        [safeThis = juce::Component::SafePointer<MainComponent> (this), afterClose = std::move (afterClose)]
        {
            // Deferred one message-loop turn, then settingsClosed applies the settings before
            // afterClose runs, so the caller sees them already applied.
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
    // Device changes after the dialog closes are no longer saved.
    deviceChoiceSaver.reset();
    view.applySettings();
    maybeRunLegacyBackfill();
}

void MainComponent::requestQuit()
{
    // The question box runs its own loop; a second close click meanwhile must not stack a second question, and a
    // Save As chooser that is still open will answer the first one.
    if (quitQuestionOpen || instrument.getPatchManager().isChooserOpen())
        return;

    quitQuestionOpen = true;
    // Quit runs only when the patch manager reports that closing is safe, the component still
    // exists and a quit action is set.
    instrument.getPatchManager().whenSafeToClose (this, instrument.getConversation(),
                                                  [safeThis = juce::Component::SafePointer<MainComponent> (this)]
                                                  {
                                                      if (safeThis != nullptr && safeThis->quit)
                                                          safeThis->quit();
                                                  });
    quitQuestionOpen = false;
}

MainComponent::~MainComponent()
{
    // Onboarding and the saver go first, then the timer and every MIDI callback, so nothing calls
    // into the view while audio shuts down.
    onboarding.reset();
    deviceChoiceSaver.reset();
    stopTimer();
    midiManager.detachCallback();
    midiManager.onMappingLearned = nullptr;
    midiManager.onLearnTargetReplaced = nullptr;
    midiManager.onMappingsCleared = nullptr;
    midiManager.onSaveFailed = nullptr;
    resumeHandler.reset(); // the device closing below must not look like one that vanished
    shutdownAudio();
}

void MainComponent::resized()
{
    auto content = getLocalBounds();
    // The banner takes room only while it is visible; a hidden banner gives its strip back to the
    // view.
    if (updateBanner != nullptr && updateBanner->isVisible())
        updateBanner->setBounds (content.removeFromTop (juce::jmin (UpdateNudgeBanner::height, content.getHeight())));
    view.setBounds (content);
}

void MainComponent::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    // The processor takes the sample rate first, the reverse of this callback's order.
    processor.prepareToPlay (sampleRate, samplesPerBlockExpected);
    visualizerFeed.setSampleRate (sampleRate);
}

void MainComponent::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // Cleared without freeing, so the preallocated space is reused each block.
    blockMidi.clear();
    pendingMidi.drainInto (blockMidi);
    // Adds the on-screen keyboard's notes to the same buffer (true injects them), so both sources
    // reach the processor together.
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
    // Every message, controller or not, is queued for the next audio block.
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
    // The view's shortcuts take precedence over quitting and notes.
    if (view.handleShortcut (key))
        return true;
    if (key.getModifiers().isCommandDown())
    {
        // Command+Q is the only Command key handled here; any other is left unconsumed.
        if (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode()) != 'Q')
            return false;
        requestQuit();
        return true;
    }

    // The typed character is upper-cased, so Shift does not change which note or octave key
    // matches.
    const auto character = juce::CharacterFunctions::toUpperCase (key.getTextCharacter());
    if (!key.getModifiers().isCommandDown() && (character == 'X' || character == 'Z'))
    {
        // X raises and Z lowers the octave; shiftOctave clamps the result.
        shiftOctave (character == 'X' ? 1 : -1);
        return true;
    }

    const int octave = (int) processor.apvts.getRawParameterValue ("keyboard_octave")->load();
    // Keys that map to no semitone are not consumed, so other handlers can still see them.
    if (!ComputerKeyboard::semitoneFor (character).has_value())
        return false;
    // When press yields no note, the key is not consumed; otherwise a note-on goes out on channel
    // 1 at velocity 0.8.
    if (const auto note = computerKeyboard.press (character, octave))
    {
        queueMidi (juce::MidiMessage::noteOn (1, *note, 0.8f));
        return true;
    }
    return false;
}

bool MainComponent::keyStateChanged (bool, juce::Component*)
{
    // Asks which held keys are no longer down; each returned note gets a note-off on channel 1 at
    // velocity 0.
    const auto released = computerKeyboard.releaseKeysThatAreUp (
        [] (int keyCode) { return juce::KeyPress::isKeyCurrentlyDown (keyCode); });
    for (int note : released)
        queueMidi (juce::MidiMessage::noteOff (1, note, (juce::uint8) 0));
    // Consumed only when at least one note-off was sent.
    return !released.isEmpty();
}

void MainComponent::shiftOctave (int delta)
{
    auto* parameter = processor.apvts.getParameter ("keyboard_octave");
    const int octave = (int) processor.apvts.getRawParameterValue ("keyboard_octave")->load();
    // Clamped to octaves 0 to 7: at octave 7, pressing X gives 7 + 1 = 8, which becomes 7 again.
    const int next = juce::jlimit (0, 7, octave + delta);
    // The plain octave is converted to the parameter's normalised range, and the change is
    // notified so attachments and the view's keyboard range follow it.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) next));
}

void MainComponent::timerCallback()
{
    // The only periodic work is checking for MIDI devices that appeared or vanished.
    midiManager.checkForDeviceChanges();
}
