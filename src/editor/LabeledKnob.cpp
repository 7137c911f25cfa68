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

LabeledKnob::LabeledKnob (const juce::String& caption)
{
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
        slider.setTooltip (info->description);
    repaint();
}

void LabeledKnob::showMidiLearnPopup()
{
    ParamLockUI::showValueMenu (slider, stateManager, paramId);
}

void LabeledKnob::resized()
{
    auto area = getLocalBounds();
    label.setBounds (area.removeFromTop (juce::jmin (16, area.getHeight())));
    slider.setBounds (area);
}

void LabeledKnob::paint (juce::Graphics& g)
{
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
