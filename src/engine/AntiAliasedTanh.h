#pragma once

#include "engine/FastTanh.h"
#include "engine/HalfBandResampler.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>

// tanh with first-order antiderivative anti-aliasing: each output is the mean of tanh over the straight line
// between the last two inputs, (F(x1) - F(x0)) / (x1 - x0) with F = log cosh, instead of tanh at the sample
// points. That mean is what a continuous-time waveshaper followed by a one-sample box filter would give, so the
// harmonics the curve creates above Nyquist come back far weaker.
//
// F is read from a table with cubic Hermite interpolation (values and slopes, the slope being tanh itself), in
// double precision: the difference of two nearby F values is divided by their small distance, so F has to be
// smooth and exact to far below the float step.
class LogCosh
{
public:
    static constexpr double range = 12.0; // beyond it log cosh x = |x| - log 2 to within 1e-10
    static constexpr int stepsPerUnit = 32;
    static constexpr int points = (int) range * stepsPerUnit + 1;

    // Builds the table on first use; call it once off the audio thread (the voice's and the effects'
    // constructors do).
    static const LogCosh& instance();

    forcedinline double operator() (double x) const noexcept
    {
        const double a = std::abs (x);
        if (a >= range)
            return a - log2;
        const double position = a * stepsPerUnit;
        const int i = (int) position;
        const double t = position - i;
        const auto& c = cubics[(size_t) i];
        return ((c[3] * t + c[2]) * t + c[1]) * t + c[0];
    }

private:
    LogCosh();

    static constexpr double log2 = 0.69314718055994530942;
    // Per interval, the Hermite cubic through both ends' values and slopes, as polynomial coefficients in the
    // position t within the interval (0..1): three multiply-adds per lookup.
    std::array<std::array<double, 4>, (size_t) points> cubics{};
};

// One channel of tanh (gain * x), anti-aliased by the antiderivative method at twice the sample rate: the
// combination is what takes a fully driven saw at the top of the keyboard to about -47 dB of aliasing, where
// either alone stays near -30 dB.
class AntiAliasedTanh
{
public:
    AntiAliasedTanh() : table (&LogCosh::instance()) {}

    void reset() noexcept
    {
        up.reset();
        down.reset();
        previous = 0.0;
        previousF = (*table) (0.0);
    }

    // In place over a stretch of samples, sample i driven by gains[i]. The filters' state lives in locals for the
    // length of the loop, so it stays in registers instead of going through memory on every sample.
    void process (float* samples, const float* gains, int length) noexcept
    {
        auto upsampler = up;
        auto downsampler = down;
        double x0 = previous, f0 = previousF;
        const LogCosh& logCosh = *table;
        for (int i = 0; i < length; ++i)
        {
            float first = 0.0f, second = 0.0f;
            upsampler.process (samples[i], first, second);
            const float a = shape (logCosh, first * gains[i], x0, f0);
            const float b = shape (logCosh, second * gains[i], x0, f0);
            samples[i] = downsampler.process (a, b);
        }
        up = upsampler;
        down = downsampler;
        previous = x0;
        previousF = f0;
    }

private:
    static forcedinline float shape (const LogCosh& logCosh, float input, double& x0, double& f0) noexcept
    {
        const double x = input;
        const double fx = logCosh (x);
        const double dx = x - x0;
        // Across a tiny step the quotient loses its digits; the curve at the step's midpoint is the same mean.
        const float y = std::abs (dx) < 1.0e-5 ? FastTanh::tanh ((float) (0.5 * (x + x0))) : (float) ((fx - f0) / dx);
        x0 = x;
        f0 = fx;
        return y;
    }

    const LogCosh* table;
    HalfBand::Upsampler up;
    HalfBand::Downsampler down;
    double previous = 0.0, previousF = 0.0;
};
