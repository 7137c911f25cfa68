#pragma once

#include "app/BottomBar.h"
#include "app/FailedPromptRetry.h"
#include "app/MidiLearnNotice.h"
#include "app/PatchBrowser.h"
#include "app/SynthPanelBindings.h"
#include "chat/ChatPanel.h"
#include "editor/FocusRing.h"
#include "editor/KeyboardControlPanel.h"
#include "editor/SynthPanel.h"
#include "editor/TembraLookAndFeel.h"
#include "instrument/Instrument.h"
#include "midi/MidiManager.h"
#include "ui/RefreshPoll.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The window onto one instrument: the knob panel with its keyboard strip, the chat, and the patch bar. The app
// shows one for its whole run; a plugin host opens and closes them while the instrument lives on, so everything
// that must last is in the instrument and this only shows it and turns clicks and keys into changes of it.
class InstrumentView : public juce::Component, public juce::FileDragAndDropTarget, private juce::FocusChangeListener
{
public:
    struct Links
    {
        // Opens the settings dialog; `closed` runs once the closed dialog's settings are applied. Required.
        std::function<void (std::function<void()> closed)> openSettings;
        // Where MIDI learn lives; null where there is none.
        MidiManager* midiManager = nullptr;
    };

    InstrumentView (Instrument&, juce::MidiKeyboardState&, Links);
    ~InstrumentView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The shortcuts that work wherever the view is: undo and redo (Ctrl+Shift+Z or Ctrl+Y), new, open and save, the
    // demo's space bar and Esc. False when `key` is none of them.
    bool handleShortcut (const juce::KeyPress& key);

    // The settings changed (the dialog closed): the assistant, the chat and the displays follow them.
    void applySettings();
    // Asks the save menu's items to run; dismissing the menu (0) does nothing.
    void handleSaveMenuResult (int item);

    // An audio file dropped anywhere on the view is a sound to match; other files get a line saying what works.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    // "Match a Sound…": asks for an audio file, then matches the sound to it.
    void chooseSoundToMatch();

    // Opens the patch browser over the panel, listing what is installed now, or closes it when it is open.
    void togglePatchBrowser();
    // Loads the patch `step` places from the current one in the browser's full list, asking first about unsaved
    // changes.
    void stepPatch (int step);
    PatchBrowser& getPatchBrowser() noexcept { return patchBrowser; }

    SynthPanel& getSynthPanel() noexcept { return synthPanel; }
    ChatPanel& getChatPanel() noexcept { return chatPanel; }
    BottomBar& getBottomBar() noexcept { return bottomBar; }
    bool hasTooltipWindow() const noexcept { return tooltipWindow != nullptr; }
    const FocusRing& getFocusRing() const noexcept { return focusRing; }
    const MidiLearnNotice& getMidiLearnNotice() const noexcept { return midiLearnNotice; }

    // Where the audio side hands each finished block for the sound displays.
    VisualizerFeed& getVisualizerFeed() noexcept { return chatPanel.getVisualizerFeed(); }

    // The MIDI learn marks changed; the panel shows them again.
    void refreshMidiIndicators();

    // Where the computer keys play notes (the app), the patch bar says where typing goes: to the notes, or to the
    // chat box.
    void setComputerKeysPlayNotes (bool play);
    static constexpr const char* keysPlayNotesHint = "Keys play notes";
    static constexpr const char* keysTypeInChatHint = "Esc: keys play notes";
    // A notice shown over the chat while it is visible (the app's "no audio output"); the view shows it but does
    // not own it.
    void setChatNotice (juce::Component* notice, int height);

    // Takes the keyboard focus from the chat box, so typing plays notes again.
    void handKeysToInstrument();

private:
    void poll();
    void connectChat();
    void setUpBottomBar();
    void showSaveMenu();
    void choosePatch (const PatchLibrary::Entry&);
    void layOutPatchBrowser();
    void updateStatusBar();
    void updateUndoButtons();
    void updateKeysHint();
    void updateMidiLearnNotice();
    void globalFocusChanged (juce::Component*) override { updateKeysHint(); }
    void updateChatReady();
    void updateTooltipVisibility();
    void refreshVisualizerColours();

    Instrument& instrument;
    Links links;
    // Declared first so that it outlives every component it draws.
    TembraLookAndFeel lookAndFeel;
    SynthPanel synthPanel;
    ChatPanel chatPanel;
    BottomBar bottomBar;
    FailedPromptRetry promptRetry{ instrument.getConversation(), chatPanel };
    bool computerKeysPlayNotes = false;
    MidiLearnNotice midiLearnNotice;
    juce::Component* chatNotice = nullptr;
    int chatNoticeHeight = 0;
    PatchBrowser patchBrowser;
    // After the panel, so the attachments go before the controls they hold on to.
    SynthPanelBindings panelBindings;
    KeyboardControlPanel* keyboardStrip = nullptr; // owned by the synth panel
    // Exists only while tooltips are switched on in the settings.
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    std::unique_ptr<RefreshPoll> tooltipPoll;
    // Catches what changes without a click (replies, undo, patches) four times a second.
    RefreshPoll changesPoll{ *this, 250.0, [this] { poll(); } };
    FocusRing focusRing{ *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentView)
};
