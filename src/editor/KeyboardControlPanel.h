#pragma once

#include "editor/LockableControls.h"
#include "engine/SequencePlayer.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <vector>

class ParameterStateManager;

// The strip beside the on-screen keyboard: the keyboard octave ("<", the octave, ">"), the demo pattern selector
// and play/stop. Shows in the ownership colours whether the user or the assistant last chose the octave, the
// pattern and the playback, and lights the keys the demo pattern plays.
//
// Nothing here polls: the octave's value, any change of owner, a pattern being chosen, started or stopped each
// schedule one refresh on the message thread.
class KeyboardControlPanel : public juce::Component,
                             public SequencePlayer::Listener,
                             private juce::AudioProcessorValueTreeState::Listener,
                             private juce::ChangeListener,
                             private juce::AsyncUpdater
{
public:
    KeyboardControlPanel (juce::AudioProcessorValueTreeState&, SequencePlayer&);
    ~KeyboardControlPanel() override;

    void setParameterStateManager (ParameterStateManager*);
    void setKeyboardState (juce::MidiKeyboardState* state) noexcept { keyboardState = state; }

    void paint (juce::Graphics&) override;
    void resized() override;

    // The widgets, for the main component's tests and for accessibility tools.
    juce::TextButton& getOctaveDownButton() noexcept { return octaveDownButton; }
    juce::TextButton& getOctaveUpButton() noexcept { return octaveUpButton; }
    LockableLabel& getOctaveLabel() noexcept { return octaveLabel; }
    LockableComboBox& getSequenceSelector() noexcept { return sequenceSelector; }
    juce::DrawableButton& getPlayButton() noexcept { return playButton; }
    const std::vector<int>& getDisplayedNotes() const noexcept { return displayedNotes; }

    // The play button and the space bar: stops a playing demo, otherwise starts it, with the library's first
    // pattern when none has been chosen yet. Either way it is the user's doing.
    void togglePlay();

    // A new patch: nobody has chosen the pattern or the playback any more (the selector loses its owner colour).
    void forgetChoices();

    // What the demo player does, mirrored onto the on-screen keyboard.
    void sequenceNoteOn (int note, float velocity) override;
    void sequenceNoteOff (int note) override;
    void sequenceStopped() override;
    void sequenceStarted() override;
    void sequenceLoaded() override;

    // The pattern at a position of the selector's item list (the classes' lists laid end to end).
    static const DemoSequence* sequenceAtPosition (int position);

private:
    void showInSelector (const DemoSequence*);
    void showFallbackPattern();
    // Who chose: the numbering of the strip's colour sources, not of the parameter owners.
    enum ColourSource
    {
        nobody = 0,
        user = 1,
        assistant = 2
    };

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void handleAsyncUpdate() override;

    void populateSequenceSelector();
    void updatePlayButtonAppearance();
    void updateOctaveDisplay();
    void octaveChanged (int delta);
    void sequenceSelected();
    void setSelectorColour (juce::Colour);

    void mirrorNoteOn (int note, float velocity);
    void mirrorNoteOff (int note);
    void mirrorStopped();
    template <typename Work>
    void onMessageThread (Work&& work);

    static std::unique_ptr<juce::Drawable> createPlayIcon (juce::Colour);
    static std::unique_ptr<juce::Drawable> createStopIcon (juce::Colour);

    juce::AudioProcessorValueTreeState& apvts;
    SequencePlayer& sequencePlayer;
    ParameterStateManager* stateManager = nullptr;
    juce::MidiKeyboardState* keyboardState = nullptr;
    std::vector<int> displayedNotes;

    juce::TextButton octaveDownButton{ "<" };
    LockableLabel octaveLabel;
    juce::TextButton octaveUpButton{ ">" };
    LockableComboBox sequenceSelector;
    juce::DrawableButton playButton{ "play", juce::DrawableButton::ImageFitted };

    bool lastPlayingState = false;
    int selectorColourSource = nobody;
    int playColourSource = nobody;
    const DemoSequence* lastKnownSequence = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardControlPanel)
};
