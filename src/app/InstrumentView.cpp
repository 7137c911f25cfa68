/*
 * Builds and wires the window onto one Instrument: the synth panel with its keyboard strip, the
 * chat panel, the bottom patch bar, a patch browser and a MIDI-learn notice. The constructor hooks
 * callbacks into objects the instrument keeps (patch manager, state manager, AI service, the
 * global ParamLockUI callback). The destructor clears each of them, because they outlive the view.
 * Changes that arrive without a click are caught by poll(), which a RefreshPoll runs every 250 ms
 * to refresh the patch name, undo buttons, learn notice, waveform buttons and keyboard range.
 * handleShortcut consumes Esc, Command letters and space for whoever forwards keys to it, and
 * resized() places the bar, panels, notices and browser.
 */
#include "app/InstrumentView.h"

#include "editor/ParamLockUI.h"
#include "engine/ParameterMetadata.h"
#include "instrument/DiagnosticsLinks.h"
#include "ui/Theme.h"
#include "visualizers/OwnershipAttribution.h"

InstrumentView::InstrumentView (Instrument& instrumentToShow, juce::MidiKeyboardState& keyboardState, Links viewLinks) :
    instrument (instrumentToShow), links (std::move (viewLinks)),
    panelBindings (instrument.getProcessor().apvts, synthPanel)
{
    auto& processor = instrument.getProcessor();
    auto& stateManager = instrument.getStateManager();

    // The look-and-feel becomes the process-wide default; the destructor resets that default only
    // while it is still this one.
    lookAndFeel.stateManager = &stateManager;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    chatPanel.showConversation (instrument.getConversation());
    addAndMakeVisible (synthPanel);
    addAndMakeVisible (chatPanel);
    setUpBottomBar();

    // panelBindings is constructed after synthPanel (member order), so the controls it attaches to
    // already exist here.
    panelBindings.createParameterAttachments();
    synthPanel.setKeyboardState (&keyboardState);
    // The strip is made here and handed to the synth panel, which keeps it; keyboardStrip stays as
    // a non-owning pointer for the new-patch hook, the space bar and the accessible titles.
    auto strip = std::make_unique<KeyboardControlPanel> (processor.apvts, processor.sequencePlayer);
    strip->setParameterStateManager (&stateManager);
    strip->setKeyboardState (&keyboardState);
    keyboardStrip = strip.get();
    synthPanel.setKeyboardControlPanel (std::move (strip));
    // A new patch makes the strip forget its remembered choices; the destructor sets this hook
    // back to null since the patch manager outlives the view.
    instrument.getPatchManager().onNewPatch = [this] { keyboardStrip->forgetChoices(); };
    synthPanel.setMidiManager (links.midiManager);
    synthPanel.setParameterStateManager (&stateManager);
    // Returns true only when a learn was pending and has been cancelled; the indicators and notice
    // are refreshed right away instead of waiting for the next poll.
    chatPanel.escapeTakenElsewhere = [this]
    {
        // Escape means something here only while a control waits for a controller.
        auto* midi = links.midiManager;
        if (midi == nullptr || !midi->isLearning())
            return false;
        midi->cancelLearn();
        refreshMidiIndicators();
        updateMidiLearnNotice();
        repaint();
        return true;
    };

    // Posted by the manager: the message may arrive after the view has gone.
    stateManager.onStateChanged = [safeThis = juce::Component::SafePointer<InstrumentView> (this)]
    {
        if (safeThis != nullptr)
        {
            safeThis->updateUndoButtons();
            safeThis->synthPanel.repaint();
            safeThis->refreshVisualizerColours();
        }
    };

    panelBindings.setupWaveformButtonCallbacks();
    // Wired before anything can be sent, so promptRetry records every prompt that leaves the chat.
    connectChat();
    updateChatReady();
    updateTooltipVisibility();
    const auto& settings = instrument.getSettings();
    chatPanel.setVisualizerMode (settings.showVisualizer, settings.visualizerType);
    refreshVisualizerColours();

    // Added hidden; updateMidiLearnNotice shows it and re-lays out the view when learning starts.
    addChildComponent (midiLearnNotice);
    // Controls without a text of their own get an accessible name.
    chatPanel.getInputEditor().setTitle ("Message to Tembra");
    if (auto* keyboard = synthPanel.getKeyboard())
        keyboard->setTitle ("On-screen keyboard");
    keyboardStrip->getPlayButton().setTitle ("Play or stop the demo pattern");
    auto& patternBox = keyboardStrip->getSequenceSelector();
    // When the parameter has no metadata, the title falls back to a fixed name and no description
    // is set.
    const auto* pattern = ParameterMetadata::getParameterInfo ("demo_sequence");
    patternBox.setTitle (pattern != nullptr ? pattern->displayName : juce::String ("Demo pattern"));
    if (pattern != nullptr)
        patternBox.setDescription (pattern->description);

    // Focus moves between the chat box and the instrument; the hint follows it.
    setWantsKeyboardFocus (true);
    // Registered globally so the keys hint follows focus into and out of the chat box, even when
    // focus moves between other components; removed first in the destructor.
    juce::Desktop::getInstance().addFocusChangeListener (this);

    // "Ask Tembra about this parameter" in any control's menu puts that parameter into the chat's focus bar.
    ParamLockUI::askTembraCallback() = [this] (const juce::String& paramId) { chatPanel.addParameterFocus (paramId); };

    // The built-in assistant's "Open Settings" button opens the dialog this view opens.
    instrument.getAIService().setSettingsOpener (
        [this]
        {
            // Only when the owner supplied an opener; the `closed` action is left empty here.
            if (links.openSettings)
                links.openSettings ({});
        });
}

InstrumentView::~InstrumentView()
{
    // Every hook installed on shared objects is undone, because the desktop, the instrument and
    // its managers outlive this view and would otherwise call into a destroyed one.
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    ParamLockUI::askTembraCallback() = nullptr;
    instrument.getAIService().setSettingsOpener (nullptr);
    auto& patchManager = instrument.getPatchManager();
    patchManager.onNewPatch = nullptr;
    patchManager.onPatchChanged = nullptr;
    instrument.getStateManager().onStateChanged = nullptr;
    // If something else made itself the default meanwhile, it is left in place.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void InstrumentView::refreshVisualizerColours()
{
    // The snapshot is rebuilt from the current parameter tree and state manager on each call, so
    // colours follow undo and patch loads.
    chatPanel.getVisualizers().setAttribution (
        OwnershipAttribution::buildSnapshot (instrument.getProcessor().apvts, &instrument.getStateManager()));
}

void InstrumentView::refreshMidiIndicators()
{
    // Passing the manager again is how the panel is made to show the learn marks afresh; the
    // notice is checked in the same step.
    synthPanel.setMidiManager (links.midiManager);
    updateMidiLearnNotice();
}

void InstrumentView::updateMidiLearnNotice()
{
    auto* midi = links.midiManager;
    const bool learning = midi != nullptr && midi->isLearning();
    // While learning, the no-input warning is refreshed on every call, since inputs can be
    // switched on or off while the notice shows.
    if (learning)
        midiLearnNotice.setWarnNoInput (!MidiLearnNotice::anyInputOn (*midi));
    // Layout is redone only when visibility actually flips; the poll calls this four times a
    // second.
    if (midiLearnNotice.isVisible() == learning)
        return;
    midiLearnNotice.setVisible (learning);
    // resized() gives the notice a strip at the top of the chat column, or hands that strip back
    // to the chat.
    resized();
}

void InstrumentView::connectChat()
{
    auto& aiService = instrument.getAIService();
    auto& conversation = instrument.getConversation();
    // Each send first records the text with promptRetry, so an Error reply that follows can return
    // it to the box.
    chatPanel.onSendMessage =
        [this, &aiService, &conversation] (const juce::String& text, const PromptOverrides& overrides)
    {
        promptRetry.promptSent (text);
        aiService.handleUserMessage (text, conversation, overrides);
    };
    chatPanel.onParameterQuestion =
        [this, &aiService, &conversation] (const juce::StringArray& ids, const juce::String& text)
    {
        // Parameter questions are recorded the same way, so they can be retried too.
        promptRetry.promptSent (text);
        aiService.handleParameterQuestionPath (ids, text, conversation);
    };
    chatPanel.handKeysToInstrument = [this] { handKeysToInstrument(); };
    // Stop and Esc end whatever the chat waits for: a match or fix first, else the assistant's request.
    chatPanel.onStopRequest = [this, &aiService, &conversation]
    {
        // stop() returns false when no match or fix was running; only then is the assistant's
        // pending request cancelled.
        if (!instrument.getSoundMatch().stop())
            aiService.cancelPendingRequest (conversation);
    };
    chatPanel.onVisualizerTypeChanged = [this] (const juce::String& type)
    {
        auto& settings = instrument.getSettings();
        // The chosen display is saved at once, not only when the settings dialog closes.
        settings.visualizerType = type;
        settings.save();
        chatPanel.setVisualizerMode (settings.showVisualizer, type);
    };
}

void InstrumentView::applySettings()
{
    // The dialog edited the live settings in place; the assistant and the view follow them now.
    const auto& settings = instrument.getSettings();
    instrument.getAIService().applySettings (settings);
    updateChatReady();
    instrument.logSettingsInUse();
    updateTooltipVisibility();
    chatPanel.setVisualizerMode (settings.showVisualizer, settings.visualizerType);
    // Upload settings are applied only when the instrument has an uploader.
    if (auto* uploader = instrument.getBugReportUploader())
        applyUploadSettings (*uploader, settings);
}

void InstrumentView::updateChatReady()
{
    // Without a model set up the built-in assistant answers, so the chat always takes messages.
    chatPanel.setAiReady (true, {});
}

void InstrumentView::updateTooltipVisibility()
{
    const auto show = instrument.getSettings().showTooltips;
    // The window is created only on the switch from off to on; repeated calls while on keep the
    // existing one, so no second window appears.
    if (show && tooltipWindow == nullptr)
    {
        // Tooltips appear after the mouse rests for 700 ms.
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 700);
        // The window follows the mouse at 8 Hz, as its own timer would, but without waking the app for it.
        tooltipPoll = RefreshPoll::takeOverTimerOf<juce::TooltipWindow> (*tooltipWindow, 123.0);
    }
    else if (!show)
    {
        // The poll is dropped before the window it drives.
        tooltipPoll.reset();
        tooltipWindow.reset();
    }
}

void InstrumentView::setUpBottomBar()
{
    auto& patchManager = instrument.getPatchManager();
    auto& conversation = instrument.getConversation();
    bottomBar.addTo (*this);
    bottomBar.saveButton.onClick = [this, &patchManager, &conversation] { patchManager.save (this, conversation); };
    bottomBar.saveMenuButton.onClick = [this] { showSaveMenu(); };
    bottomBar.loadButton.onClick = [this, &patchManager, &conversation] { patchManager.load (this, conversation); };
    bottomBar.initButton.onClick = [this, &patchManager, &conversation] { patchManager.init (this, conversation); };
    // Opened from the bar, the settings carry no after-close action.
    bottomBar.settingsButton.onClick = [this] { links.openSettings ({}); };
    auto& stateManager = instrument.getStateManager();
    bottomBar.undoButton.onClick = [this, &stateManager]
    {
        stateManager.undo();
        // The buttons update straight after the click; poll() would otherwise catch the change
        // only within 250 ms.
        updateUndoButtons();
    };
    bottomBar.redoButton.onClick = [this, &stateManager]
    {
        stateManager.redo();
        updateUndoButtons();
    };
    // Previous and next step one entry through the installed list.
    bottomBar.previousPatchButton.onClick = [this] { stepPatch (-1); };
    bottomBar.nextPatchButton.onClick = [this] { stepPatch (1); };
    bottomBar.browseButton.onClick = [this] { togglePatchBrowser(); };
    patchBrowser.onChoose = [this] (const PatchLibrary::Entry& entry) { choosePatch (entry); };
    patchBrowser.onDismiss = [this] { patchBrowser.setVisible (false); };
    patchBrowser.setOpener (&bottomBar.browseButton);
    addChildComponent (patchBrowser);

    // The patch name label follows every patch change; the destructor clears this hook.
    patchManager.onPatchChanged = [this] { updateStatusBar(); };
    updateStatusBar();
}

void InstrumentView::togglePatchBrowser()
{
    if (patchBrowser.isVisible())
    {
        patchBrowser.setVisible (false);
        return;
    }
    // The installed list is rescanned each time the browser opens, so patches saved since the last
    // opening appear; the current file is passed along with it.
    patchBrowser.setEntries (PatchLibrary::scanInstalled(), instrument.getPatchManager().getCurrentFile());
    layOutPatchBrowser();
    patchBrowser.setVisible (true);
    // Brought to the front and given keyboard focus.
    patchBrowser.toFront (true);
}

void InstrumentView::choosePatch (const PatchLibrary::Entry& entry)
{
    // The browser is hidden before loading begins.
    patchBrowser.setVisible (false);
    instrument.getPatchManager().loadChosen (this, instrument.getConversation(), entry.file);
}

void InstrumentView::stepPatch (int step)
{
    auto& patchManager = instrument.getPatchManager();
    // When neighbour yields nothing for this step, no patch is loaded.
    if (const auto next = PatchLibrary::neighbour (PatchLibrary::scanInstalled(), patchManager.getCurrentFile(), step))
        patchManager.loadChosen (this, instrument.getConversation(), next->file);
}

void InstrumentView::layOutPatchBrowser()
{
    // Above the patch bar, starting at the browser's button, inside the window however small it is.
    const auto above = getLocalBounds().withTrimmedBottom (juce::jmin (BottomBar::height, getHeight()));
    const auto width = juce::jmin (PatchBrowser::preferredWidth, above.getWidth());
    const auto height = juce::jmin (PatchBrowser::preferredHeight, above.getHeight());
    // If the area is 900 px wide, the browser is 400 px wide and the button sits at x = 700, then
    // x is clamped to 900 − 400 = 500. That keeps the right edge inside the window, and the bottom
    // edge sits on top of the bar.
    const auto x = juce::jlimit (0, juce::jmax (0, above.getWidth() - width), bottomBar.browseButton.getX());
    patchBrowser.setBounds (x, above.getBottom() - height, width, height);
}

void InstrumentView::showSaveMenu()
{
    // The menu runs asynchronously, so the result is handled only if the view still exists when it
    // arrives.
    BottomBar::createSaveMenu().showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (&bottomBar.saveMenuButton),
        [safeThis = juce::Component::SafePointer<InstrumentView> (this)] (int item)
        {
            if (safeThis != nullptr)
                safeThis->handleSaveMenuResult (item);
        });
}

void InstrumentView::handleSaveMenuResult (int item)
{
    auto& patchManager = instrument.getPatchManager();
    // Any other value, including 0 for a dismissed menu, matches no branch and does nothing.
    if (item == BottomBar::saveAsItem)
        patchManager.saveAs (this, instrument.getConversation());
    else if (item == BottomBar::saveAsCopyItem)
        patchManager.saveAsCopy (this, instrument.getConversation());
    else if (item == BottomBar::matchSoundItem)
        chooseSoundToMatch();
}

void InstrumentView::chooseSoundToMatch()
{
    PatchManager::ChooserRequest request;
    request.title = juce::String (juce::CharPointer_UTF8 ("Match a Sound\xe2\x80\xa6"));
    request.startFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    request.pattern = SoundMatchRunner::audioFilePatterns;
    instrument.getPatchManager().dialogs.chooseFile (
        request,
        [safeThis = juce::Component::SafePointer<InstrumentView> (this)] (const juce::File& chosen)
        {
            // An empty File means the chooser was cancelled.
            if (safeThis != nullptr && chosen != juce::File())
                safeThis->instrument.getSoundMatch().startMatch (chosen);
        });
}

bool InstrumentView::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Any non-empty drag is accepted here; filesDropped decides what to do with the files.
    return !files.isEmpty();
}

void InstrumentView::filesDropped (const juce::StringArray& files, int, int)
{
    // One sound is matched at a time: the first audio file among those dropped.
    for (const auto& path : files)
        if (SoundMatchRunner::isAudioFileName (juce::File (path)))
        {
            instrument.getSoundMatch().startMatch (juce::File (path));
            return;
        }
    // When none of the names looks like an audio file, the first dropped file is still handed to
    // the sound match.
    if (!files.isEmpty())
        instrument.getSoundMatch().startMatch (juce::File (files[0]));
}

void InstrumentView::updateStatusBar()
{
    bottomBar.patchNameLabel.setText (instrument.getPatchManager().getDisplayName(), juce::dontSendNotification);
}

bool InstrumentView::handleShortcut (const juce::KeyPress& key)
{
    // Esc cancels a pending MIDI learn first, then stops a pending assistant request, wherever the focus is.
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        // An open patch browser takes Esc before anything else; otherwise the chat panel's
        // handleEscape result is returned.
        if (patchBrowser.isVisible())
        {
            patchBrowser.setVisible (false);
            return true;
        }
        return chatPanel.handleEscape();
    }

    auto& patchManager = instrument.getPatchManager();
    auto& conversation = instrument.getConversation();
    if (key.getModifiers().isCommandDown())
    {
        // Letter key codes are upper-cased, so Command+z and Command+Z both match.
        const auto letter = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
        switch (letter)
        {
            case 'Z':
                // Shift+Command+Z redoes, as does Command+Y below; the buttons follow at once.
                if (key.getModifiers().isShiftDown())
                    instrument.getStateManager().redo();
                else
                    instrument.getStateManager().undo();
                updateUndoButtons();
                return true;
            case 'Y':
                instrument.getStateManager().redo();
                updateUndoButtons();
                return true;
            case 'N':
                patchManager.init (this, conversation);
                return true;
            case 'O':
                patchManager.load (this, conversation);
                return true;
            case 'S':
                patchManager.save (this, conversation);
                return true;
            // Other Command keys are left unconsumed for the caller to handle.
            default:
                return false;
        }
    }
    if (key.getKeyCode() == juce::KeyPress::spaceKey)
    {
        // Exactly what the play button does, fallback pattern included.
        keyboardStrip->togglePlay();
        return true;
    }
    return false;
}

void InstrumentView::paint (juce::Graphics& g)
{
    g.fillAll (Theme::background);

    // This uses the same capped strip height that resized() gives the bar; a 1-px line at reduced
    // alpha marks the strip's top edge.
    const auto bottomStrip = getLocalBounds().removeFromBottom (juce::jmin (BottomBar::height, getHeight()));
    g.setColour (Theme::panelDark);
    g.fillRect (bottomStrip);
    g.setColour (Theme::inactive.withAlpha (0.3f));
    g.fillRect (bottomStrip.withHeight (1));
}

void InstrumentView::resized()
{
    auto content = getLocalBounds();
    // The bar is capped at the available height: in a window 30 px tall with a taller bar, the bar
    // gets all 30 px and nothing is left for the panels.
    bottomBar.layOut (content.removeFromBottom (juce::jmin (BottomBar::height, content.getHeight())));

    // The right quarter is the assistant's side.
    synthPanel.setBounds (content.removeFromLeft (juce::jmin (content.getWidth(), (int) (content.getWidth() * 0.75))));
    // The chat gives up its top to a notice: the knobs keep every pixel they need in the smallest window.
    if (chatNotice != nullptr && chatNotice->isVisible())
        chatNotice->setBounds (content.removeFromTop (juce::jmin (chatNoticeHeight, content.getHeight())));
    // When both notices show, the learn notice sits under the chat notice and above the chat.
    if (midiLearnNotice.isVisible())
        midiLearnNotice.setBounds (content.removeFromTop (juce::jmin (MidiLearnNotice::height, content.getHeight())));
    chatPanel.setBounds (content);
    // The browser is re-placed on every layout, so an open browser stays above the bar after a
    // resize.
    layOutPatchBrowser();
}

void InstrumentView::setChatNotice (juce::Component* notice, int height)
{
    // Only the pointer is kept, so the caller must keep the notice alive while it is set.
    // addChildComponent leaves its visibility as it is, and resized() gives it room only while it
    // is visible.
    chatNotice = notice;
    chatNoticeHeight = height;
    if (notice != nullptr)
        addChildComponent (notice);
    resized();
}

void InstrumentView::setComputerKeysPlayNotes (bool play)
{
    computerKeysPlayNotes = play;
    updateKeysHint();
}

void InstrumentView::handKeysToInstrument()
{
    // Focus is grabbed only while the view is on screen; the hint is updated either way.
    if (isShowing())
        grabKeyboardFocus();
    updateKeysHint();
}

void InstrumentView::updateKeysHint()
{
    juce::String hint;
    // When computer keys do not play notes, the hint stays empty.
    if (computerKeysPlayNotes)
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused == &chatPanel.getInputEditor())
            hint = keysTypeInChatHint;
        else if (auto* window = getTopLevelComponent();
                 focused == nullptr || focused == window || window->isParentOf (focused))
            // A text field elsewhere (a typed knob value) takes the keys for itself.
            hint = dynamic_cast<juce::TextEditor*> (focused) == nullptr ? keysPlayNotesHint : "";
    }
    // An empty hint clears the bar, for example when focus sits in another window or in a text
    // field inside this one.
    bottomBar.setKeysHint (hint);
}

void InstrumentView::updateUndoButtons()
{
    const auto& stateManager = instrument.getStateManager();
    // Both buttons are refreshed from the state manager's own answers, whatever changed the
    // history.
    bottomBar.setUndoRedoAvailable (stateManager.canUndo(), stateManager.canRedo());
}

void InstrumentView::poll()
{
    updateStatusBar();
    // Replies, drags and patches add steps without telling the bar.
    updateUndoButtons();
    // Learning ends when a controller arrives, and inputs come and go meanwhile.
    updateMidiLearnNotice();
    // Assistant replies, undo and patches change the wave shapes without a click.
    panelBindings.syncButtonGroups();
    // The raw float value is truncated to an int, so a stored 3.0 gives octave 3.
    synthPanel.updateKeyboardRange (
        (int) instrument.getProcessor().apvts.getRawParameterValue ("keyboard_octave")->load());
}
