/*
 * Builds the oscillator panel and lays it out. It holds a caption, a waveform row and three knobs
 * for each oscillator, a vertical mix slider with end labels, the noise and pulse-width knobs, and
 * a hidden silence warning. resized carves fixed-width columns off the right of the area and
 * splits what is left between the two oscillators. It picks knobs by index in the order the
 * constructor adds them: 0 to 2 for oscillator 1, 3 to 5 for oscillator 2, 6 for noise and 7 for
 * pulse width.
 */
#include "editor/OscillatorsSection.h"

#include "editor/PanelLayout.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace
{
// Sets text, colour, font and justification in one call. dontSendNotification keeps the text
// change from reaching any label listener.
void setUpLabel (juce::Label& label, const juce::String& text, juce::Colour colour, juce::Font font,
                 juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, colour);
    label.setFont (font);
    label.setJustificationType (justification);
}
} // namespace

OscillatorsSection::OscillatorsSection() : SynthSection ("OSCILLATORS")
{
    setUpLabel (osc1Caption, "OSC 1", Theme::textPrimary, Fonts::bold (11.0f), juce::Justification::centredLeft);
    setUpLabel (osc2Caption, "OSC 2", Theme::textPrimary, Fonts::bold (11.0f), juce::Justification::centredLeft);
    setUpLabel (mixCaption, "MIX", Theme::textSecondary, Fonts::plain (10.0f), juce::Justification::centred);
    setUpLabel (mixTopEnd, "2", Theme::textSecondary, Fonts::bold (11.0f), juce::Justification::centred);
    setUpLabel (mixBottomEnd, "1", Theme::textSecondary, Fonts::bold (11.0f), juce::Justification::centred);
    // A minimum horizontal scale of 1 stops the single-digit end labels from being squashed
    // sideways to fit their narrow 28 px column.
    mixTopEnd.setMinimumHorizontalScale (1.0f);
    mixBottomEnd.setMinimumHorizontalScale (1.0f);
    // The warning starts with empty text. It is right-aligned because it shares the header row
    // with the section title.
    setUpLabel (silenceWarning, {}, Theme::silenceWarning, Fonts::bold (11.0f), juce::Justification::centredRight);

    // The waveform rows get no state manager here. SegmentedButton::mouseDown and paintBadge both
    // bail out on a null manager, so these rows show no lock menu or badge until setParameterInfo
    // is called again with one.
    osc1Waveform.setParameterInfo (nullptr, "osc1_waveform");
    osc2Waveform.setParameterInfo (nullptr, "osc2_waveform");
    addAndMakeVisible (osc1Caption);
    addAndMakeVisible (osc1Waveform);
    addKnob ("Pitch", "osc1_pitch");
    addKnob ("Detune", "osc1_detune");
    addKnob ("Level", "osc1_level");
    addAndMakeVisible (osc2Caption);
    addAndMakeVisible (osc2Waveform);
    addKnob ("Pitch", "osc2_pitch");
    addKnob ("Detune", "osc2_detune");
    addKnob ("Level", "osc2_level");

    mixSlider.setParameterId ("osc_mix");
    // The value bubble appears while dragging and on hover, is placed inside this section, and a
    // hover bubble stays up for 2000 ms.
    mixSlider.setPopupDisplayEnabled (true, true, this, 2000);
    addAndMakeVisible (mixCaption);
    addAndMakeVisible (mixTopEnd);
    addAndMakeVisible (mixSlider);
    addAndMakeVisible (mixBottomEnd);
    addKnob ("Noise", "noise_level");
    addKnob ("PW", "pulse_width");

    // addChildComponent adds the warning hidden, so some other code must give it text and make it
    // visible.
    addChildComponent (silenceWarning);
}

void OscillatorsSection::resized()
{
    // A 6 px margin all round, then a 20 px header row: its right 360 px hold the silence warning
    // and the rest holds the section title.
    auto area = getLocalBounds().reduced (6);
    auto headerRow = area.removeFromTop (20);
    silenceWarning.setBounds (headerRow.removeFromRight (360));
    header.setBounds (headerRow);

    // Noise and pulse width share a 120 px column, 60 px each. Width trace for a 600 px section:
    // 588 inner, minus 120, a 2 px gap, the 28 px mix column and another 2 px gap, leaves 436, or
    // 218 per oscillator.
    auto noiseAndWidth = area.removeFromRight (120);
    knobs[6]->setBounds (noiseAndWidth.removeFromLeft (noiseAndWidth.getWidth() / 2));
    knobs[7]->setBounds (noiseAndWidth);
    area.removeFromRight (2);

    // Mix column, top to bottom: the 14 px "MIX" caption, the 11 px "2" label, the slider, and the
    // 11 px "1" label at the bottom. So the OSC 2 end is marked at the top and the OSC 1 end at
    // the bottom.
    auto mixColumn = area.removeFromRight (28);
    mixCaption.setBounds (mixColumn.removeFromTop (14));
    mixTopEnd.setBounds (mixColumn.removeFromTop (11));
    mixBottomEnd.setBounds (mixColumn.removeFromBottom (11));
    mixSlider.setBounds (mixColumn);
    area.removeFromRight (2);

    // Each oscillator half loses 2 px on both sides, then gets a 14 px caption, a 20 px waveform
    // row, a 2 px gap, and its three knobs in equal widths below.
    const auto layOutOscillator = [] (juce::Rectangle<int> half, juce::Label& caption, SegmentedButtons& waveform,
                                      std::vector<LabeledKnob*> oscKnobs)
    {
        half.reduce (2, 0);
        caption.setBounds (half.removeFromTop (14));
        waveform.setBounds (half.removeFromTop (20));
        half.removeFromTop (2);
        PanelLayout::layoutRow (half, oscKnobs);
    };
    // With an odd width the right half takes the extra pixel: 437 splits into 218 for oscillator 1
    // and 219 for oscillator 2.
    auto osc1Area = area.removeFromLeft (area.getWidth() / 2);
    layOutOscillator (osc1Area, osc1Caption, osc1Waveform, { knobs[0], knobs[1], knobs[2] });
    layOutOscillator (area, osc2Caption, osc2Waveform, { knobs[3], knobs[4], knobs[5] });
}
