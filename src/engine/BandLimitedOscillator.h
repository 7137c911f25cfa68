#pragma once

#include "engine/WaveTables.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>

// One band-limited oscillator, read from the shared wave tables: no harmonic of its saw, square or triangle lies
// above Nyquist, so high notes do not fold back into inharmonic tones. The square is the difference of two saws
// half a pulse width apart; the triangle is a leaky integral of that square, so it inherits the band-limiting.
struct BandLimitedOscillator
{
    enum Waveform : int32_t
    {
        sine = 0,
        triangle = 1,
        saw = 2,
        square = 3
    };

    double sampleRate = 44100.0;
    double frequency = 440.0;
    double phase = 0.0;          // 0 <= phase < 1
    double phaseIncrement = 0.0; // frequency / sampleRate
    double pulseWidth = 0.5;     // fraction of the cycle at +1 (square and triangle)
    int32_t waveform = saw;
    float triangleState = 0.0f;

    // Sets the frequency and its increment together, and picks the table for that pitch. A pitch above Nyquist
    // is held at Nyquist: beyond it the phase would run away from 0..1 and the triangle's integrator would
    // become unstable.
    void setFrequency (double hz) noexcept;

    // Inline: it runs for every sample of every copy of every voice, and a call per sample costs as much as the
    // table reads it wraps.
    forcedinline float nextSample() noexcept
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

private:
    forcedinline float bandLimitedSquare() const noexcept
    {
        // +1 for the first pulseWidth of the cycle, -1 after: saw(t) - saw(t - pw) plus the pulse's mean, 2 pw - 1.
        double behind = phase - pulseWidth;
        if (behind < 0.0)
            behind += 1.0;
        return WaveTables::read (sawTable, phase) - WaveTables::read (sawTable, behind) +
               (float) (2.0 * pulseWidth - 1.0);
    }

    const float* sawTable = nullptr;
};
