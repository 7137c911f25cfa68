#pragma once

#include "visualizers/MetaWaveformEngine.h"
#include "visualizers/VisualizerDisplay.h"

// The scrolling waveform: one bar per 256 samples from its lowest to its highest sample, coloured by envelope
// stage, LFO and effect tail, with a mark along the bottom while a glide runs.
class MetaWaveformDisplay : public VisualizerDisplay
{
public:
    MetaWaveformEngine engine;
    juce::Colour backgroundColour = Theme::panel;

    void timerCallback() override { repaint(); }
    void paint (juce::Graphics&) override;
};
