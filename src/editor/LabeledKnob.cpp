/*
 * The knob's slider and its wrapper. Once setParameterId has looked up the definition, the slider
 * formats, parses and describes values through it, and it hands popup clicks to its owning knob's
 * value menu. The knob puts the caption above a dial whose size is capped, and paints the MIDI
 * pulse or dot and the lock badge. It wraps each drag in a UserEditScope so the whole drag counts
 * as one user edit. The indicator keeps its manager when the id changes, so setParameterId and
 * setMidiManager may be called in either order.
 */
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
    // Before setParameterId, or for an id the catalogue doesn't define, the framework's plain
    // number text applies.
    return definition != nullptr ? ValueFormatter::format (*definition, value) : juce::Slider::getTextFromValue (value);
}

double MidiLearnSlider::getValueFromText (const juce::String& text)
{
    if (definition == nullptr)
        return juce::Slider::getValueFromText (text);
    // A failed parse returns the current value, so the slider stays where it is.
    return ValueFormatter::parse (*definition, text).value_or (getValue());
}

juce::String MidiLearnSlider::getTooltip()
{
    const auto description = juce::Slider::getTooltip();
    if (definition == nullptr)
        return description;
    return description + "\n" + ValueFormatter::rangeText (*definition);
}

namespace
{
// In a large window a dial stops growing at a comfortable size, except Cutoff, the knob that shapes the sound
// most, which may grow further and so stays the largest.
int maximumDialFor (const juce::String& paramId)
{
    return paramId == "filter_cutoff" ? 150 : 100;
}
} // namespace

bool MidiLearnSlider::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    // Up and right give +1, down and left give -1, and any other key gives 0.
    const int direction = (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)    ? 1
                          : (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey) ? -1
                                                                                                 : 0;
    // Other keys, modified arrows and a disabled knob get the framework's default handling.
    if (direction == 0 || key.getModifiers().isAnyModifierKeyDown() || !isEnabled())
        return juce::Slider::keyPressed (key);

    // Steps along the knob's travel, not its raw range: on a skewed range (cutoff) 1 % of the hertz would
    // leap across the low end.
    const bool stepped = getInterval() >= 0.01 * (getMaximum() - getMinimum());
    // For example, on a range of 0 to 10 with interval 1, 1 >= 0.1, so a press moves by 1. With
    // interval 0 the proportion moves by 0.01, is clamped to 0..1 and is mapped back through the
    // skew.
    const auto next = stepped ? getValue() + direction * getInterval()
                              : proportionOfLengthToValue (
                                    juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue()) + direction * 0.01));
    // The notification wraps the change in a drag start and end, so sliderDragStarted and
    // sliderDragEnded open and close one UserEditScope for this press.
    const ScopedDragNotification edit (*this);
    // Clamped because a stepped move can pass either end of the range.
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
    // Lets MidiLearnSlider::mouseDown send popup clicks to this knob's menu.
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
    // This may be null, and then the slider falls back to the framework's text and tooltip.
    slider.definition = ParameterMetadata::findDefinition (id);
    if (const auto* info = ParameterMetadata::getParameterInfo (id))
    {
        slider.setTooltip (info->description);
        label.setTooltip (info->displayName);
    }
    // Keeps the current manager and only changes the id, so the learn and mapping state is re-read
    // for the new parameter.
    midiIndicator.setMidiManager (midiIndicator.getMidiManager(), id);
    repaint();
}

void LabeledKnob::setMidiManager (MidiManager* manager)
{
    midiIndicator.setMidiManager (manager, paramId);
}

void LabeledKnob::showMidiLearnPopup()
{
    // The menu's callback can run after the knob is gone, and the SafePointer turns that case into
    // false instead of a call on a deleted object.
    juce::Component::SafePointer<LabeledKnob> safeThis (this);
    ParamLockUI::showValueMenu (slider, stateManager, paramId, midiIndicator.getMidiManager(),
                                [safeThis] (int result)
                                { return safeThis != nullptr && safeThis->chooseMidiMenuItem (result); });
}

bool LabeledKnob::chooseMidiMenuItem (int result)
{
    // False means the result is not a MIDI item, so it is left to the menu's other handling.
    if (!ParamLockUI::handleMidiMenuResult (midiIndicator.getMidiManager(), paramId, result))
        return false;
    midiIndicator.refresh();
    return true;
}

void LabeledKnob::setShortCaption (const juce::String& shortText)
{
    shortCaption = shortText;
    // Lays out again so the caption is re-chosen for the current width.
    resized();
}

juce::String LabeledKnob::captionFor (int width) const
{
    if (shortCaption.isEmpty())
        return caption;
    // getLabelFont takes a non-const Label, and this method is const.
    const auto font = getLookAndFeel().getLabelFont (const_cast<juce::Label&> (label));
    // For example, in a 40 px label a caption measuring 38 px exceeds 36, so the short caption is
    // shown.
    return font.getStringWidthFloat (caption) <= (float) (width - 4) ? caption : shortCaption;
}

void LabeledKnob::resized()
{
    auto area = getLocalBounds();
    // The caption row is 16 px, or the whole height when the knob is shorter than that.
    label.setBounds (area.removeFromTop (juce::jmin (16, area.getHeight())));
    label.setText (captionFor (label.getWidth()), juce::dontSendNotification);
    // The dial (less its arc's margin) and the value box under it, level with the caption.
    const int dial = maximumDialFor (paramId);
    // The +8 is the arc's margin and the +16 is the value box. A Cutoff knob in a 200 x 300 area
    // gets width min(200, 158) = 158 and height min(284, 174) = 174, placed (200 - 158) / 2 = 21
    // px in.
    const int width = juce::jmin (area.getWidth(), dial + 8), height = juce::jmin (area.getHeight(), dial + 8 + 16);
    slider.setBounds (area.getX() + (area.getWidth() - width) / 2, area.getY(), width, height);
}

void LabeledKnob::paint (juce::Graphics& g)
{
    // Painted first, so the lock badge lands on top of the pulse.
    midiIndicator.paint (g, getLocalBounds().toFloat());
    ParamLockUI::paintBadge (g, getLocalBounds().toFloat(), stateManager, paramId);
}

void LabeledKnob::sliderDragStarted (juce::Slider*)
{
    // A scope that is already open is kept, so each drag has at most one.
    if (dragEdit == nullptr)
        dragEdit = std::make_unique<UserEditScope> (stateManager);
}

void LabeledKnob::sliderDragEnded (juce::Slider*)
{
    // Closing the scope ends the undo step that the drag opened.
    dragEdit.reset();
}
