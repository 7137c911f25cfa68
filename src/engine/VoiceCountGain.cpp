/*
 * Turns the summed voices down as more of them sound, gliding to the new gain sample by sample;
 * prepare sets the glide speeds for the sample rate, and until it runs both coefficients are 1, so
 * the gain jumps straight to its target.
 */
#include "engine/VoiceCountGain.h"

#include <cmath>

namespace
{
// A one-pole glide reaches 99 % of a step in about 4.6 time constants.
float coefficientFor (double seconds, double sampleRate) noexcept
{
    // At 48 kHz a 1 ms fall spans 48 samples: 1 - exp (-4.6 / 48) comes to about 0.091 of the
    // remaining gap per sample.
    return (float) (1.0 - std::exp (-4.6 / (seconds * sampleRate)));
}
} // namespace

float VoiceCountGain::gainFor (int soundingVoices) noexcept
{
    if (soundingVoices <= 1)
        return 1.0f;
    return (float) std::sqrt (13.0 / (12.0 + soundingVoices));
}

void VoiceCountGain::prepare (double sampleRate) noexcept
{
    fallCoefficient = coefficientFor (fallSeconds, sampleRate);
    riseCoefficient = coefficientFor (riseSeconds, sampleRate);
}

void VoiceCountGain::apply (juce::AudioBuffer<float>& buffer, int start, int length, int soundingVoices) noexcept
{
    const float target = gainFor (soundingVoices);
    // Settled at unity, so scaling by 1 would change nothing.
    if (current == target && target == 1.0f)
        return;

    const float coefficient = target < current ? fallCoefficient : riseCoefficient;
    const int channels = buffer.getNumChannels();
    float* const* data = buffer.getArrayOfWritePointers();
    float gain = current;
    for (int i = start; i < start + length; ++i)
    {
        // The step comes before the multiply, so even the block's first sample has already moved
        // towards the target.
        gain += coefficient * (target - gain);
        for (int ch = 0; ch < channels; ++ch)
            data[ch][i] *= gain;
    }
    // Close enough to stop gliding: a millionth is far below anything audible.
    current = std::abs (gain - target) < 1.0e-6f ? target : gain;
}
