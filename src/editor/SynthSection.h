#pragma once

#include "editor/LabeledKnob.h"
#include "editor/SectionHeader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Common ground of the panel's framed sections: a title, a rounded background and the knobs, each created
// with its caption and the parameter it edits.
class SynthSection : public juce::Component
{
public:
    explicit SynthSection (const juce::String& title);

    // The section's knobs in the order they were declared.
    std::vector<LabeledKnob*> getKnobs() const;
    LabeledKnob* findKnob (const juce::String& paramId) const;

    void paint (juce::Graphics&) override;

protected:
    LabeledKnob& addKnob (const juce::String& caption, const juce::String& paramId);

    SectionHeader header;
    juce::OwnedArray<LabeledKnob> knobs;
};
