#include "engine/AntiAliasedTanh.h"

const LogCosh& LogCosh::instance()
{
    static const LogCosh table;
    return table;
}

LogCosh::LogCosh()
{
    for (int i = 0; i < points; ++i)
    {
        const double x = (double) i / stepsPerUnit;
        // log cosh x = x - log 2 + log (1 + e^-2x) for x >= 0, without the overflow of cosh.
        values[(size_t) i] = x - log2 + std::log1p (std::exp (-2.0 * x));
        slopes[(size_t) i] = std::tanh (x);
    }
}
