/*
 * Builds the panel's concrete sections: the filter, the two envelopes, the LFO, master and voice.
 * Each one adds its knobs with parameter ids and tags its other controls with their ids. The
 * envelope sections hook the first four knobs, A, D, S and R, to a drawing that updateDisplay
 * refreshes on every slider change. Each resized stacks the header, then any selector, then knob
 * rows laid out by PanelLayout, falling back to a single even row when space is short.
 */
#include "editor/SynthSections.h"

#include "editor/PanelLayout.h"
#include "ui/Theme.h"

namespace
{
// The caller must keep first + count within the vector's size; nothing is checked here.
std::vector<LabeledKnob*> slice (const std::vector<LabeledKnob*>& knobs, size_t first, size_t count)
{
    return { knobs.begin() + (std::ptrdiff_t) first, knobs.begin() + (std::ptrdiff_t) (first + count) };
}
} // namespace

FilterSection::FilterSection() : SynthSection ("FILTER")
{
    filterType.setParameterInfo (nullptr, "filter_type");
    addAndMakeVisible (filterType);
    addKnob ("Cutoff", "filter_cutoff");
    addKnob ("Reso", "filter_resonance");
    addKnob ("Drive", "filter_drive");
}

void FilterSection::resized()
{
    auto area = getLocalBounds().reduced (6);
    header.setBounds (area.removeFromTop (20));
    filterType.setBounds (area.removeFromTop (24));
    area.removeFromTop (4);
    // Cutoff shapes the sound more than any other knob: in a large window the row grows with the section and
    // Cutoff takes the widest cell, as long as its neighbours keep a readable one.
    auto row = area.removeFromTop (juce::jlimit (90, juce::jmax (90, area.getHeight()), area.getWidth() / 2));
    const auto cells = getKnobs();
    const int cutoffWidth = row.getWidth() * 2 / 5;
    // Cutoff takes 2/5 of the row only when each of the other two keeps at least minimumWidth.
    // With a 300 px row, Cutoff gets 120 and each neighbour 90.
    if ((row.getWidth() - cutoffWidth) / 2 < LabeledKnob::minimumWidth || cells.size() != 3)
    {
        PanelLayout::layoutRow (row, cells);
        return;
    }
    cells[0]->setBounds (row.removeFromLeft (cutoffWidth));
    PanelLayout::layoutRow (row, std::vector<LabeledKnob*>{ cells[1], cells[2] });
}

void EnvelopeSectionBase::followStageKnobs (std::vector<LabeledKnob*> attackDecaySustainRelease)
{
    stageKnobs = std::move (attackDecaySustainRelease);
    // This replaces any onValueChange a knob already had, so nothing else should set it on these
    // four sliders.
    for (auto* knob : stageKnobs)
        knob->getSlider().onValueChange = [this] { updateDisplay(); };
    addAndMakeVisible (display);
}

void EnvelopeSectionBase::layOutKnobsAndDisplay (juce::Rectangle<int> area)
{
    // The knobs keep their readable height; the drawing takes what is left, or half when there is plenty.
    const int knobHeight = juce::jmin (area.getHeight(), juce::jmax (LabeledKnob::minimumHeight, area.getHeight() / 2));
    PanelLayout::layoutRow (area.removeFromTop (knobHeight), getKnobs());
    area.removeFromTop (2);
    display.setBounds (area);
}

void EnvelopeSectionBase::updateDisplay()
{
    // Precondition: followStageKnobs has run with exactly four knobs, given in the order attack,
    // decay, sustain, release.
    jassert (stageKnobs.size() == 4);
    display.setValues ((float) stageKnobs[0]->getSlider().getValue(), (float) stageKnobs[1]->getSlider().getValue(),
                       (float) stageKnobs[2]->getSlider().getValue(), (float) stageKnobs[3]->getSlider().getValue());
}

EnvelopeSection::EnvelopeSection() : EnvelopeSectionBase ("AMP ENV")
{
    followStageKnobs ({ &addKnob ("A", "env_attack"), &addKnob ("D", "env_decay"), &addKnob ("S", "env_sustain"),
                        &addKnob ("R", "env_release") });
}

void EnvelopeSection::resized()
{
    auto area = getLocalBounds().reduced (6);
    header.setBounds (area.removeFromTop (20));
    layOutKnobsAndDisplay (area);
}

FilterEnvelopeSection::FilterEnvelopeSection() : EnvelopeSectionBase ("MOD ENV")
{
    // Item ids start at 1, so Cutoff, Pitch and Both are 1, 2 and 3. The default is selected
    // without notification so building the section changes no parameter.
    target.addItemList ({ "Cutoff", "Pitch", "Both" }, 1);
    target.setSelectedId (1, juce::dontSendNotification);
    target.setName ("filter_env_target");
    target.setColour (juce::ComboBox::backgroundColourId, Theme::panelDark);
    target.setColour (juce::ComboBox::textColourId, Theme::textPrimary);
    addAndMakeVisible (target);

    followStageKnobs ({ &addKnob ("A", "filter_env_attack"), &addKnob ("D", "filter_env_decay"),
                        &addKnob ("S", "filter_env_sustain"), &addKnob ("R", "filter_env_release") });
    // Amt is added after the four stage knobs, so it joins the knob row but does not drive the
    // drawing.
    addKnob ("Amt", "filter_env_amount");
    display.setParameterIds ("filter_env_attack", "filter_env_decay", "filter_env_sustain", "filter_env_release");
}

void FilterEnvelopeSection::resized()
{
    auto area = getLocalBounds().reduced (6);
    header.setBounds (area.removeFromTop (20));
    target.setBounds (area.removeFromTop (20).reduced (2, 0));
    area.removeFromTop (2);
    layOutKnobsAndDisplay (area);
}

LFOSection::LFOSection() : SynthSection ("LFO")
{
    waveform.setParameterInfo (nullptr, "lfo_waveform");
    addAndMakeVisible (waveform);
    addKnob ("Rate", "lfo_rate");
    addKnob ("Depth", "lfo_depth");

    targetLabel.setText ("Target", juce::dontSendNotification);
    targetLabel.setColour (juce::Label::textColourId, Theme::textSecondary);
    addAndMakeVisible (targetLabel);

    // Ids 1 to 4 in this order; the component name is the parameter id by which SynthPanel binds
    // the box.
    target.addItemList ({ "Filter Cutoff", "Osc Mix", "Pitch", "Pulse Width" }, 1);
    target.setSelectedId (1, juce::dontSendNotification);
    target.setName ("lfo_target");
    addAndMakeVisible (target);
}

void LFOSection::resized()
{
    auto area = getLocalBounds().reduced (6);
    header.setBounds (area.removeFromTop (20));
    waveform.setBounds (area.removeFromTop (22));
    area.removeFromTop (2);
    // "Target" sits beside its box, so the knobs keep the height.
    auto targetRow = area.removeFromBottom (22);
    targetLabel.setBounds (targetRow.removeFromLeft (48));
    target.setBounds (targetRow.reduced (2, 0));
    area.removeFromBottom (2);
    PanelLayout::layoutRow (area, getKnobs());
}

MasterSection::MasterSection() : SynthSection ("MASTER")
{
    addKnob ("Vol", "master_volume");
    addKnob ("Tune", "master_tuning");
    addKnob ("Poly", "polyphony");
    addKnob ("Porta", "portamento");
}

void MasterSection::resized()
{
    // The margins and the header are smaller than in the other sections because master sits in the
    // 88 px bottom strip.
    auto area = getLocalBounds().reduced (4, 2);
    header.setBounds (area.removeFromTop (14));
    PanelLayout::layoutRow (area, getKnobs());
}

VoiceSection::VoiceSection() : SynthSection ("VOICE")
{
    // The section is narrow in a small window; the short captions still tell the five apart.
    addKnob ("Vel>Amp", "velocity_to_amp").setShortCaption ("V>A");
    addKnob ("Vel>Filt", "velocity_to_filter").setShortCaption ("V>F");
    addKnob ("Uni#", "unison_voices").setShortCaption ("Uni");
    addKnob ("Detune", "unison_detune").setShortCaption ("Det");
    addKnob ("Spread", "unison_spread").setShortCaption ("Spr");
}

void VoiceSection::resized()
{
    auto area = getLocalBounds().reduced (6);
    header.setBounds (area.removeFromTop (20));
    area.removeFromTop (4);
    const auto all = getKnobs();
    // Two rows when they both read whole, one row otherwise.
    if (area.getHeight() < 2 * LabeledKnob::minimumHeight)
    {
        PanelLayout::layoutRow (area, all);
        return;
    }
    // The top half holds the two velocity knobs and the bottom half the three unison knobs.
    PanelLayout::layoutRow (area.removeFromTop (area.getHeight() / 2), slice (all, 0, 2));
    PanelLayout::layoutRow (area, slice (all, 2, 3));
}
