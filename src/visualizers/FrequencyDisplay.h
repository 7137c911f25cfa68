#pragma once

#include "visualizers/FrequencyAxis.h"
#include "visualizers/FrequencyEngine.h"
#include "visualizers/LiveModulation.h"
#include "visualizers/VisualizerDisplay.h"

#include <array>

// The frequency curve: levels rise at once and fall smoothly, the trace is coloured per frequency by who shaped
// it, and the harmonics of the playing note are marked in their oscillator's colour.
class FrequencyDisplay : public VisualizerDisplay
{
public:
    FrequencyDisplay();

    FrequencyEngine engine;
    LiveModulation live;
    // Written by the audio device's prepare step, read when painting.
    std::atomic<double> sampleRate{ 48000.0 };

    void setColours (juce::Colour background, juce::Colour trace);
    AttributionSnapshot liveAttribution() const { return live.apply (snapshot); }
    const std::array<float, FrequencyEngine::numBins>& getLevels() const noexcept { return levels; }

    void timerCallback() override;
    void paint (juce::Graphics&) override;

private:
    std::array<float, FrequencyEngine::numBins> levels;
    std::array<float, FrequencyEngine::numBins> magnitudes{};
    juce::Colour backgroundColour = Theme::panel;
    juce::Colour traceColour = Theme::accentCyan;
};
