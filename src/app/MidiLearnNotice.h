#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MidiManager;

// The notice over the chat while a control waits for MIDI learn: what to do, how to stop, and a warning when no
// MIDI input is switched on (then nothing the user moves can ever arrive).
class MidiLearnNotice : public juce::Component
{
public:
    static constexpr int height = 50;

    static juce::String instructionText();
    static juce::String noInputText();

    // Whether any input the manager knows is switched on.
    static bool anyInputOn (const MidiManager&);

    // Shows the warning line or not; repaints only when that changes.
    void setWarnNoInput (bool warn);
    bool isWarningNoInput() const noexcept { return warnNoInput; }

    void paint (juce::Graphics&) override;

private:
    bool warnNoInput = false;
};
