/*
 * A vertical slider for the oscillator mix with no text box, where 0 is all OSC1 and 1 is all
 * OSC2, shown and read as a pair of percentages. A popup click opens the same value menu the knobs
 * use, with the MIDI items handled here. The MIDI pulse is painted under the slider and the lock
 * badge over it.
 */
#include "editor/OscMixSlider.h"

#include "editor/ParamLockUI.h"
#include "engine/ParameterMetadata.h"

OscMixSlider::OscMixSlider() : juce::Slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox) {}

void OscMixSlider::setParameterId (const juce::String& id)
{
    paramId = id;
    setName (id);
    if (const auto* info = ParameterMetadata::getParameterInfo (id))
        setTooltip (info->description);
    midiIndicator.setMidiManager (midiIndicator.getMidiManager(), id);
    repaint();
}

void OscMixSlider::setMidiManager (MidiManager* manager)
{
    midiIndicator.setMidiManager (manager, paramId);
}

bool OscMixSlider::chooseMidiMenuItem (int result)
{
    if (!ParamLockUI::handleMidiMenuResult (midiIndicator.getMidiManager(), paramId, result))
        return false;
    midiIndicator.refresh();
    return true;
}

juce::String OscMixSlider::getTextFromValue (double value)
{
    // For example, 0.256 becomes 26, shown as "OSC1 74% / OSC2 26%". The clamp keeps values
    // outside 0..1 within 0..100 percent.
    const int osc2Percent = juce::jlimit (0, 100, (int) std::round (value * 100.0));
    return "OSC1 " + juce::String (100 - osc2Percent) + "% / OSC2 " + juce::String (osc2Percent) + "%";
}

double OscMixSlider::getValueFromText (const juce::String& text)
{
    const auto trimmed = text.trim();
    // Reads the number after the last "OSC2", so "OSC1 74% / OSC2 26%" gives 0.26. Any other text
    // goes to the framework's parsing.
    if (trimmed.startsWithIgnoreCase ("OSC1") && trimmed.containsIgnoreCase ("OSC2"))
        return trimmed.fromLastOccurrenceOf ("OSC2", false, true).retainCharacters ("0123456789.").getDoubleValue() /
               100.0;
    return juce::Slider::getValueFromText (text);
}

void OscMixSlider::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
    {
        // The menu's callback can run after the slider is gone, and the SafePointer makes it
        // return false then.
        juce::Component::SafePointer<OscMixSlider> safeThis (this);
        ParamLockUI::showValueMenu (*this, stateManager, paramId, midiIndicator.getMidiManager(),
                                    [safeThis] (int result)
                                    { return safeThis != nullptr && safeThis->chooseMidiMenuItem (result); });
        return;
    }
    juce::Slider::mouseDown (event);
}

void OscMixSlider::paint (juce::Graphics& g)
{
    // Under the slider, so the pulse tints the track without hiding the thumb.
    midiIndicator.paint (g, getLocalBounds().toFloat());
    juce::Slider::paint (g);
}

void OscMixSlider::paintOverChildren (juce::Graphics& g)
{
    // Drawn over the children, so the badge sits above the slider's own drawing.
    ParamLockUI::paintBadge (g, getLocalBounds().toFloat(), stateManager, paramId);
}
