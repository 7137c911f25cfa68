#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

// The logarithmic 20 Hz .. 20 kHz axis of the spectrum and the spectrogram, and the bin spacing of the 2048-point
// analysis, both from the device's sample rate (a fixed rate would mislabel every frequency at any other rate).
struct FrequencyAxis
{
    static constexpr double lowestHz = 20.0;

    double sampleRate = 48000.0;

    double highestHz() const { return std::min (sampleRate / 2.0, 20000.0); }
    double binWidthHz() const { return sampleRate / 2048.0; }
    double decades() const { return std::log10 (highestHz()) - std::log10 (lowestHz); }

    float xFor (double frequencyHz, juce::Rectangle<float> plot) const
    {
        return plot.getX() + (float) ((std::log10 (frequencyHz) - std::log10 (lowestHz)) / decades()) * plot.getWidth();
    }

    // The frequency at a fraction 0..1 along the axis.
    double frequencyAt (double fraction) const { return std::pow (10.0, fraction * decades() + std::log10 (lowestHz)); }
};

// Level in decibels of a linear magnitude, floored at -100 dB.
inline float magnitudeToDecibels (float magnitude)
{
    if (magnitude <= 0.0f)
        return -100.0f;
    const auto level = 20.0f * std::log10 (magnitude);
    return level > -100.0f ? level : -100.0f;
}

// -100 dB on the bottom edge, 0 dB on the top edge; louder than 0 dB stays at the top.
inline float decibelsToY (float level, juce::Rectangle<float> plot)
{
    if (level < -100.0f)
        return plot.getBottom();
    return plot.getBottom() - (std::min (level, 0.0f) + 100.0f) / 100.0f * plot.getHeight();
}
