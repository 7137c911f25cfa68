#pragma once

#include "engine/ParameterChoices.h"

#include <cmath>

// The voice's state-variable filter (topology-preserving transform, so the cutoff and resonance can move every few
// samples without clicks or instability), for the two sides of a voice. Written out here rather than taken from
// the framework so it inlines into the voice's sample loop: it runs for every sample of every voice.
class VoiceFilter
{
public:
    using Type = FilterType;

    void setSampleRate (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        update();
    }

    void setType (Type newType) noexcept { type = newType; }

    void setCutoffAndResonance (float cutoffHz, float q) noexcept
    {
        cutoff = cutoffHz;
        resonance = q;
        update();
    }

    void reset() noexcept { s1[0] = s2[0] = s1[1] = s2[1] = 0.0f; }

    float process (int side, float x) noexcept
    {
        float& a = s1[side];
        float& b = s2[side];
        const float highpass = h * (x - a * (g + r2) - b);
        const float bandpass = highpass * g + a;
        a = highpass * g + bandpass;
        const float lowpass = bandpass * g + b;
        b = bandpass * g + lowpass;
        return type == Type::lowpass ? lowpass : type == Type::bandpass ? bandpass : highpass;
    }

private:
    void update() noexcept
    {
        constexpr double pi = 3.141592653589793238462643383279502884;
        g = (float) std::tan (pi * cutoff / sampleRate);
        r2 = 1.0f / resonance;
        h = 1.0f / (1.0f + r2 * g + g * g);
    }

    double sampleRate = 44100.0;
    float cutoff = 1000.0f, resonance = 0.5f;
    float g = 0.0f, h = 1.0f, r2 = 2.0f;
    float s1[2]{}, s2[2]{};
    Type type = Type::lowpass;
};
