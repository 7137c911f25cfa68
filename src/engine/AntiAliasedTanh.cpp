#include "engine/AntiAliasedTanh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TEMBRA_EIGHT_LANES 1
// Compiles one function for processors with AVX2 and FMA; it runs only where the processor says it has them.
#define EIGHT_LANE_CODE __attribute__ ((target ("avx2,fma")))
#else
#define TEMBRA_EIGHT_LANES 0
#endif

const LogCoshCurve& LogCoshCurve::instance()
{
    static const LogCoshCurve curve;
    return curve;
}

LogCoshCurve::LogCoshCurve()
{
    // Built in double and rounded once, so every float coefficient is as exact as a float can be.
    auto value = [] (double a) { return std::log1p (std::exp (-2.0 * a)); };
    auto slope = [] (double a) { return std::tanh (a) - 1.0; };
    constexpr double h = 1.0 / stepsPerUnit;
    for (int i = 0; i < points; ++i)
    {
        const double a0 = i * h, a1 = (i + 1) * h;
        const double y0 = value (a0), y1 = value (a1);
        const double m0 = slope (a0) * h, m1 = slope (a1) * h;
        table[(std::size_t) i] = { (float) y0, (float) m0, (float) (3.0 * (y1 - y0) - 2.0 * m0 - m1),
                                   (float) (2.0 * (y0 - y1) + m0 + m1) };
    }
}

namespace
{
using Lanes = HalfBand::Lanes;
typedef std::int32_t Ints __attribute__ ((vector_size (16)));

Lanes load (const float* p) noexcept
{
    Lanes v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

void store (float* p, Lanes v) noexcept
{
    std::memcpy (p, &v, sizeof v);
}

Lanes splat (float v) noexcept
{
    return Lanes{ v, v, v, v };
}

constexpr std::int32_t signBit = std::int32_t (0x80000000u);

std::atomic<bool> fourLanesOnly{ false };

bool processorHasEightLanes() noexcept
{
#if TEMBRA_EIGHT_LANES
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return false;
#endif
}
} // namespace

void AntiAliasedTanh::useFourLanePathOnly (bool only) noexcept
{
    fourLanesOnly = only;
}

AntiAliasedTanh::AntiAliasedTanh (Rate rateToUse, BandEdge edge) :
    cubics (LogCoshCurve::instance().cubics()), eightLanes (!fourLanesOnly && processorHasEightLanes()),
    rate (rateToUse), bandEdge (edge)
{
    reset();
}

void AntiAliasedTanh::reset() noexcept
{
    up.reset();
    upAgain.reset();
    down.reset();
    downFirst.reset();
    steepEdge.reset();
    for (auto& channel : channels)
    {
        std::fill (std::begin (channel.x), std::end (channel.x), 0.0f);
        std::fill (std::begin (channel.a), std::end (channel.a), 0.0f);
        std::fill (std::begin (channel.g), std::end (channel.g), cubics[0].c0);
        std::fill (std::begin (channel.slope), std::end (channel.slope), 0.0f);
        std::fill (std::begin (channel.y), std::end (channel.y), 0.0f);
    }
}

void AntiAliasedTanh::setRate (Rate newRate) noexcept
{
    if (newRate == rate)
        return;
    rate = newRate;
    reset();
}

void AntiAliasedTanh::process (float* left, float* right, const float* gains, int length) noexcept
{
    for (int done = 0; done < length; done += maxStretch)
    {
        const int n = std::min (maxStretch, length - done);
        float* rightPart = right != nullptr ? right + done : nullptr;
        if (eightLanes)
            processStretchEightLanes (left + done, rightPart, gains + done, n);
        else
            processStretchFourLanes (left + done, rightPart, gains + done, n);
    }
}

// Fills points 1.. of both channels with the input raised to the shaper's rate and scaled by the gains; returns
// how many points each channel got. Inlined into each path, so the eight-lane one fuses its filters' multiply-adds.
__attribute__ ((always_inline)) inline int AntiAliasedTanh::raisePoints (const float* left, const float* right,
                                                                         const float* gains, int length) noexcept
{
    Channel& l = channels[0];
    Channel& r = channels[1];
    auto upsampler = up;
    if (rate == Rate::twice)
    {
        for (int i = 0; i < length; ++i)
        {
            const Lanes u = upsampler.process (left[i], right[i]) * splat (gains[i]);
            l.x[2 * i + 1] = u[0];
            l.x[2 * i + 2] = u[1];
            r.x[2 * i + 1] = u[2];
            r.x[2 * i + 2] = u[3];
        }
        up = upsampler;
        return 2 * length;
    }

    auto again = upAgain;
    for (int i = 0; i < length; ++i)
    {
        const Lanes u = upsampler.process (left[i], right[i]) * splat (gains[i]);
        const Lanes first = again.process (u[0], u[2]);
        const Lanes second = again.process (u[1], u[3]);
        l.x[4 * i + 1] = first[0];
        l.x[4 * i + 2] = first[1];
        l.x[4 * i + 3] = second[0];
        l.x[4 * i + 4] = second[1];
        r.x[4 * i + 1] = first[2];
        r.x[4 * i + 2] = first[3];
        r.x[4 * i + 3] = second[2];
        r.x[4 * i + 4] = second[3];
    }
    up = upsampler;
    upAgain = again;
    return 4 * length;
}

// Brings the shaped points of both channels back to the base rate.
__attribute__ ((always_inline)) inline void
AntiAliasedTanh::lowerPoints (const Channel& l, const Channel& r, float* left, float* right, int length) noexcept
{
    // The rate and the edge are settled once per stretch, so the loop over its samples carries no branch.
    auto lower = [&] (auto fourTimes, auto steep)
    {
        auto downsampler = down;
        auto first = downFirst;
        for (int i = 0; i < length; ++i)
        {
            // Two points of each channel at twice the base rate: { left first, left second, right first, right
            // second }.
            Lanes pairs;
            if constexpr (decltype (fourTimes)::value)
            {
                float firstLeft = 0.0f, firstRight = 0.0f, secondLeft = 0.0f, secondRight = 0.0f;
                first.process (Lanes{ l.y[4 * i + 1], l.y[4 * i + 2], r.y[4 * i + 1], r.y[4 * i + 2] }, firstLeft,
                               firstRight);
                first.process (Lanes{ l.y[4 * i + 3], l.y[4 * i + 4], r.y[4 * i + 3], r.y[4 * i + 4] }, secondLeft,
                               secondRight);
                pairs = Lanes{ firstLeft, secondLeft, firstRight, secondRight };
            }
            else
            {
                pairs = Lanes{ l.y[2 * i + 1], l.y[2 * i + 2], r.y[2 * i + 1], r.y[2 * i + 2] };
            }
            if constexpr (decltype (steep)::value)
            {
                const Lanes a = steepEdge.process (Lanes{ pairs[0], pairs[2], 0.0f, 0.0f });
                const Lanes b = steepEdge.process (Lanes{ pairs[1], pairs[3], 0.0f, 0.0f });
                pairs = Lanes{ a[0], b[0], a[1], b[1] };
            }
            float outLeft = 0.0f, outRight = 0.0f;
            downsampler.process (pairs, outLeft, outRight);
            left[i] = outLeft;
            if (right != nullptr)
                right[i] = outRight;
        }
        down = downsampler;
        downFirst = first;
    };

    using Yes = std::true_type;
    using No = std::false_type;
    if (rate == Rate::fourTimes)
    {
        if (bandEdge == BandEdge::steep)
            lower (Yes{}, Yes{});
        else
            lower (Yes{}, No{});
    }
    else if (bandEdge == BandEdge::steep)
    {
        lower (No{}, Yes{});
    }
    else
    {
        lower (No{}, No{});
    }
}

template <bool wide>
__attribute__ ((always_inline)) inline void AntiAliasedTanh::runStretch (float* left, float* right, const float* gains,
                                                                         int length) noexcept
{
    // One channel runs through the second channel's filters as a copy (the curve is computed once), so they stay
    // in step with it and a second channel can join at any time without a jump.
    Channel& l = channels[0];
    Channel& r = channels[1];
    const int count = raisePoints (left, right != nullptr ? right : left, gains, length);

    if constexpr (wide)
    {
        shapeEightLanes (l, count);
        if (right != nullptr)
            shapeEightLanes (r, count);
    }
    else
    {
        shape (l, count);
        if (right != nullptr)
            shape (r, count);
    }
    if (right == nullptr)
        carryLastPoint (l, r);
    lowerPoints (l, right != nullptr ? r : l, left, right, length);
}

void AntiAliasedTanh::processStretchFourLanes (float* left, float* right, const float* gains, int length) noexcept
{
    runStretch<false> (left, right, gains, length);
}

#if TEMBRA_EIGHT_LANES
// The same passes, compiled for AVX2 and FMA: the half-band filters' multiply-adds fuse, which halves the time
// each all-pass section waits on the one before, and the curve takes eight points at a time.
EIGHT_LANE_CODE void AntiAliasedTanh::processStretchEightLanes (float* left, float* right, const float* gains,
                                                                int length) noexcept
{
    runStretch<true> (left, right, gains, length);
}
#else
void AntiAliasedTanh::processStretchEightLanes (float* left, float* right, const float* gains, int length) noexcept
{
    runStretch<false> (left, right, gains, length);
}
#endif

void AntiAliasedTanh::shape (Channel& c, int count) const noexcept
{
    // Points 1..count are new; the vectors may run up to three past the end, over copies of the last point.
    const int padded = (count + 3) & ~3;
    for (int k = count + 1; k <= padded; ++k)
        c.x[k] = c.x[count];

    const Lanes steps = splat ((float) LogCoshCurve::stepsPerUnit);
    const Lanes range = splat (LogCoshCurve::range);
    for (int k = 1; k <= padded; k += 4)
    {
        const Lanes x = load (c.x + k);
        const Ints sign = (Ints) x & signBit;
        const Lanes a = (Lanes) ((Ints) x & ~signBit);
        const Lanes position = (a < range ? a : range) * steps;
        const Ints index = __builtin_convertvector(position, Ints);
        const Lanes t = position - __builtin_convertvector(index, Lanes);
        const auto& p0 = cubics[index[0]];
        const auto& p1 = cubics[index[1]];
        const auto& p2 = cubics[index[2]];
        const auto& p3 = cubics[index[3]];
        const Lanes c0{ p0.c0, p1.c0, p2.c0, p3.c0 };
        const Lanes c1{ p0.c1, p1.c1, p2.c1, p3.c1 };
        const Lanes c2{ p0.c2, p1.c2, p2.c2, p3.c2 };
        const Lanes c3{ p0.c3, p1.c3, p2.c3, p3.c3 };
        const Lanes g = ((c3 * t + c2) * t + c1) * t + c0;
        // tanh |x| = 1 + g'(|x|), with the sign of x.
        const Lanes tanhA = splat (1.0f) + ((splat (3.0f) * c3 * t + splat (2.0f) * c2) * t + c1) * steps;
        store (c.a + k, a);
        store (c.g + k, g);
        store (c.slope + k, (Lanes) ((Ints) tanhA | sign));
    }

    // The mean of tanh between neighbours: (F(x1) - F(x0)) / (x1 - x0) with F = |x| - log 2 + g(|x|).
    const Lanes smallStep = splat (smallestQuotientStep);
    for (int k = 1; k <= padded; k += 4)
    {
        const Lanes dx = load (c.x + k) - load (c.x + k - 1);
        const Lanes rise = (load (c.a + k) - load (c.a + k - 1)) + (load (c.g + k) - load (c.g + k - 1));
        const Lanes absDx = (Lanes) ((Ints) dx & ~signBit);
        const auto small = absDx < smallStep;
        const Lanes quotient = rise / (small ? splat (1.0f) : dx);
        const Lanes ends = splat (0.5f) * (load (c.slope + k) + load (c.slope + k - 1));
        store (c.y + k, small ? ends : quotient);
    }

    // The last point opens the next stretch.
    c.x[0] = c.x[count];
    c.a[0] = c.a[count];
    c.g[0] = c.g[count];
    c.slope[0] = c.slope[count];
}

#if TEMBRA_EIGHT_LANES
namespace
{
// Eight cubics, one per point, turned into one register per coefficient: each cubic is one 16-byte load, and
// a transpose within each half of the registers puts every coefficient of points 0..3 in the low half and of
// points 4..7 in the high half.
struct EightCubics
{
    __m256 c0, c1, c2, c3;
};

EIGHT_LANE_CODE inline __m256 loadCubicPair (const LogCoshCurve::Cubic& low, const LogCoshCurve::Cubic& high) noexcept
{
    return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_load_ps (&low.c0)), _mm_load_ps (&high.c0), 1);
}

EIGHT_LANE_CODE inline EightCubics loadCubics (const LogCoshCurve::Cubic* cubics, __m256i index) noexcept
{
    alignas (32) std::int32_t i[8];
    _mm256_store_si256 (reinterpret_cast<__m256i*> (i), index);
    const __m256 r0 = loadCubicPair (cubics[i[0]], cubics[i[4]]), r1 = loadCubicPair (cubics[i[1]], cubics[i[5]]);
    const __m256 r2 = loadCubicPair (cubics[i[2]], cubics[i[6]]), r3 = loadCubicPair (cubics[i[3]], cubics[i[7]]);
    const __m256 t0 = _mm256_unpacklo_ps (r0, r1), t1 = _mm256_unpacklo_ps (r2, r3);
    const __m256 t2 = _mm256_unpackhi_ps (r0, r1), t3 = _mm256_unpackhi_ps (r2, r3);
    return { _mm256_shuffle_ps (t0, t1, 0x44), _mm256_shuffle_ps (t0, t1, 0xee), _mm256_shuffle_ps (t2, t3, 0x44),
             _mm256_shuffle_ps (t2, t3, 0xee) };
}
} // namespace

EIGHT_LANE_CODE void AntiAliasedTanh::shapeEightLanes (Channel& c, int count) const noexcept
{
    // As the four-lane shape below, eight points at a time; the vectors may run up to seven past the end.
    const int padded = (count + 7) & ~7;
    for (int k = count + 1; k <= padded; ++k)
        c.x[k] = c.x[count];

    const __m256 steps = _mm256_set1_ps ((float) LogCoshCurve::stepsPerUnit);
    const __m256 range = _mm256_set1_ps (LogCoshCurve::range);
    const __m256 signMask = _mm256_castsi256_ps (_mm256_set1_epi32 (signBit));
    const __m256 one = _mm256_set1_ps (1.0f), two = _mm256_set1_ps (2.0f), three = _mm256_set1_ps (3.0f);
    for (int k = 1; k <= padded; k += 8)
    {
        const __m256 x = _mm256_loadu_ps (c.x + k);
        const __m256 sign = _mm256_and_ps (x, signMask);
        const __m256 a = _mm256_andnot_ps (signMask, x);
        const __m256 position = _mm256_mul_ps (_mm256_min_ps (a, range), steps);
        const __m256i index = _mm256_cvttps_epi32 (position);
        const __m256 t = _mm256_sub_ps (position, _mm256_cvtepi32_ps (index));
        const EightCubics p = loadCubics (cubics, index);
        const __m256 g = _mm256_fmadd_ps (_mm256_fmadd_ps (_mm256_fmadd_ps (p.c3, t, p.c2), t, p.c1), t, p.c0);
        const __m256 slopeOfG =
            _mm256_fmadd_ps (_mm256_fmadd_ps (_mm256_mul_ps (three, p.c3), t, _mm256_mul_ps (two, p.c2)), t, p.c1);
        const __m256 tanhA = _mm256_fmadd_ps (slopeOfG, steps, one);
        _mm256_storeu_ps (c.a + k, a);
        _mm256_storeu_ps (c.g + k, g);
        _mm256_storeu_ps (c.slope + k, _mm256_or_ps (tanhA, sign));
    }

    const __m256 smallStep = _mm256_set1_ps (smallestQuotientStep);
    const __m256 half = _mm256_set1_ps (0.5f);
    for (int k = 1; k <= padded; k += 8)
    {
        const __m256 dx = _mm256_sub_ps (_mm256_loadu_ps (c.x + k), _mm256_loadu_ps (c.x + k - 1));
        const __m256 rise = _mm256_add_ps (_mm256_sub_ps (_mm256_loadu_ps (c.a + k), _mm256_loadu_ps (c.a + k - 1)),
                                           _mm256_sub_ps (_mm256_loadu_ps (c.g + k), _mm256_loadu_ps (c.g + k - 1)));
        const __m256 small = _mm256_cmp_ps (_mm256_andnot_ps (signMask, dx), smallStep, _CMP_LT_OQ);
        const __m256 quotient = _mm256_div_ps (rise, _mm256_blendv_ps (dx, one, small));
        const __m256 ends =
            _mm256_mul_ps (half, _mm256_add_ps (_mm256_loadu_ps (c.slope + k), _mm256_loadu_ps (c.slope + k - 1)));
        _mm256_storeu_ps (c.y + k, _mm256_blendv_ps (quotient, ends, small));
    }

    c.x[0] = c.x[count];
    c.a[0] = c.a[count];
    c.g[0] = c.g[count];
    c.slope[0] = c.slope[count];
}
#else
void AntiAliasedTanh::shapeEightLanes (Channel& c, int count) const noexcept
{
    shape (c, count);
}
#endif

void AntiAliasedTanh::carryLastPoint (const Channel& from, Channel& to) noexcept
{
    to.x[0] = from.x[0];
    to.a[0] = from.a[0];
    to.g[0] = from.g[0];
    to.slope[0] = from.slope[0];
}
