#pragma once

#include "visualizers/FrequencyAxis.h"
#include "visualizers/FrequencyEngine.h"
#include "visualizers/LiveModulation.h"
#include "visualizers/VisualizerDisplay.h"

#include <array>

// Frequency history as heat: every analysed block adds one column at the right, top row 20 kHz, bottom 20 Hz,
// tinted by who shaped each frequency.
//
// The history image is at most maxImageWidth x maxImageHeight pixels and is stretched over a larger display: a
// full-screen pop-out at full resolution would shift and repaint millions of pixels thirty times a second for
// detail no eye can read in a scrolling heat map.
class SonogramDisplay : public VisualizerDisplay
{
public:
    FrequencyEngine engine;
    LiveModulation live;
    std::atomic<double> sampleRate{ 48000.0 };

    static constexpr int maxImageWidth = 640;
    static constexpr int maxImageHeight = 360;

    void setBackgroundColour (juce::Colour background);
    const juce::Image& getImage() const noexcept { return image; }

    // The frequency a row shows: the top row the axis's highest, the bottom row 20 Hz.
    static double frequencyForRow (int row, int height, const FrequencyAxis& axis);
    static juce::Colour magnitudeToColour (float intensity)
    {
        return magnitudeToColourTinted (intensity, Theme::accentCyan);
    }
    // Dark below, the tint in the middle, white at the loudest.
    static juce::Colour magnitudeToColourTinted (float intensity, juce::Colour tint);

    void timerCallback() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Image image;
    std::array<float, FrequencyEngine::numBins> magnitudes{};
    juce::Colour backgroundColour = Theme::panel;
};
