#pragma once

#include <algorithm>

// tanh for the saturators, which call it on every sample of every voice: a rational (Pade) approximation within
// 1e-4 of the real curve that runs several times faster than std::tanh. Beyond +-4.97, where the real curve is
// within 1e-4 of full scale, the result is +-1, so it never leaves -1..1.
namespace FastTanh
{
inline float tanh (float x) noexcept
{
    if (x > 4.97f)
        return 1.0f;
    if (x < -4.97f)
        return -1.0f;
    const float x2 = x * x;
    const float numerator = x * (135135.0f + x2 * (17325.0f + x2 * (378.0f + x2)));
    const float denominator = 135135.0f + x2 * (62370.0f + x2 * (3150.0f + x2 * 28.0f));
    return std::clamp (numerator / denominator, -1.0f, 1.0f);
}
} // namespace FastTanh
