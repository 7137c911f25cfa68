#pragma once

#include "editor/MidiLearnIndicator.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MidiManager;
class ParameterStateManager;

// The vertical balance between the two oscillators; shows its value as the share of each.
class OscMixSlider : public juce::Slider
{
public:
    OscMixSlider();

    void setParameterId (const juce::String& id);
    void setStateManager (ParameterStateManager* manager) noexcept { stateManager = manager; }
    // Also re-reads the learn and mapping state; the main component calls it again whenever either changes.
    void setMidiManager (MidiManager*);
    const MidiLearnIndicator& getMidiIndicator() const noexcept { return midiIndicator; }
    // Acts on a MIDI item of the menu ("MIDI Learn", "Clear MIDI Mapping", "Cancel MIDI Learn") and shows the
    // result; false for any other choice.
    bool chooseMidiMenuItem (int result);

    // 0.3 reads "OSC1 70% / OSC2 30%".
    juce::String getTextFromValue (double value) override;
    // Understands its own text, so a copied value pastes back unchanged; anything else as a plain number.
    double getValueFromText (const juce::String& text) override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;

private:
    ParameterStateManager* stateManager = nullptr;
    juce::String paramId;
    MidiLearnIndicator midiIndicator{ *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscMixSlider)
};
