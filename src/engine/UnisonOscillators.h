#pragma once

#include "engine/BandLimitedOscillator.h"

#include <array>
#include <cmath>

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
    // These run every sample; the checks are inline, the work runs only when an input moved.
    void setPitch (double commonSemitones, int copies, float detuneCents) noexcept
    {
        if (frequenciesStale || copies != cachedPitchCopies || detuneCents != cachedDetune ||
            commonSemitones != cachedCommon)
            updatePitch (commonSemitones, copies, detuneCents);
    }
    void setPulseWidth (double pulseWidth, int copies) noexcept
    {
        if (pulseWidth != cachedPulseWidth || copies > cachedPulseWidthCopies)
            updatePulseWidth (pulseWidth, copies);
    }
    void setSpread (int copies, float spread) noexcept
    {
        if (copies != cachedPanCopies || spread != cachedSpread)
            updateSpread (copies, spread);
    }

    // One copy of each oscillator, mixed, the same on both sides.
    forcedinline float renderSingle (float level1, float level2, float mix) noexcept
    {
        const float o1 = osc1[0].nextSample();
        const float o2 = osc2[0].nextSample();
        return o2 * level2 * mix + (1.0f - mix) * o1 * level1;
    }

    // `copies` copies of each, mixed, scaled to the loudness of one copy and panned by the spread.
    forcedinline StereoSample renderUnison (int copies, float level1, float level2, float mix) noexcept
    {
        // Copies drift apart in phase, so they add in power: 1 / sqrt(copies) keeps the loudness of one copy, and
        // sqrt 2 makes up for the equal-power pan, which puts each copy at -3 dB on each side.
        if (copies != cachedGainCopies)
        {
            cachedGainCopies = copies;
            stackGain = (float) std::sqrt (2.0 / copies);
        }
        const float gain1 = level1 * (1.0f - mix) * stackGain;
        const float gain2 = level2 * mix * stackGain;

        StereoSample out;
        for (int k = 0; k < copies; ++k)
        {
            const float o1 = osc1[(size_t) k].nextSample();
            const float o2 = osc2[(size_t) k].nextSample();
            const float s = o2 * gain2 + o1 * gain1;
            out.left += s * panLeft[(size_t) k];
            out.right += s * panRight[(size_t) k];
        }
        return out;
    }

    // The copy's offset in cents for a stack of `copies` copies spread over +-detuneCents.
    static double unisonOffsetCents (int copy, int copies, double detuneCents) noexcept;
    // The copy's pan angle, 0 (left) to pi/2 (right).
    static double panAngle (int copy, int copies, double spread) noexcept;
    // Where the copy's cycle starts at a note start, 0..1.
    static double startPhase (int copy) noexcept;

private:
    void updatePitch (double commonSemitones, int copies, float detuneCents) noexcept;
    void updatePulseWidth (double pulseWidth, int copies) noexcept;
    void updateSpread (int copies, float spread) noexcept;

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
