#pragma once

#include "engine/HalfBandResampler.h"
#include "engine/SteepBandEdge.h"

#include <array>
#include <cstdint>

// The curved part of log cosh: log cosh x = |x| - log 2 + g(|x|) with g(a) = log (1 + e^-2a). g falls from log 2 to
// nothing and its slope is tanh a - 1, so a float table of it holds seven digits where a table of log cosh itself
// (which grows without bound) would lose them, and the straight part |x| costs nothing to compute exactly.
//
// Each interval keeps the cubic Hermite through both ends' values and slopes, as polynomial coefficients in the
// position t within the interval (0..1): three multiply-adds per lookup, and the slope (so tanh) from the same
// four numbers.
class LogCoshCurve
{
public:
    static constexpr float range = 12.0f; // beyond it g is below 1e-10: zero to a float
    static constexpr int stepsPerUnit = 32;
    static constexpr int points = (int) range * stepsPerUnit + 1;

    struct alignas (16) Cubic
    {
        float c0, c1, c2, c3;
    };

    // Builds the table on first use; call it once off the audio thread (the voice's and the effects'
    // constructors do).
    static const LogCoshCurve& instance();

    const Cubic* cubics() const noexcept { return table.data(); }

private:
    LogCoshCurve();

    std::array<Cubic, (std::size_t) points> table{};
};

// tanh (gain * x) for up to two channels, with first-order antiderivative anti-aliasing at twice (or four times)
// the sample rate: each output is the mean of tanh over the straight line between the last two inputs,
// (F(x1) - F(x0)) / (x1 - x0) with F = log cosh, instead of tanh at the sample points. That mean is what a
// continuous-time waveshaper followed by a one-sample box filter would give, so the harmonics the curve creates
// above Nyquist come back far weaker; with the doubled rate it takes a fully driven saw at the top of the keyboard
// to about -47 dB of aliasing, where either alone stays near -30 dB. Four times the rate takes a fully driven
// square at the top of the keyboard below -60 dB; its second doubling needs far less steep filters than the first,
// so it costs well under twice the work.
//
// The work runs in passes over a stretch (up, curve, down), four values at a time in vector registers, and both
// channels of a pair share every instruction: a stereo pair costs what one channel costs.
class AntiAliasedTanh
{
public:
    static constexpr int maxStretch = 32;

    enum class Rate
    {
        twice,
        fourTimes
    };

    // What the shaper gives back near the base Nyquist frequency: the half-band filter's own edge, or that edge
    // behind a steep low-pass that keeps anything just above Nyquist from folding back just below it.
    enum class BandEdge
    {
        halfBand,
        steep
    };

    explicit AntiAliasedTanh (Rate = Rate::twice, BandEdge = BandEdge::halfBand);

    // A new rate starts from silence (the filters of the two rates hold different state): call it between notes.
    void setRate (Rate newRate) noexcept;
    Rate getRate() const noexcept { return rate; }

    void reset() noexcept;

    // In place over a stretch of samples, sample i driven by gains[i]. `right` may be null for one channel.
    void process (float* left, float* right, const float* gains, int length) noexcept;
    void process (float* samples, const float* gains, int length) noexcept
    {
        process (samples, nullptr, gains, length);
    }

    // Below this step between two inputs the quotient would be float rounding divided by a small number; there the
    // mean of the curve's ends is used, which differs from the true mean by at most 1e-5.
    static constexpr float smallestQuotientStep = 1.0f / 64.0f;

    // On processors with AVX2 and FMA the work runs eight points at a time with fused multiply-adds; elsewhere on
    // the four-lane path every x86-64 has. The choice is made when a shaper is built. Tests force the four-lane
    // path (for shapers built afterwards) so both are checked on a machine that has the wider one.
    static void useFourLanePathOnly (bool only) noexcept;
    bool usesEightLanePath() const noexcept { return eightLanes; }

private:
    using Lanes = HalfBand::Lanes;

    // Points at the raised rate; [0] is the last point of the previous stretch, padded to whole vectors of eight.
    static constexpr int pointCapacity = 4 * maxStretch + 8;
    struct Channel
    {
        alignas (16) float x[pointCapacity], a[pointCapacity], g[pointCapacity], slope[pointCapacity];
        alignas (16) float y[pointCapacity];
    };

    template <bool wide>
    void runStretch (float* left, float* right, const float* gains, int length) noexcept;
    int raisePoints (const float* left, const float* right, const float* gains, int length) noexcept;
    void lowerPoints (const Channel& l, const Channel& r, float* left, float* right, int length) noexcept;
    void processStretchFourLanes (float* left, float* right, const float* gains, int length) noexcept;
    void processStretchEightLanes (float* left, float* right, const float* gains, int length) noexcept;
    void shape (Channel&, int count) const noexcept;
    void shapeEightLanes (Channel&, int count) const noexcept;
    static void carryLastPoint (const Channel& from, Channel& to) noexcept;

    const LogCoshCurve::Cubic* cubics;
    bool eightLanes = false;
    Rate rate;
    BandEdge bandEdge;
    HalfBand::Upsampler up;                // base rate to twice it
    HalfBand::SecondUpsampler upAgain;     // twice to four times
    HalfBand::Downsampler down;            // twice the base rate to it
    HalfBand::SecondDownsampler downFirst; // four times to twice
    SteepBandEdge steepEdge;
    Channel channels[2];
};
