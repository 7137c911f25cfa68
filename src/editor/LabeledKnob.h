#pragma once

#include "editor/MidiLearnIndicator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class LabeledKnob;
class MidiManager;
struct ParameterDefinition;
class ParameterStateManager;
class UserEditScope;

// The knob's rotary slider; a right-click (or Ctrl-click) opens the knob's menu instead of moving it. Once it
// knows its parameter it shows and reads values with their units ("8.00 kHz", "300 ms"), and its tooltip adds the
// range to the description.
class MidiLearnSlider : public juce::Slider
{
public:
    void mouseDown (const juce::MouseEvent&) override;
    // The arrow keys step a focused knob: 1 % of its travel, or one step of a stepped parameter. Each press is one
    // change of the user's, undoable like a drag.
    bool keyPressed (const juce::KeyPress&) override;
    juce::String getTextFromValue (double value) override;
    // Text that names no value of the parameter leaves the knob where it is.
    double getValueFromText (const juce::String& text) override;
    juce::String getTooltip() override;

    LabeledKnob* ownerKnob = nullptr;
    const ParameterDefinition* definition = nullptr;
};

// A rotary knob with its caption above and its value below. Its slider is named after the parameter it edits,
// so the look and feel draws it in the owner's colour; a locked parameter gets the gold badge, a parameter waiting
// for MIDI learn pulses and one driven by a controller shows a dot.
class LabeledKnob : public juce::Component, private juce::Slider::Listener
{
public:
    // The smallest cell in which the caption, a dial 28 px across and its value all read whole.
    static constexpr int minimumWidth = 42, minimumHeight = 68;

    explicit LabeledKnob (const juce::String& caption);
    ~LabeledKnob() override;

    // Names the slider after the parameter and gives it the catalogue's description as tooltip.
    void setParameterId (const juce::String& id);
    const juce::String& getParameterId() const noexcept { return paramId; }
    void setStateManager (ParameterStateManager* manager) noexcept { stateManager = manager; }
    // Also re-reads the learn and mapping state; the main component calls it again whenever either changes.
    void setMidiManager (MidiManager*);
    const MidiLearnIndicator& getMidiIndicator() const noexcept { return midiIndicator; }
    // Acts on a MIDI item of the menu ("MIDI Learn", "Clear MIDI Mapping", "Cancel MIDI Learn") and shows the
    // result; false for any other choice.
    bool chooseMidiMenuItem (int result);

    // A shorter caption for a cell too narrow for the whole one ("V>Amp" for "Vel>Amp"); the catalogue's full name
    // is always in the caption's tooltip.
    void setShortCaption (const juce::String& shortText);
    // The caption that reads whole in `width` pixels (the label's two-pixel margins included).
    juce::String captionFor (int width) const;
    juce::Label& getLabel() noexcept { return label; }

    juce::Slider& getSlider() noexcept { return slider; }

    void showMidiLearnPopup();

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    MidiLearnSlider slider;
    juce::Label label;
    juce::String caption, shortCaption;
    ParameterStateManager* stateManager = nullptr;
    // Open from the start of a drag to its end, so one drag is one undo step.
    std::unique_ptr<UserEditScope> dragEdit;
    juce::String paramId;
    MidiLearnIndicator midiIndicator{ *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledKnob)
};
