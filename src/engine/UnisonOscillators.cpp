#include "engine/UnisonOscillators.h"

#include <cmath>

namespace
{
constexpr double halfPi = 1.5707963267948966192313216916398;
}

double UnisonOscillators::unisonOffsetCents (int copy, int copies, double detuneCents) noexcept
{
    if (copies < 2)
        return 0.0;
    return (2.0 * copy / (copies - 1) - 1.0) * detuneCents;
}

double UnisonOscillators::panAngle (int copy, int copies, double spread) noexcept
{
    if (copies < 2)
        return halfPi * 0.5;
    return (((double) copy / (copies - 1) - 0.5) * spread + 0.5) * halfPi;
}

void UnisonOscillators::setSampleRate (double sampleRate) noexcept
{
    if (osc1[0].sampleRate == sampleRate)
        return;
    for (auto* bank : { &osc1, &osc2 })
        for (auto& osc : *bank)
            osc.sampleRate = sampleRate;
    frequenciesStale = true;
}

void UnisonOscillators::setWaveforms (int osc1Waveform, int osc2Waveform) noexcept
{
    for (auto& osc : osc1)
        osc.waveform = osc1Waveform;
    for (auto& osc : osc2)
        osc.waveform = osc2Waveform;
}

void UnisonOscillators::setTuning (const Tuning& newTuning) noexcept
{
    if (newTuning.osc1Semitones != tuning.osc1Semitones || newTuning.osc1DetuneCents != tuning.osc1DetuneCents ||
        newTuning.osc2Semitones != tuning.osc2Semitones || newTuning.osc2DetuneCents != tuning.osc2DetuneCents ||
        newTuning.referenceHz != tuning.referenceHz || frequenciesStale)
    {
        tuning = newTuning;
        osc1Ratio = std::exp2 ((tuning.osc1Semitones + tuning.osc1DetuneCents / 100.0) / 12.0);
        osc2Ratio = std::exp2 ((tuning.osc2Semitones + tuning.osc2DetuneCents / 100.0) / 12.0);
        cachedCommon = -1.0e9; // forces the shared factor and every copy's frequency to be recomputed
    }
}

double UnisonOscillators::startPhase (int copy) noexcept
{
    // Successive fractions of the golden ratio: every stack size gets phases spread over the cycle without a
    // pattern that would cancel a harmonic. Copy 0 starts at 0, so a single oscillator starts as it always has.
    constexpr double goldenFraction = 0.6180339887498949;
    const double phase = copy * goldenFraction;
    return phase - std::floor (phase);
}

void UnisonOscillators::resetPhases() noexcept
{
    // Copies that all started at phase 0 would add up in step, and every note would start several dB louder
    // than it goes on to sustain once the detune has drifted them apart.
    for (auto* bank : { &osc1, &osc2 })
        for (size_t k = 0; k < bank->size(); ++k)
            (*bank)[k].phase = startPhase ((int) k);
}

void UnisonOscillators::updatePitch (double commonSemitones, int copies, float detuneCents) noexcept
{
    bool moved = frequenciesStale;

    if (copies != cachedPitchCopies || detuneCents != cachedDetune)
    {
        for (int k = 0; k < copies; ++k)
            unisonRatio[(size_t) k] = std::exp2 (unisonOffsetCents (k, copies, detuneCents) / 1200.0);
        cachedPitchCopies = copies;
        cachedDetune = detuneCents;
        moved = true;
    }

    if (commonSemitones != cachedCommon)
    {
        commonHz = std::exp2 (commonSemitones / 12.0) * tuning.referenceHz;
        cachedCommon = commonSemitones;
        moved = true;
    }

    if (!moved)
        return;

    for (int k = 0; k < copies; ++k)
    {
        osc1[(size_t) k].setFrequency (commonHz * osc1Ratio * unisonRatio[(size_t) k]);
        osc2[(size_t) k].setFrequency (commonHz * osc2Ratio * unisonRatio[(size_t) k]);
    }
    frequenciesStale = false;
}

void UnisonOscillators::updatePulseWidth (double pulseWidth, int copies) noexcept
{
    cachedPulseWidth = pulseWidth;
    cachedPulseWidthCopies = copies;
    for (int k = 0; k < copies; ++k)
    {
        osc1[(size_t) k].pulseWidth = pulseWidth;
        osc2[(size_t) k].pulseWidth = pulseWidth;
    }
}

void UnisonOscillators::updateSpread (int copies, float spread) noexcept
{
    for (int k = 0; k < copies; ++k)
    {
        const double theta = panAngle (k, copies, spread);
        panLeft[(size_t) k] = (float) std::cos (theta);
        panRight[(size_t) k] = (float) std::sin (theta);
    }
    cachedPanCopies = copies;
    cachedSpread = spread;
}
