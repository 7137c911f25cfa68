#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class LabeledKnob;
class ParameterStateManager;

// The knob's rotary slider; a right-click (or Ctrl-click) opens the knob's menu instead of moving it.
class MidiLearnSlider : public juce::Slider
{
public:
    void mouseDown (const juce::MouseEvent&) override;

    LabeledKnob* ownerKnob = nullptr;
};

// A rotary knob with its caption above and its value below. Its slider is named after the parameter it edits,
// so the look and feel draws it in the owner's colour; a locked parameter gets the gold badge.
class LabeledKnob : public juce::Component, private juce::Slider::Listener
{
public:
    explicit LabeledKnob (const juce::String& caption);
    ~LabeledKnob() override;

    // Names the slider after the parameter and gives it the catalogue's description as tooltip.
    void setParameterId (const juce::String& id);
    const juce::String& getParameterId() const noexcept { return paramId; }
    void setStateManager (ParameterStateManager* manager) noexcept { stateManager = manager; }

    juce::Slider& getSlider() noexcept { return slider; }
    juce::Label& getLabel() noexcept { return label; }

    void showMidiLearnPopup();

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    MidiLearnSlider slider;
    juce::Label label;
    ParameterStateManager* stateManager = nullptr;
    juce::String paramId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledKnob)
};
