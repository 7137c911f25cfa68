#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ParameterStateManager;

// The dark style of the whole application. A control named after a synth parameter is drawn in the colour of
// that parameter's current owner (cyan default, violet assistant, green user), so the user sees at a glance
// which values the assistant set and which they set themselves.
class TembraLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TembraLookAndFeel();

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    // How far a switch's label may be narrowed to fit its row; the label and the switch track share the row.
    static constexpr float toggleLabelMinimumScale = 0.85f;
    static constexpr int toggleTrackWidth = 44;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;
    // A combo box's list uses the normal item height whatever the box's own height, so long lists (the 33 demo
    // patterns) fit on screen.
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    static constexpr int popupItemHeight = 22;

    // The framework's alert box draws its icon partly outside the box, cut off at the top edge; this one keeps it
    // inside, left of the message.
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    // Where that icon goes in a box of this size: inside it, left of the message, level with its first line.
    static juce::Rectangle<float> alertIconArea (juce::Rectangle<int> alertBounds);

    // Every text field's caret blinks only while the field has the keyboard focus.
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;

    // Assigned by the main component before the look and feel is installed; null draws every owner as default.
    ParameterStateManager* stateManager = nullptr;

private:
    juce::Colour getSliderColour (const juce::Slider&) const;
    juce::Colour getButtonColour (const juce::Button&) const;
    juce::Colour getControlColour (const juce::Component&) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TembraLookAndFeel)
};
