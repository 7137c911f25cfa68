#include "engine/UnisonOscillators.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.1415926535897932384626433832795;
constexpr double halfPi = pi / 2.0;

// A stack whose outermost copies drift a whole cycle apart more slowly than this starts in step.
constexpr double slowestSpreadStartSeconds = 1.0;

// The gain follows the drift in steps of this fraction of a cycle: fine enough to be inaudible, coarse enough
// that a slow drift costs no trigonometry per sample.
constexpr double driftStep = 1.0 / 1024.0;

// How much of an in-step stack's fundamental still adds in phase once the outermost copies have drifted `drift`
// cycles apart: the copies' offsets are spread evenly over the drift, so their sum is a Dirichlet kernel, squared
// and relative to N^2. Past its first null the copies have spread over the whole cycle and add in power, so the
// stack counts as spread from there on.
double inStepCoherence (int copies, double drift) noexcept
{
    const double firstNull = (double) (copies - 1) / copies;
    if (drift <= 0.0)
        return 1.0;
    if (drift >= firstNull)
        return 0.0;
    const double x = pi * drift / (copies - 1);
    const double ratio = std::sin (copies * x) / (copies * std::sin (x));
    return ratio * ratio;
}
} // namespace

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

UnisonOscillators::Start UnisonOscillators::startFor (double noteHz, double detuneCents) noexcept
{
    const double outermostHz = noteHz * (std::exp2 (2.0 * std::abs (detuneCents) / 1200.0) - 1.0);
    return outermostHz * slowestSpreadStartSeconds <= 1.0 ? Start::inStep : Start::spread;
}

double UnisonOscillators::stackGainFor (int copies, double coherentPower, double coherence) noexcept
{
    // Each copy's pans have cos^2 + sin^2 = 1, so spread phases add to `copies` in power; in phase, the pans add
    // as amplitudes. One centred copy has 1/2 on each side.
    const double power = copies * (1.0 - coherence) + coherentPower * coherence;
    return std::sqrt (2.0 / std::max (power, 1.0e-9));
}

double UnisonOscillators::startPhase (int copy) noexcept
{
    // Successive fractions of the golden ratio: every stack size gets phases spread over the cycle without a
    // pattern that would cancel a harmonic. Copy 0 starts at 0, so a single oscillator starts as it always has.
    constexpr double goldenFraction = 0.6180339887498949;
    const double phase = copy * goldenFraction;
    return phase - std::floor (phase);
}

void UnisonOscillators::resetPhases (Start start) noexcept
{
    // Detuned copies that all started at phase 0 would add up in step, and every note would start several dB
    // louder than it goes on to sustain once the detune has drifted them apart.
    coherent = start == Start::inStep;
    for (auto* bank : { &osc1, &osc2 })
        for (size_t k = 0; k < bank->size(); ++k)
            (*bank)[k].phase = coherent ? 0.0 : startPhase ((int) k);
    copiesInStep = maxCopies;
    drift = 0.0;
    updateStackGain();
}

void UnisonOscillators::updateStackGain() noexcept
{
    const int copies = std::max (cachedPanCopies, 2);
    const double coherence = coherent ? inStepCoherence (copies, drift) : 0.0;
    stackGain = (float) stackGainFor (copies, coherentPanPower, coherence);
}

void UnisonOscillators::joinCopies (int copies) noexcept
{
    // Copies that sat out (fewer copies, or none) join where the stack is: in step, at copy 0's phase. Spread
    // copies keep the phases they had.
    if (coherent)
        for (auto* bank : { &osc1, &osc2 })
            for (int k = copiesInStep; k < copies; ++k)
            {
                (*bank)[(size_t) k].phase = (*bank)[0].phase;
                (*bank)[(size_t) k].triangleState = (*bank)[0].triangleState;
            }
    copiesInStep = copies;
}

void UnisonOscillators::followDrift() noexcept
{
    if (driftPerSample <= 0.0)
        return;
    const double before = drift;
    drift += driftPerSample;
    if (std::floor (drift / driftStep) == std::floor (before / driftStep))
        return;
    if (inStepCoherence (cachedPanCopies, drift) <= 0.0)
        coherent = false; // spread over the cycle now; nothing more to follow
    updateStackGain();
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
    // The faster-drifting of the two oscillators decides how soon the stack stops adding in phase.
    const auto last = (size_t) (copies - 1);
    driftPerSample = std::max (osc1[last].phaseIncrement - osc1[0].phaseIncrement,
                               osc2[last].phaseIncrement - osc2[0].phaseIncrement);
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
    double sumLeft = 0.0, sumRight = 0.0;
    for (int k = 0; k < copies; ++k)
    {
        sumLeft += panLeft[(size_t) k];
        sumRight += panRight[(size_t) k];
    }
    coherentPanPower = sumLeft * sumLeft + sumRight * sumRight;
    cachedPanCopies = copies;
    cachedSpread = spread;
    updateStackGain();
}
