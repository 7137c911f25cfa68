#pragma once

#include "visualizers/BlockHandOver.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

// Collects 2048-sample blocks on the audio thread and turns the latest one into 1024 linear magnitudes on the
// message thread (Hann window, no overlap: a block the display has not taken yet is dropped).
class FrequencyEngine
{
public:
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int numBins = fftSize / 2;

    FrequencyEngine();

    void pushSamples (const float* samples, int count) noexcept;

    // Writes numBins magnitudes when a new block was ready; false (and nothing written) otherwise.
    bool computeFrame (float* magnitudes) noexcept;

private:
    BlockHandOver<fftSize, 1> handOver;
    std::array<float, fftSize * 2> work{};
    juce::dsp::FFT fft{ fftOrder };
    juce::dsp::WindowingFunction<float> window{ (size_t) fftSize, juce::dsp::WindowingFunction<float>::hann, true,
                                                0.0f };
};
