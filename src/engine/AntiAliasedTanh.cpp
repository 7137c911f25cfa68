#include "engine/AntiAliasedTanh.h"

const LogCosh& LogCosh::instance()
{
    static const LogCosh table;
    return table;
}

LogCosh::LogCosh()
{
    // log cosh x = x - log 2 + log (1 + e^-2x) for x >= 0, without the overflow of cosh; its slope is tanh x.
    auto value = [] (double x) { return x - log2 + std::log1p (std::exp (-2.0 * x)); };
    constexpr double h = 1.0 / stepsPerUnit;
    for (int i = 0; i < points; ++i)
    {
        const double x0 = i * h, x1 = (i + 1) * h;
        const double y0 = value (x0), y1 = value (x1);
        const double m0 = std::tanh (x0) * h, m1 = std::tanh (x1) * h;
        cubics[(size_t) i] = { y0, m0, 3.0 * (y1 - y0) - 2.0 * m0 - m1, 2.0 * (y0 - y1) + m0 + m1 };
    }
}
