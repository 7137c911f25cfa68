#include "engine/BandLimitedOscillator.h"

#include "engine/WaveTables.h"

#include <algorithm>

void BandLimitedOscillator::setFrequency (double hz) noexcept
{
    frequency = hz;
    phaseIncrement = std::clamp (hz / sampleRate, 0.0, 0.5);
    sawTable = WaveTables::instance().sawFor (phaseIncrement);
}

float BandLimitedOscillator::bandLimitedSquare() const noexcept
{
    // +1 for the first pulseWidth of the cycle, -1 after: saw(t) - saw(t - pw) plus the pulse's mean, 2 pw - 1.
    double behind = phase - pulseWidth;
    if (behind < 0.0)
        behind += 1.0;
    return WaveTables::read (sawTable, phase) - WaveTables::read (sawTable, behind) + (float) (2.0 * pulseWidth - 1.0);
}

float BandLimitedOscillator::nextSample() noexcept
{
    if (sawTable == nullptr)
        setFrequency (frequency);

    float value = 0.0f;
    switch (waveform)
    {
        case sine:
            value = WaveTables::read (WaveTables::instance().sine(), phase);
            break;
        case saw:
            // A falling ramp: its fundamental is in phase with the square's and the sine's. A rising one is in
            // antiphase with the square, so the default blend of a saw and a half-level square cancels every
            // odd harmonic and the note sounds an octave high.
            value = WaveTables::read (sawTable, phase);
            break;
        case square:
            value = bandLimitedSquare();
            break;
        case triangle:
        {
            // Above a quarter of the sample rate the leak would exceed the signal and the integrator would ring.
            const float k = std::min (4.0f * (float) phaseIncrement, 1.0f);
            triangleState = k * bandLimitedSquare() + (1.0f - k) * triangleState;
            value = triangleState;
            break;
        }
        default:
            break;
    }

    phase += phaseIncrement;
    if (phase >= 1.0)
        phase -= 1.0;
    return value;
}
