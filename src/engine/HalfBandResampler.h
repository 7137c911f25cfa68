#pragma once

#include <array>

// Doubles or halves the sample rate around a nonlinearity with a polyphase IIR half-band filter: two chains of
// first-order all-pass sections, one per phase. Eight coefficients give a pass band flat to 0.48 of the base
// rate and more than 95 dB of rejection from 0.54 up, for 8 multiplies per sample each way; a linear-phase FIR of
// that steepness would need dozens. The coefficients are the classic elliptic half-band design (as in
// Laurent de Soras' HIIR) for a transition band of 0.04.
namespace HalfBand
{
inline constexpr std::array<float, 8> coefficients{ 0.040633461f, 0.150505129f, 0.300757056f, 0.460774505f,
                                                    0.609524315f, 0.738503841f, 0.849223810f, 0.949742784f };

// The all-pass chains of both phases, run one sample of each at a time.
class Chains
{
public:
    void reset() noexcept
    {
        x.fill (0.0f);
        y.fill (0.0f);
    }

    void process (float& even, float& odd) noexcept
    {
        for (size_t i = 0; i < coefficients.size(); i += 2)
        {
            even = step (i, even);
            odd = step (i + 1, odd);
        }
    }

private:
    float step (size_t i, float in) noexcept
    {
        const float out = (in - y[i]) * coefficients[i] + x[i];
        x[i] = in;
        y[i] = out;
        return out;
    }

    std::array<float, coefficients.size()> x{}, y{};
};

// One input sample in, two output samples out (the first one earlier), at twice the rate.
class Upsampler
{
public:
    void reset() noexcept { chains.reset(); }

    void process (float in, float& first, float& second) noexcept
    {
        first = second = in;
        chains.process (first, second);
    }

private:
    Chains chains;
};

// Two input samples in (the first one earlier), one out, at half the rate.
class Downsampler
{
public:
    void reset() noexcept { chains.reset(); }

    float process (float first, float second) noexcept
    {
        float even = second, odd = first;
        chains.process (even, odd);
        return 0.5f * (even + odd);
    }

private:
    Chains chains;
};
} // namespace HalfBand
