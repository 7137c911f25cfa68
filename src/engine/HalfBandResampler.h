#pragma once

#include <array>
#include <cstddef>

// Doubles or halves the sample rate around a nonlinearity with a polyphase IIR half-band filter: two chains of
// first-order all-pass sections, one per phase. Eight coefficients give a pass band flat to 0.48 of the base
// rate and more than 95 dB of rejection from 0.54 up, for 8 multiplies per sample each way; a linear-phase FIR of
// that steepness would need dozens. The coefficients are the classic elliptic half-band design (as in
// Laurent de Soras' HIIR) for a transition band of 0.04.
//
// Both phases of two channels run side by side in the four lanes of one vector register (left even, left odd,
// right even, right odd), so a stereo pair costs what one channel costs, and the whole state fits in registers.
namespace HalfBand
{
// Four floats that the compiler keeps in one SSE or NEON register.
typedef float Lanes __attribute__ ((vector_size (16)));

inline constexpr std::array<float, 8> coefficients{ 0.040633461f, 0.150505129f, 0.300757056f, 0.460774505f,
                                                    0.609524315f, 0.738503841f, 0.849223810f, 0.949742784f };

// The all-pass chains of both phases of both channels, one sample of each at a time. The four sections are
// written out, each state in its own variable, so the whole filter lives in registers.
class Chains
{
public:
    void reset() noexcept { previousInput = out0 = out1 = out2 = out3 = Lanes{}; }

    Lanes process (Lanes in) noexcept
    {
        // A section's previous input is the previous section's previous output, so only outputs are kept.
        const Lanes a = section (c0, in, previousInput, out0);
        const Lanes b = section (c1, a, out0, out1);
        const Lanes c = section (c2, b, out1, out2);
        const Lanes d = section (c3, c, out2, out3);
        previousInput = in;
        out0 = a;
        out1 = b;
        out2 = c;
        out3 = d;
        return d;
    }

private:
    // c * in + previousIn does not wait for the last output: only one multiply and one subtraction do.
    static Lanes section (Lanes c, Lanes in, Lanes previousIn, Lanes previousOut) noexcept
    {
        return (c * in + previousIn) - c * previousOut;
    }

    static constexpr Lanes c0{ coefficients[0], coefficients[1], coefficients[0], coefficients[1] };
    static constexpr Lanes c1{ coefficients[2], coefficients[3], coefficients[2], coefficients[3] };
    static constexpr Lanes c2{ coefficients[4], coefficients[5], coefficients[4], coefficients[5] };
    static constexpr Lanes c3{ coefficients[6], coefficients[7], coefficients[6], coefficients[7] };

    Lanes previousInput{}, out0{}, out1{}, out2{}, out3{};
};

// The second doubling, from twice the base rate to four times it and back: the band to keep is only the base
// band, a quarter of the rate, and what must go lies at least a quarter of the rate away from it, so one section
// per phase rejects it by 62 dB (the same design for a transition band of 0.25) for a quarter of the work.
inline constexpr std::array<float, 2> secondDoublingCoefficients{ 0.138024994f, 0.584683257f };

class ShortChains
{
public:
    void reset() noexcept { previousInput = out0 = Lanes{}; }

    Lanes process (Lanes in) noexcept
    {
        const Lanes a = (c0 * in + previousInput) - c0 * out0;
        previousInput = in;
        out0 = a;
        return a;
    }

private:
    static constexpr Lanes c0{ secondDoublingCoefficients[0], secondDoublingCoefficients[1],
                               secondDoublingCoefficients[0], secondDoublingCoefficients[1] };

    Lanes previousInput{}, out0{};
};

// One input sample per channel in, two output samples per channel out (the first one earlier), at twice the rate:
// lanes { left first, left second, right first, right second }.
template <typename ChainsType>
class BasicUpsampler
{
public:
    void reset() noexcept { chains.reset(); }

    Lanes process (float left, float right) noexcept { return chains.process (Lanes{ left, left, right, right }); }

private:
    ChainsType chains;
};

// Two input samples per channel in (the first one earlier), one out per channel, at half the rate.
template <typename ChainsType>
class BasicDownsampler
{
public:
    void reset() noexcept { chains.reset(); }

    // `pairs` holds { left first, left second, right first, right second }.
    void process (Lanes pairs, float& left, float& right) noexcept
    {
        const Lanes out = chains.process (__builtin_shufflevector (pairs, pairs, 1, 0, 3, 2));
        left = 0.5f * (out[0] + out[1]);
        right = 0.5f * (out[2] + out[3]);
    }

private:
    ChainsType chains;
};

using Upsampler = BasicUpsampler<Chains>;
using Downsampler = BasicDownsampler<Chains>;
using SecondUpsampler = BasicUpsampler<ShortChains>;
using SecondDownsampler = BasicDownsampler<ShortChains>;
} // namespace HalfBand
