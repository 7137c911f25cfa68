/*
 * Gives each framed section a header, added only when the title is non-empty, a rounded background
 * and an owned list of knobs. addKnob creates, tags and shows each knob, while getKnobs and
 * findKnob read that list in creation order.
 */
#include "editor/SynthSection.h"

#include "editor/PanelLayout.h"

SynthSection::SynthSection (const juce::String& title) : header (title)
{
    if (title.isNotEmpty())
        addAndMakeVisible (header);
}

std::vector<LabeledKnob*> SynthSection::getKnobs() const
{
    return { knobs.begin(), knobs.end() };
}

LabeledKnob* SynthSection::findKnob (const juce::String& paramId) const
{
    for (auto* knob : knobs)
        if (knob->getParameterId() == paramId)
            return knob;
    return nullptr;
}

LabeledKnob& SynthSection::addKnob (const juce::String& caption, const juce::String& paramId)
{
    auto* knob = knobs.add (new LabeledKnob (caption));
    knob->setParameterId (paramId);
    addAndMakeVisible (knob);
    return *knob;
}

void SynthSection::paint (juce::Graphics& g)
{
    PanelLayout::paintSectionBackground (g, getLocalBounds());
}
