#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Measures of rendered sound that the engine's quality tests share: levels in dB, clicks as high-frequency
// bursts, and aliasing as the power that lies between a note's harmonics.
namespace SoundMeasures
{
inline double toDb (double linear)
{
    return 20.0 * std::log10 (std::max (linear, 1.0e-12));
}

inline double powerToDb (double power)
{
    return 10.0 * std::log10 (std::max (power, 1.0e-24));
}

inline double rmsDb (const float* data, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) data[i] * data[i];
    return n > 0 ? powerToDb (sum / n) : -240.0;
}

// Both channels' RMS over [from, from + n), as one level in dB (mean power of the two sides).
inline double stereoRmsDb (const juce::AudioBuffer<float>& audio, int from, int n)
{
    double sum = 0.0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = from; i < from + n; ++i)
            sum += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
    return powerToDb (sum / (double) (n * audio.getNumChannels()));
}

// Fourth-order Butterworth high-pass (two cascaded second-order sections), run forward once.
inline std::vector<float> highPassed (const float* data, int n, double sampleRate, double cutoffHz)
{
    std::vector<float> out (data, data + n);
    const double qs[] = { 0.54119610, 1.30656296 };
    for (double q : qs)
    {
        juce::IIRFilter filter;
        filter.setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, cutoffHz, q));
        filter.processSamples (out.data(), n);
    }
    return out;
}

// RMS level in dB of consecutive windows of `window` samples.
inline std::vector<double> windowLevelsDb (const std::vector<float>& data, int from, int to, int window)
{
    std::vector<double> levels;
    for (int start = from; start + window <= to; start += window)
        levels.push_back (rmsDb (data.data() + start, window));
    return levels;
}

inline double loudest (const std::vector<double>& levels)
{
    return levels.empty() ? -240.0 : *std::max_element (levels.begin(), levels.end());
}

// The loudest 5 ms window of the 8 kHz high-passed signal inside [from, to): a click is a burst here.
inline double highBandPeakWindowDb (const std::vector<float>& highBand, int from, int to, double sampleRate)
{
    return loudest (windowLevelsDb (highBand, from, to, (int) std::round (0.005 * sampleRate)));
}

// Power outside +-4 bins of every harmonic of `fundamentalHz` (and of DC), relative to the total, in dB, from a
// 65536-point FFT under a 4-term Blackman-Harris window starting at `data`. A perfectly band-limited wave
// measures about -88 dB this way; everything above that is aliasing (or noise).
inline double aliasingDb (const float* data, double fundamentalHz, double sampleRate)
{
    constexpr int order = 16;
    constexpr int size = 1 << order;
    std::vector<float> work ((size_t) size * 2, 0.0f);
    std::copy (data, data + size, work.begin());
    juce::dsp::WindowingFunction<float> window ((size_t) size, juce::dsp::WindowingFunction<float>::blackmanHarris,
                                                false);
    window.multiplyWithWindowingTable (work.data(), (size_t) size);
    juce::dsp::FFT fft (order);
    fft.performFrequencyOnlyForwardTransform (work.data(), true);

    const double binHz = sampleRate / size;
    std::vector<bool> harmonic ((size_t) size / 2 + 1, false);
    for (double f = 0.0; f <= sampleRate / 2.0 + 4.0 * binHz; f += fundamentalHz)
    {
        const int centre = (int) std::round (f / binHz);
        for (int b = centre - 4; b <= centre + 4; ++b)
            if (b >= 0 && b <= size / 2)
                harmonic[(size_t) b] = true;
    }

    double total = 0.0, outside = 0.0;
    for (int b = 0; b <= size / 2; ++b)
    {
        const double power = (double) work[(size_t) b] * work[(size_t) b];
        total += power;
        if (!harmonic[(size_t) b])
            outside += power;
    }
    return powerToDb (outside / std::max (total, 1.0e-30));
}
} // namespace SoundMeasures
