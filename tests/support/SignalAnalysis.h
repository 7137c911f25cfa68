#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

// Measurements of rendered audio for DSP tests.
namespace SignalAnalysis
{
inline float peak (const float* data, int n)
{
    float p = 0.0f;
    for (int i = 0; i < n; ++i)
        p = std::max (p, std::abs (data[i]));
    return p;
}

inline float peak (const juce::AudioBuffer<float>& buffer)
{
    float p = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        p = std::max (p, peak (buffer.getReadPointer (ch), buffer.getNumSamples()));
    return p;
}

inline float rms (const float* data, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) data[i] * data[i];
    return n > 0 ? (float) std::sqrt (sum / n) : 0.0f;
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

// The largest step between neighbouring samples: a click shows up as a step far above the signal's own.
inline float largestStep (const float* data, int n)
{
    float step = 0.0f;
    for (int i = 1; i < n; ++i)
        step = std::max (step, std::abs (data[i] - data[i - 1]));
    return step;
}

// Fundamental frequency by the normalised square difference function: the first autocorrelation peak that
// comes close to the highest one, refined by a parabola. Works for rich waveforms, not only sines.
// Returns 0 when no period between minHz and maxHz is found; n should cover several periods of minHz.
inline double estimatePitchHz (const float* data, int n, double sampleRate, double minHz = 30.0, double maxHz = 5000.0)
{
    const int maxLag = std::min ((int) (sampleRate / minHz) + 2, n / 2);
    const int minLag = std::max (1, (int) (sampleRate / maxHz));
    const int window = n - maxLag;
    if (window <= 0 || maxLag <= minLag)
        return 0.0;

    std::vector<double> nsdf ((size_t) maxLag + 1, 0.0);
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double r = 0.0, m = 0.0;
        for (int i = 0; i < window; ++i)
        {
            r += (double) data[i] * data[i + lag];
            m += (double) data[i] * data[i] + (double) data[i + lag] * data[i + lag];
        }
        nsdf[(size_t) lag] = m > 0.0 ? 2.0 * r / m : 0.0;
    }

    // Peaks of the positive lobes after the lobe around lag 0.
    std::vector<int> peaks;
    int lag = 1;
    while (lag <= maxLag && nsdf[(size_t) lag] > 0.0)
        ++lag;
    while (lag < maxLag)
    {
        while (lag < maxLag && nsdf[(size_t) lag] <= 0.0)
            ++lag;
        int best = lag;
        while (lag < maxLag && nsdf[(size_t) lag] > 0.0)
        {
            if (nsdf[(size_t) lag] > nsdf[(size_t) best])
                best = lag;
            ++lag;
        }
        if (best >= minLag && best < maxLag && nsdf[(size_t) best] > 0.0)
            peaks.push_back (best);
    }
    if (peaks.empty())
        return 0.0;

    double highest = 0.0;
    for (int p : peaks)
        highest = std::max (highest, nsdf[(size_t) p]);
    for (int p : peaks)
    {
        if (nsdf[(size_t) p] < 0.9 * highest)
            continue;
        const double a = nsdf[(size_t) p - 1], b = nsdf[(size_t) p], c = nsdf[(size_t) p + 1];
        const double denominator = a - 2.0 * b + c;
        const double shift = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
        return sampleRate / (p + shift);
    }
    return 0.0;
}

// Magnitude spectrum of the first 2^order samples under a Blackman-Harris window, bins 0..N/2, scaled so a
// full-scale sine centred on a bin reads about 1.
inline std::vector<float> magnitudeSpectrum (const float* data, int order)
{
    const int size = 1 << order;
    std::vector<float> work ((size_t) size * 2, 0.0f);
    std::copy (data, data + size, work.begin());

    juce::dsp::WindowingFunction<float> window ((size_t) size, juce::dsp::WindowingFunction<float>::blackmanHarris,
                                                false);
    window.multiplyWithWindowingTable (work.data(), (size_t) size);

    std::vector<float> ones ((size_t) size, 1.0f);
    window.multiplyWithWindowingTable (ones.data(), (size_t) size);
    double windowSum = 0.0;
    for (float w : ones)
        windowSum += w;

    juce::dsp::FFT fft (order);
    fft.performFrequencyOnlyForwardTransform (work.data(), true);
    work.resize ((size_t) size / 2 + 1);
    for (auto& bin : work)
        bin = (float) (bin * 2.0 / windowSum);
    return work;
}

inline double binFrequency (int bin, int order, double sampleRate)
{
    return bin * sampleRate / (1 << order);
}
} // namespace SignalAnalysis
