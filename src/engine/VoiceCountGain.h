#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Turns the summed voices down a little as more of them sound: one note keeps its level, two come down 0.3 dB,
// eight 1.9 dB, sixteen 3.3 dB. With the mix's equal-power ends, a chord of eight bare squares keeps more than 2 dB
// below full scale before the safety limiter, while a single note (what a patch is judged by) stays as loud as
// ever and a chord of the init patch loses less than 2 dB.
//
// The gain falls within a millisecond, inside the attack of the notes that lowered it, so even the fastest attack
// cannot overshoot; it rises over 60 ms when voices end, so the notes still sounding swell gently instead of jumping.
class VoiceCountGain
{
public:
    static constexpr double fallSeconds = 0.001;
    static constexpr double riseSeconds = 0.06;

    // sqrt (13 / (12 + n)): 1 for one voice, 0.81 for eight.
    static float gainFor (int soundingVoices) noexcept;

    void prepare (double sampleRate) noexcept;

    // Audio thread: scales [start, start + length) of every channel, gliding towards the gain for `soundingVoices`.
    void apply (juce::AudioBuffer<float>& buffer, int start, int length, int soundingVoices) noexcept;

    float currentGain() const noexcept { return current; }

private:
    float current = 1.0f;
    float fallCoefficient = 1.0f, riseCoefficient = 1.0f;
};
