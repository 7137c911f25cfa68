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
    // How a note's copies start: at phases spread over the cycle, or all at the same phase. Copies tuned so close
    // together that they take a long time to drift apart would hold the spread phases' partial cancellation for
    // seconds (at detune 0, for ever) and sound several dB quieter than one copy; started in step they sound as
    // one copy until they drift apart.
    enum class Start
    {
        spread,
        inStep
    };
    static Start startFor (double noteHz, double detuneCents) noexcept;
    void resetPhases (Start = Start::spread) noexcept;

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

    // The oscillators' shares of the mix, 0 (oscillator 1 alone) to 1 (oscillator 2 alone), in equal power: two
    // oscillators at different pitches sound as loud at any mix as either alone. The middle keeps the half and half
    // of a straight crossfade; an oscillator alone plays at 0.71 instead of full level, 3 dB down, so a chord of
    // eight bare squares or saws no longer runs past full scale.
    struct MixGains
    {
        float osc1 = 0.5f, osc2 = 0.5f;
    };
    static MixGains mixGains (float mix) noexcept
    {
        const float m = mix < 0.0f ? 0.0f : (mix > 1.0f ? 1.0f : mix);
        return { std::sqrt (0.5f * (1.0f - m)), std::sqrt (0.5f * m) };
    }

    // One copy of each oscillator, mixed, the same on both sides.
    forcedinline float renderSingle (float level1, float level2, float mix) noexcept
    {
        copiesInStep = 1; // only copy 0 moves on
        const auto gains = gainsFor (mix);
        const float o1 = osc1[0].nextSample();
        const float o2 = osc2[0].nextSample();
        return o2 * level2 * gains.osc2 + gains.osc1 * o1 * level1;
    }

    // `copies` copies of each, mixed, scaled to the loudness of one copy and panned by the spread. Call setSpread
    // with the same count first.
    forcedinline StereoSample renderUnison (int copies, float level1, float level2, float mix) noexcept
    {
        if (copies > copiesInStep)
            joinCopies (copies);
        if (coherent)
            followDrift();
        const auto gains = gainsFor (mix);
        const float gain1 = level1 * gains.osc1 * stackGain;
        const float gain2 = level2 * gains.osc2 * stackGain;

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

    // The stack's gain for `copies` copies panned by `panLeft`/`panRight`, whose phases are lined up by
    // `coherence` (1 in step, 0 spread over the cycle): sqrt 2 over the stack's power relative to one centred copy.
    static double stackGainFor (int copies, double coherentPower, double coherence) noexcept;

private:
    // The mix moves only when its knob or the LFO moves it: the square roots are taken only then.
    MixGains gainsFor (float mix) noexcept
    {
        if (mix != cachedMix)
        {
            cachedMix = mix;
            cachedMixGains = mixGains (mix);
        }
        return cachedMixGains;
    }

    void updatePitch (double commonSemitones, int copies, float detuneCents) noexcept;
    void updatePulseWidth (double pulseWidth, int copies) noexcept;
    void updateSpread (int copies, float spread) noexcept;
    void updateStackGain() noexcept;
    void joinCopies (int copies) noexcept;
    void followDrift() noexcept;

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
    double cachedPulseWidth = -1.0;
    int cachedPulseWidthCopies = -1;
    float stackGain = 1.0f;
    bool frequenciesStale = true;
    float cachedMix = 0.5f;
    MixGains cachedMixGains;

    // (sum of left pans)^2 + (sum of right pans)^2: the stack's power when every copy is in phase.
    double coherentPanPower = 1.0;
    // A stack started in step: how far (in cycles) the outermost copies have drifted apart, and per sample.
    bool coherent = false;
    double drift = 0.0, driftPerSample = 0.0;
    int copiesInStep = maxCopies; // copies 0..n-1 moved on together since the note started
};
