#include "engine/WaveTables.h"

#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr double pi = twoPi / 2.0;
constexpr int mostHarmonics = 1024; // a full band down to about 19 Hz at 44.1 kHz
} // namespace

int WaveTables::harmonicsAt (int level) noexcept
{
    return std::max (1, (int) std::floor (mostHarmonics / std::pow (2.0, level / 3.0)));
}

const WaveTables& WaveTables::instance()
{
    static const WaveTables tables;
    return tables;
}

WaveTables::WaveTables()
{
    // One cycle of sin at every table position; harmonic h at position n is sine[(h * n) mod size], exactly.
    std::vector<double> cycle ((size_t) size);
    for (int n = 0; n < size; ++n)
        cycle[(size_t) n] = std::sin (twoPi * n / size);
    // Exact zeros and peaks where the sine has them, so a saw or square starting at phase 0 starts at exactly 0.
    cycle[0] = cycle[size / 2] = 0.0;
    cycle[size / 4] = 1.0;
    cycle[3 * size / 4] = -1.0;

    sineTable.resize ((size_t) size + 1);
    for (int n = 0; n <= size; ++n)
        sineTable[(size_t) n] = (float) cycle[(size_t) (n % size)];

    // The falling saw 1 - 2t is the sum of (2 / (pi h)) sin(2 pi h t).
    for (int level = 0; level < levels; ++level)
    {
        const int harmonics = harmonicCounts[(size_t) level] = harmonicsAt (level);
        std::vector<double> sum ((size_t) size, 0.0);
        for (int h = 1; h <= harmonics; ++h)
        {
            const double amplitude = 2.0 / (pi * h);
            for (int n = 0; n < size; ++n)
                sum[(size_t) n] += amplitude * cycle[(size_t) ((h * n) % size)];
        }
        auto& table = saws[(size_t) level];
        table.resize ((size_t) size + 1);
        for (int n = 0; n <= size; ++n)
            table[(size_t) n] = (float) sum[(size_t) (n % size)];
    }
}

const float* WaveTables::sawFor (double dt) const noexcept
{
    // Harmonic h sits at h * dt cycles per sample and must stay below the highest allowed.
    const double allowed = dt > 0.0 ? highestHarmonic / dt : (double) mostHarmonics;
    int level = 0;
    while (level < levels - 1 && harmonicCounts[(size_t) level] >= allowed)
        ++level;
    return saws[(size_t) level].data();
}
