#include "engine/SafetyLimiter.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double holdSeconds = 0.01;
// The gain climbs back in a straight line, from silence to unity in this time: it arrives at exactly 1, where the
// limiter is out of the signal again.
constexpr double releaseSeconds = 0.1;

float framePeak (float* const* channels, int numChannels, int i) noexcept
{
    float peak = 0.0f;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float x = std::abs (channels[ch][i]);
        if (!(x <= std::numeric_limits<float>::max())) // NaN or infinite
            return std::numeric_limits<float>::infinity();
        peak = std::max (peak, x);
    }
    return peak;
}
} // namespace

void SafetyLimiter::prepare (double sampleRate) noexcept
{
    holdSamples = (int) std::round (holdSeconds * sampleRate);
    releaseStep = (float) (1.0 / (releaseSeconds * sampleRate));
    reset();
}

void SafetyLimiter::reset() noexcept
{
    gain = 1.0f;
    holdRemaining = 0;
}

void SafetyLimiter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (numChannels == 0 || numSamples == 0)
        return;

    // The common case: nothing near full scale and no recovery under way. Nothing is touched.
    if (gain == 1.0f)
    {
        bool quiet = true;
        for (int ch = 0; ch < numChannels && quiet; ++ch)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (ch), numSamples);
            quiet = range.getStart() >= -threshold && range.getEnd() <= threshold;
        }
        if (quiet)
            return;
    }

    float* const* channels = buffer.getArrayOfWritePointers();
    for (int i = 0; i < numSamples; ++i)
    {
        const float peak = framePeak (channels, numChannels, i);
        if (!std::isfinite (peak))
        {
            // A broken sample is replaced by silence rather than passed on to the speakers.
            for (int ch = 0; ch < numChannels; ++ch)
                if (!std::isfinite (channels[ch][i]))
                    channels[ch][i] = 0.0f;
            continue;
        }

        if (peak * gain > threshold)
        {
            gain = threshold / peak;
            holdRemaining = holdSamples;
        }
        else if (holdRemaining > 0)
        {
            --holdRemaining;
        }
        else if (gain < 1.0f)
        {
            gain = std::min (1.0f, gain + releaseStep);
            // Recovery never lets a peak through: the gain only rises as far as the current sample allows.
            if (peak * gain > threshold)
                gain = threshold / peak;
        }

        if (gain != 1.0f)
            for (int ch = 0; ch < numChannels; ++ch)
                channels[ch][i] *= gain;
    }
}
