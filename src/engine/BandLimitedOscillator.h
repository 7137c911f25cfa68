#pragma once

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

    float nextSample() noexcept;

private:
    float bandLimitedSquare() const noexcept;

    const float* sawTable = nullptr;
};
