#include "editor/LabeledKnob.h"

#include "editor/ParamLockUI.h"
#include "engine/ParameterMetadata.h"
#include "state/ParameterStateManager.h"
#include "ui/Theme.h"

void MidiLearnSlider::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu() && ownerKnob != nullptr)
    {
        ownerKnob->showMidiLearnPopup();
        return;
    }
    juce::Slider::mouseDown (event);
}

bool MidiLearnSlider::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const int direction = (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)    ? 1
                          : (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey) ? -1
                                                                                                 : 0;
    if (direction == 0 || key.getModifiers().isAnyModifierKeyDown() || !isEnabled())
        return juce::Slider::keyPressed (key);

    // Steps along the knob's travel, not its raw range: on a skewed range (cutoff) 1 % of the hertz would
    // leap across the low end.
    const auto next = getInterval() > 0.0 ? getValue() + direction * getInterval()
                                          : proportionOfLengthToValue (juce::jlimit (
                                                0.0, 1.0, valueToProportionOfLength (getValue()) + direction * 0.01));
    const ScopedDragNotification edit (*this);
    setValue (juce::jlimit (getMinimum(), getMaximum(), next), juce::sendNotificationSync);
    return true;
}

LabeledKnob::LabeledKnob (const juce::String& captionText) : caption (captionText)
{
    // Reached with Tab, stepped with the arrow keys; letters still fall through to play notes.
    slider.setWantsKeyboardFocus (true);
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 16);
    slider.addListener (this);
    slider.ownerKnob = this;
    addAndMakeVisible (slider);

    label.setText (caption, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, Theme::textSecondary);
    addAndMakeVisible (label);
}

LabeledKnob::~LabeledKnob()
{
    slider.removeListener (this);
}

void LabeledKnob::setParameterId (const juce::String& id)
{
    paramId = id;
    slider.setName (id);
    if (const auto* info = ParameterMetadata::getParameterInfo (id))
    {
        slider.setTooltip (info->description);
        label.setTooltip (info->displayName);
    }
    midiIndicator.setMidiManager (midiIndicator.getMidiManager(), id);
    repaint();
}

void LabeledKnob::setMidiManager (MidiManager* manager)
{
    midiIndicator.setMidiManager (manager, paramId);
}

void LabeledKnob::showMidiLearnPopup()
{
    juce::Component::SafePointer<LabeledKnob> safeThis (this);
    ParamLockUI::showValueMenu (slider, stateManager, paramId, midiIndicator.getMidiManager(),
                                [safeThis] (int result)
                                { return safeThis != nullptr && safeThis->chooseMidiMenuItem (result); });
}

bool LabeledKnob::chooseMidiMenuItem (int result)
{
    if (!ParamLockUI::handleMidiMenuResult (midiIndicator.getMidiManager(), paramId, result))
        return false;
    midiIndicator.refresh();
    return true;
}

void LabeledKnob::setShortCaption (const juce::String& shortText)
{
    shortCaption = shortText;
    resized();
}

juce::String LabeledKnob::captionFor (int width) const
{
    if (shortCaption.isEmpty())
        return caption;
    const auto font = getLookAndFeel().getLabelFont (const_cast<juce::Label&> (label));
    return font.getStringWidthFloat (caption) <= (float) (width - 4) ? caption : shortCaption;
}

void LabeledKnob::resized()
{
    auto area = getLocalBounds();
    label.setBounds (area.removeFromTop (juce::jmin (16, area.getHeight())));
    label.setText (captionFor (label.getWidth()), juce::dontSendNotification);
    slider.setBounds (area);
}

void LabeledKnob::paint (juce::Graphics& g)
{
    midiIndicator.paint (g, getLocalBounds().toFloat());
    ParamLockUI::paintBadge (g, getLocalBounds().toFloat(), stateManager, paramId);
}

void LabeledKnob::sliderDragStarted (juce::Slider*)
{
    // One drag is one undo step.
    if (stateManager != nullptr)
        stateManager->beginUserEdit();
}

void LabeledKnob::sliderDragEnded (juce::Slider*)
{
    if (stateManager != nullptr)
        stateManager->endUserEdit();
}
