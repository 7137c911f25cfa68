#pragma once

#include <cstdint>

// One band-limited oscillator. The saw and square edges are smoothed with a two-sample polynomial step
// (polyBLEP), which removes most of the aliasing a naive waveform folds back below Nyquist; the triangle is a
// leaky integral of that square, so it inherits the band-limiting.
struct PolyBLEPOscillator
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
    float lastOutput = 0.0f;
    float triangleState = 0.0f;

    // Sets the frequency and its increment together. A pitch above Nyquist is held at Nyquist: beyond it the
    // phase would run away from 0..1 and the triangle's integrator would become unstable.
    void setFrequency (double hz) noexcept;

    float nextSample() noexcept;

    // The polynomial residual that turns a naive unit step at t = 0 into a band-limited one.
    static double blep (double t, double dt) noexcept;
};
