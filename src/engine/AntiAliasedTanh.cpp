#include "engine/AntiAliasedTanh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
} // namespace

AntiAliasedTanh::AntiAliasedTanh() : cubics (LogCoshCurve::instance().cubics())
{
    reset();
}

void AntiAliasedTanh::reset() noexcept
{
    up.reset();
    down.reset();
    for (auto& channel : channels)
    {
        std::fill (std::begin (channel.x), std::end (channel.x), 0.0f);
        std::fill (std::begin (channel.a), std::end (channel.a), 0.0f);
        std::fill (std::begin (channel.g), std::end (channel.g), cubics[0].c0);
        std::fill (std::begin (channel.slope), std::end (channel.slope), 0.0f);
        std::fill (std::begin (channel.y), std::end (channel.y), 0.0f);
    }
}

void AntiAliasedTanh::process (float* left, float* right, const float* gains, int length) noexcept
{
    for (int done = 0; done < length; done += maxStretch)
    {
        const int n = std::min (maxStretch, length - done);
        processStretch (left + done, right != nullptr ? right + done : nullptr, gains + done, n);
    }
}

void AntiAliasedTanh::processStretch (float* left, float* right, const float* gains, int length) noexcept
{
    // One channel runs through the second channel's filters as a copy (the curve is computed once), so they stay
    // in step with it and a second channel can join at any time without a jump.
    const float* rightIn = right != nullptr ? right : left;
    Channel& l = channels[0];
    Channel& r = channels[1];

    auto upsampler = up;
    for (int i = 0; i < length; ++i)
    {
        const Lanes u = upsampler.process (left[i], rightIn[i]) * splat (gains[i]);
        l.x[2 * i + 1] = u[0];
        l.x[2 * i + 2] = u[1];
        r.x[2 * i + 1] = u[2];
        r.x[2 * i + 2] = u[3];
    }
    up = upsampler;

    const int count = 2 * length;
    shape (l, count);
    if (right != nullptr)
        shape (r, count);
    else
        carryLastPoint (l, r);
    const Channel& shapedRight = right != nullptr ? r : l;

    auto downsampler = down;
    for (int i = 0; i < length; ++i)
    {
        const Lanes pairs{ l.y[2 * i + 1], l.y[2 * i + 2], shapedRight.y[2 * i + 1], shapedRight.y[2 * i + 2] };
        float outLeft = 0.0f, outRight = 0.0f;
        downsampler.process (pairs, outLeft, outRight);
        left[i] = outLeft;
        if (right != nullptr)
            right[i] = outRight;
    }
    down = downsampler;
}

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

void AntiAliasedTanh::carryLastPoint (const Channel& from, Channel& to) noexcept
{
    to.x[0] = from.x[0];
    to.a[0] = from.a[0];
    to.g[0] = from.g[0];
    to.slope[0] = from.slope[0];
}
