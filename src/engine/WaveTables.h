#pragma once

#include <array>
#include <vector>

// Band-limited single cycles, built once and shared by every oscillator: a sine, and a falling saw at a range of
// harmonic counts (a third of an octave apart). An oscillator reads the richest saw whose top harmonic still lies
// below 0.45 of the sample rate at its pitch, so nothing folds back, whatever the note and the sample rate; a
// square is two saws, a triangle the integral of that square.
//
// The band stops short of Nyquist (19.8 kHz at 44.1 kHz) because a harmonic just under it has its mirror image
// just above it, closer than any resampling filter can separate: the drive and the distortion would turn that
// pair into loud inharmonic tones. Nothing up there is heard, and the third-octave steps keep the top of the band
// at least as high as half-octave steps up to Nyquist did.
class WaveTables
{
public:
    static constexpr int size = 4096; // samples per cycle; each table carries one guard sample for interpolation
    static constexpr int levels = 31;
    static constexpr double highestHarmonic = 0.45; // cycles per sample

    // Builds the tables on first use; call it once off the audio thread (a voice's constructor does).
    static const WaveTables& instance();

    // The saw with the most harmonics that stay below Nyquist for a phase increment `dt` (cycles per sample).
    const float* sawFor (double dt) const noexcept;
    const float* sine() const noexcept { return sineTable.data(); }

    static int harmonicsAt (int level) noexcept;

    // Linear interpolation at `phase` (0..1) in a table of `size` + 1 samples.
    static float read (const float* table, double phase) noexcept
    {
        const double position = phase * size;
        const int index = (int) position;
        const float fraction = (float) (position - index);
        return table[index] + fraction * (table[index + 1] - table[index]);
    }

private:
    WaveTables();

    std::vector<float> sineTable;
    std::array<std::vector<float>, levels> saws;
    std::array<int, levels> harmonicCounts{};
};
