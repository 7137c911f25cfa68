#pragma once

#include "engine/BandLimitedOscillator.h"

#include <array>

// Both oscillators of a voice, each stacked up to eight times for unison. The pitch ratios and pan gains are
// cached: exp2, sin and cos run only when their inputs move (glide, pitch modulation, detune or spread
// smoothing, pitch bend), so a held note with steady settings pays for none of them per sample.
class UnisonOscillators
{
public:
    static constexpr int maxCopies = 8;

    // Per-block tuning of the two oscillators.
    struct Tuning
    {
        float osc1Semitones = 0.0f;
        float osc1DetuneCents = 0.0f;
        float osc2Semitones = 0.0f;
        float osc2DetuneCents = 0.0f;
        float referenceHz = 440.0f; // frequency of MIDI note 69
    };

    struct StereoSample
    {
        float left = 0.0f;
        float right = 0.0f;
    };

    void setSampleRate (double sampleRate) noexcept;
    void setWaveforms (int osc1Waveform, int osc2Waveform) noexcept;
    void setTuning (const Tuning&) noexcept;
    void resetPhases() noexcept;

    // Per sample. `commonSemitones` is the offset from note 69 shared by every copy; `detuneCents` is the
    // outermost copy's offset (ignored with one copy).
    void setPitch (double commonSemitones, int copies, float detuneCents) noexcept;
    void setPulseWidth (double pulseWidth, int copies) noexcept;
    void setSpread (int copies, float spread) noexcept;

    // One copy of each oscillator, mixed, the same on both sides.
    float renderSingle (float level1, float level2, float mix) noexcept;
    // `copies` copies of each, mixed, scaled to the loudness of one copy and panned by the spread.
    StereoSample renderUnison (int copies, float level1, float level2, float mix) noexcept;

    // The copy's offset in cents for a stack of `copies` copies spread over +-detuneCents.
    static double unisonOffsetCents (int copy, int copies, double detuneCents) noexcept;
    // The copy's pan angle, 0 (left) to pi/2 (right).
    static double panAngle (int copy, int copies, double spread) noexcept;
    // Where the copy's cycle starts at a note start, 0..1.
    static double startPhase (int copy) noexcept;

private:
    std::array<BandLimitedOscillator, maxCopies> osc1, osc2;
    std::array<double, maxCopies> unisonRatio{};
    std::array<float, maxCopies> panLeft{}, panRight{};

    Tuning tuning;
    double osc1Ratio = 1.0, osc2Ratio = 1.0; // 2^((semitones + cents / 100) / 12)
    double commonHz = 440.0;

    // Inputs the caches above were computed from. NaN-free sentinels that no real input takes.
    double cachedCommon = -1.0e9;
    int cachedPitchCopies = -1;
    float cachedDetune = -1.0e9f;
    int cachedPanCopies = -1;
    float cachedSpread = -1.0e9f;
    int cachedGainCopies = -1;
    double cachedPulseWidth = -1.0;
    int cachedPulseWidthCopies = -1;
    float stackGain = 1.0f;
    bool frequenciesStale = true;
};
