#include "engine/PolyBLEPOscillator.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
}

void PolyBLEPOscillator::setFrequency (double hz) noexcept
{
    frequency = hz;
    phaseIncrement = std::clamp (hz / sampleRate, 0.0, 0.5);
}

double PolyBLEPOscillator::blep (double t, double dt) noexcept
{
    if (t < dt)
    {
        const double x = t / dt;
        return 2.0 * x - x * x - 1.0;
    }
    if (t > 1.0 - dt)
    {
        const double x = (t - 1.0) / dt;
        return x * x + 2.0 * x + 1.0;
    }
    return 0.0;
}

float PolyBLEPOscillator::nextSample() noexcept
{
    const double t = phase;
    const double dt = phaseIncrement;

    auto bandLimitedSquare = [&]
    {
        const double naive = t < pulseWidth ? 1.0 : -1.0;
        double sinceFall = t - pulseWidth + 1.0;
        sinceFall -= std::floor (sinceFall);
        return naive + blep (t, dt) - blep (sinceFall, dt);
    };

    float value = 0.0f;
    switch (waveform)
    {
        case sine:
            value = (float) std::sin (twoPi * t);
            break;
        case saw:
            // A falling ramp: its fundamental is in phase with the square's and the sine's. A rising one is in
            // antiphase with the square, so the default blend of a saw and a half-level square cancels every
            // odd harmonic and the note sounds an octave high.
            value = (float) ((1.0 - 2.0 * t) + blep (t, dt));
            break;
        case square:
            value = (float) bandLimitedSquare();
            break;
        case triangle:
        {
            // Above a quarter of the sample rate the leak would exceed the signal and the integrator would ring.
            const float k = std::min (4.0f * (float) dt, 1.0f);
            const float out = k * (float) bandLimitedSquare() + (1.0f - k) * triangleState;
            lastOutput = triangleState = out;
            value = out;
            break;
        }
        default:
            break;
    }

    phase += dt;
    if (phase >= 1.0)
        phase -= 1.0;
    return value;
}
