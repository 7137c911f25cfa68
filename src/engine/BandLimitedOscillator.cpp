/*
 * Sets the frequency, its phase step (held to 0..0.5) and the matching saw table together.
 */
#include "engine/BandLimitedOscillator.h"

#include "engine/WaveTables.h"

#include <algorithm>

void BandLimitedOscillator::setFrequency (double hz) noexcept
{
    frequency = hz;
    phaseIncrement = std::clamp (hz / sampleRate, 0.0, 0.5);
    sawTable = WaveTables::instance().sawFor (phaseIncrement);
}
