#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ParameterStateManager;

// One segment of a row of radio buttons (a waveform or a filter type).
class SegmentedButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    void mouseDown (const juce::MouseEvent&) override;

    ParameterStateManager* stateManager = nullptr;
    juce::String paramId;
};

// A row of joined radio buttons standing for one choice parameter. The first segment starts selected; which
// segment writes which value is wired up by the owner of the parameter bindings.
class SegmentedButtons : public juce::Component
{
public:
    explicit SegmentedButtons (const juce::StringArray& labels);

    void setParameterInfo (ParameterStateManager* manager, const juce::String& id);
    const juce::String& getParameterId() const noexcept { return paramId; }

    int getNumButtons() const noexcept { return buttons.size(); }
    SegmentedButton& getButton (int index) { return *buttons[index]; }
    // Index of the first selected segment, or -1 when none is.
    int getSelectedIndex() const;

    void resized() override;
    void paintOverChildren (juce::Graphics&) override;

private:
    static int nextGroupId;

    juce::OwnedArray<SegmentedButton> buttons;
    int radioGroupId;
    ParameterStateManager* stateManager = nullptr;
    juce::String paramId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentedButtons)
};
