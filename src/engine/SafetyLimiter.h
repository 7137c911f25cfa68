#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The last stage of the master: no setting may send a sample past full scale. Below its threshold it does nothing
// at all (the output is the input, bit for bit); above it the gain drops at once to the level that keeps the peak
// at the threshold, holds there briefly and recovers smoothly. Both channels share one gain, so the stereo image
// does not shift. No lookahead: it adds no latency.
class SafetyLimiter
{
public:
    static constexpr float threshold = 0.97f; // about -0.26 dBFS

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // Audio thread: in place, no allocation.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float getCurrentGain() const noexcept { return gain; }

private:
    float gain = 1.0f;
    int holdSamples = 0, holdRemaining = 0;
    float releaseStep = 0.0f;
};
