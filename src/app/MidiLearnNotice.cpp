/*
 * Shows the MIDI learn instructions and, on demand, a second line warning that no MIDI input is
 * switched on; the warning state is set from outside and checked against the MIDI manager's device
 * list through anyInputOn.
 */
#include "app/MidiLearnNotice.h"

#include "midi/MidiManager.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

juce::String MidiLearnNotice::instructionText()
{
    return juce::String (juce::CharPointer_UTF8 ("Move a control on your MIDI device\xe2\x80\xa6 (Esc cancels)"));
}

juce::String MidiLearnNotice::noInputText()
{
    return juce::String (juce::CharPointer_UTF8 ("No MIDI input is switched on: Settings \xe2\x86\x92 MIDI"));
}

bool MidiLearnNotice::anyInputOn (const MidiManager& midi)
{
    // Returns at the first enabled device; with no devices listed, or none enabled, the result is
    // false.
    for (const auto& device : midi.getAvailableDevices())
        if (midi.isDeviceEnabled (device.identifier))
            return true;
    return false;
}

void MidiLearnNotice::setWarnNoInput (bool warn)
{
    // Skipping an unchanged value avoids a repaint each time a caller re-checks the inputs.
    if (warnNoInput == warn)
        return;
    warnNoInput = warn;
    repaint();
}

void MidiLearnNotice::paint (juce::Graphics& g)
{
    g.fillAll (Theme::panelDark);
    g.fillAll (Theme::accentCyan.withAlpha (0.12f));
    g.setColour (Theme::accentCyan);
    // The translucent tint goes over the dark fill, and a 3-pixel stripe marks the left edge.
    g.fillRect (0, 0, 3, getHeight());

    // With height 50, reducing by 6 top and bottom leaves 38 pixels, enough for the two 18-pixel
    // rows drawn below.
    auto area = getLocalBounds().reduced (10, 6);
    g.setFont (Fonts::bold (12.0f));
    g.setColour (Theme::textPrimary);
    g.drawFittedText (instructionText(), area.removeFromTop (18), juce::Justification::centredLeft, 1, 0.8f);
    if (!warnNoInput)
        return;
    g.setFont (Fonts::plain (12.0f));
    g.setColour (Theme::error);
    g.drawFittedText (noInputText(), area.removeFromTop (18), juce::Justification::centredLeft, 1, 0.8f);
}
