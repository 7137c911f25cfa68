#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

class MidiManager;
class ParameterStateManager;

// What every parameter control shares: the gold lock badge, and the context menus through which the user
// reverts, resets, locks or asks about a parameter. Menus are built and acted on separately from being shown,
// so what a menu offers can be checked without opening it.
namespace ParamLockUI
{
// Result codes of the menus' items.
enum MenuResult
{
    midiLearn = 1,
    midiClear = 2,
    midiCancelLearn = 3,
    knobRevert = 10,
    knobReset = 11,
    knobCopy = 12,
    knobPaste = 13,
    knobLock = 14,
    knobAsk = 15,
    lockRevert = 20,
    lockReset = 21,
    lockLock = 22,
    lockAsk = 23
};

// Frame and padlock in lock gold, drawn only when the parameter is locked.
void paintBadge (juce::Graphics&, juce::Rectangle<float> bounds, ParameterStateManager*, const juce::String& paramId);

// The process-wide "ask the assistant about this parameter" action; while it is empty, no menu offers it.
std::function<void (const juce::String& paramId)>& askTembraCallback();

// "Reject Tembra's Change (was …)" after an assistant change, "Revert Edit (was …)" after any other.
juce::String revertItemText (ParameterStateManager&, const juce::String& paramId);
juce::String lockItemText (ParameterStateManager&, const juce::String& paramId);

// Menu of toggle buttons, combo boxes and the octave label: revert and reset only when there is something to
// revert, then lock, then ask. Empty when there is no manager or no id.
juce::PopupMenu buildLockMenu (ParameterStateManager*, const juce::String& paramId);
void handleLockMenuResult (ParameterStateManager*, const juce::String& paramId, int result);
void showMenu (ParameterStateManager*, const juce::String& paramId);

// Menu of knobs and the mix slider: revert, reset, copy, paste, lock, ask, and with a MIDI manager the MIDI
// learn items. `clipboardText` decides whether "Paste Value" is enabled.
juce::PopupMenu buildValueMenu (ParameterStateManager*, const juce::String& paramId, const juce::Slider&,
                                const juce::String& clipboardText, MidiManager* midiManager = nullptr);
// "Cancel MIDI Learn" while this parameter waits for a controller, otherwise "MIDI Learn"; "Clear MIDI Mapping"
// when a controller drives it.
void addMidiItems (juce::PopupMenu&, MidiManager&, const juce::String& paramId);
// Acts on codes 1 to 3; returns whether the result was one of them.
bool handleMidiMenuResult (MidiManager*, const juce::String& paramId, int result);
// Acts on a value-menu or segment-menu result (codes 10 to 15).
void handleValueMenuResult (ParameterStateManager*, const juce::String& paramId, juce::Slider*, int result,
                            const juce::String& clipboardText);
// The value the clipboard text would set, when it is a number within the slider's range.
std::optional<double> pastableValue (const juce::Slider&, const juce::String& clipboardText);

// Menu of one waveform or type segment: revert, reset, lock, ask.
juce::PopupMenu buildSegmentMenu (ParameterStateManager*, const juce::String& paramId);

// Show a menu at the mouse and act on the choice, unless the control is gone by then. A choice goes to
// `handleMidiChoice` first (the control acts on the MIDI items and shows the new state); what it declines is
// handled here.
void showValueMenu (juce::Slider&, ParameterStateManager*, const juce::String& paramId,
                    MidiManager* midiManager = nullptr, std::function<bool (int result)> handleMidiChoice = {});
void showSegmentMenu (juce::Component& segment, ParameterStateManager*, const juce::String& paramId);
} // namespace ParamLockUI
