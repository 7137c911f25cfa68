#pragma once

#include "editor/ADSRDisplay.h"
#include "editor/LockableControls.h"
#include "editor/SegmentedButtons.h"
#include "editor/SynthSection.h"

// The smaller sections of the knob panel. Each knob is created with the parameter it edits; the main component
// binds them to the parameter tree by those names.

class FilterSection : public SynthSection
{
public:
    FilterSection();
    void resized() override;

    SegmentedButtons filterType{ { "LP", "HP", "BP" } };
};

// Shared by both envelopes: four stage knobs whose values the display follows as they move.
class EnvelopeSectionBase : public SynthSection
{
public:
    using SynthSection::SynthSection;

    // Copies the four stage knobs' values into the display.
    void updateDisplay();

    ADSRDisplay display;

protected:
    void followStageKnobs (std::vector<LabeledKnob*> attackDecaySustainRelease);
    void layOutKnobsAndDisplay (juce::Rectangle<int> area);

private:
    std::vector<LabeledKnob*> stageKnobs;
};

class EnvelopeSection : public EnvelopeSectionBase
{
public:
    EnvelopeSection();
    void resized() override;
};

class FilterEnvelopeSection : public EnvelopeSectionBase
{
public:
    FilterEnvelopeSection();
    void resized() override;

    LockableComboBox target;
};

class LFOSection : public SynthSection
{
public:
    LFOSection();
    void resized() override;

    SegmentedButtons waveform{ { "SIN", "TRI", "SAW", "SQR" } };
    LockableComboBox target;

private:
    juce::Label targetLabel;
};

class MasterSection : public SynthSection
{
public:
    MasterSection();
    void resized() override;
};

class VoiceSection : public SynthSection
{
public:
    VoiceSection();
    void resized() override;
};
