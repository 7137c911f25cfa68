/*
 * Joins the one-channel hand-over to the FFT. pushSamples feeds it on the audio thread, and
 * computeFrame turns the latest whole block into magnitudes on the message thread.
 */
#include "visualizers/FrequencyEngine.h"

FrequencyEngine::FrequencyEngine() = default;

void FrequencyEngine::pushSamples (const float* samples, int count) noexcept
{
    const float* channels[] = { samples };
    handOver.push (channels, count);
}

bool FrequencyEngine::computeFrame (float* magnitudes) noexcept
{
    float* lowerHalf[] = { work.data() };
    if (!handOver.take (lowerHalf))
        return false;
    // The frequency-only transform works on a buffer twice the FFT size, and the last transform
    // left data in the upper half, so that half is zeroed first.
    std::fill (work.begin() + fftSize, work.end(), 0.0f);

    window.multiplyWithWindowingTable (work.data(), (size_t) fftSize);
    fft.performFrequencyOnlyForwardTransform (work.data(), false);
    for (int i = 0; i < numBins; ++i)
        magnitudes[i] = work[(size_t) i] / (float) numBins;
    return true;
}
