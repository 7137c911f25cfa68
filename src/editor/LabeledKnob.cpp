#include "editor/LabeledKnob.h"

#include "editor/ParamLockUI.h"
#include "engine/ValueFormatter.h"
#include "state/ParameterEditScopes.h"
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

juce::String MidiLearnSlider::getTextFromValue (double value)
{
    return definition != nullptr ? ValueFormatter::format (*definition, value) : juce::Slider::getTextFromValue (value);
}

double MidiLearnSlider::getValueFromText (const juce::String& text)
{
    if (definition == nullptr)
        return juce::Slider::getValueFromText (text);
    return ValueFormatter::parse (*definition, text).value_or (getValue());
}

juce::String MidiLearnSlider::getTooltip()
{
    const auto description = juce::Slider::getTooltip();
    if (definition == nullptr)
        return description;
    return description + "\n" + ValueFormatter::rangeText (*definition);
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
    slider.definition = ParameterMetadata::findDefinition (id);
    if (const auto* info = ParameterMetadata::getParameterInfo (id))
        slider.setTooltip (info->description);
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

void LabeledKnob::resized()
{
    auto area = getLocalBounds();
    label.setBounds (area.removeFromTop (juce::jmin (16, area.getHeight())));
    slider.setBounds (area);
}

void LabeledKnob::paint (juce::Graphics& g)
{
    midiIndicator.paint (g, getLocalBounds().toFloat());
    ParamLockUI::paintBadge (g, getLocalBounds().toFloat(), stateManager, paramId);
}

void LabeledKnob::sliderDragStarted (juce::Slider*)
{
    if (dragEdit == nullptr)
        dragEdit = std::make_unique<UserEditScope> (stateManager);
}

void LabeledKnob::sliderDragEnded (juce::Slider*)
{
    dragEdit.reset();
}
