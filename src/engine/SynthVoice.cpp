#include "engine/SynthVoice.h"

#include "engine/ParameterChoices.h"
#include "engine/SoundRanges.h"
#include "engine/SynthSound.h"
#include "engine/WaveTables.h"

#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr float minCutoffHz = 20.0f;
constexpr float maxCutoffHz = 20000.0f;

// The cutoff (a tangent and a few divisions) is recomputed every few samples while it moves: fine enough that
// a sweep sounds continuous, coarse enough that a modulated filter costs little more than a static one.
constexpr int cutoffUpdateInterval = 8;

// Leaves headroom for eight full notes of the init patch before the master's safety limiter has to act.
constexpr float voiceOutputGain = 0.2f;

// Below this much drive the saturator fades in instead of switching on, so drive moves from 0 without a jump.
constexpr float driveFadeIn = 0.1f;

// A note whose highest oscillator lies above this fraction of the sample rate (830 Hz at 44.1 kHz, about note 80)
// drives its saturator at four times the rate: at twice it, a fully driven square at the top of the keyboard folds
// back to -43 dB. Below it, twice the rate already keeps the folding more than 51 dB down at half the cost, so the
// notes most chords are made of keep the cheaper path.
constexpr double fourTimesDriveFrom = 0.0188;

using P = ParameterKey;

bool sameParameters (const juce::ADSR::Parameters& a, const juce::ADSR::Parameters& b) noexcept
{
    return a.attack == b.attack && a.decay == b.decay && a.sustain == b.sustain && a.release == b.release;
}
} // namespace

SynthVoice::SynthVoice (juce::AudioProcessorValueTreeState& apvts, NoteStartCounter& counter) :
    parameters (apvts), noteStarts (counter)
{
    WaveTables::instance(); // built here, on the message thread, never on the audio thread
    prepareForSampleRate (getSampleRate());
}

bool SynthVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<SynthSound*> (sound) != nullptr;
}

int SynthVoice::indexToWaveform (int index) noexcept
{
    return index >= 0 && index <= 3 ? index : BandLimitedOscillator::saw;
}

int SynthVoice::indexToLFOWaveform (int index) noexcept
{
    return index >= 1 && index <= 3 ? index : BandLimitedOscillator::sine;
}

void SynthVoice::prepareForSampleRate (double sampleRate)
{
    // The filter is prepared only when the rate changes: preparing clears its state, and doing it per render
    // call would click at every block boundary and at every MIDI event that splits a block. This filter keeps
    // no per-block storage, so the block size plays no part; its two channels are sized here, once.
    filter.setSampleRate (sampleRate);
    filter.reset();
    appliedCutoff = -1.0f;
    appliedResonance = -1.0f;
    ampEnvelope.setSampleRate (sampleRate);
    ampCorners.setSampleRate (sampleRate);
    filterEnvelope.setSampleRate (sampleRate);
    ampEnvelope.setParameters (appliedAmpParameters);
    filterEnvelope.setParameters (appliedFilterParameters);
    oscillators.setSampleRate (sampleRate);
    lfoSampleRate = sampleRate;
    preparedSampleRate = sampleRate;
}

void SynthVoice::resetState()
{
    if (getSampleRate() != preparedSampleRate)
        prepareForSampleRate (getSampleRate());

    ampEnvelope.reset();
    ampCorners.reset();
    filterEnvelope.reset();
    filter.reset();
    oscillators.resetPhases();

    currentNote = -1;
    hasPlayedNote = false;
    velocity = 0.0f;
    pitchBendSemitones = 0.0f;
    gateOn = false;
    fadeRemaining = 0;
    pending = {};
    display = {};
    clearCurrentNote();
}

void SynthVoice::restartFromSilence()
{
    resetState();
    lfoPhase = 0.0;
    noise.setSeed (noiseSeed);
}

void SynthVoice::setNoiseSeed (juce::int64 seed)
{
    noiseSeed = seed;
    noise.setSeed (seed);
}

void SynthVoice::startNote (int midiNoteNumber, float noteVelocity, juce::SynthesiserSound*,
                            int currentPitchWheelPosition)
{
    if (isFadingOut())
    {
        // The stolen note finishes its fade first; the render loop starts this one right after it.
        pending = { true, false, midiNoteNumber, noteVelocity, currentPitchWheelPosition };
        return;
    }
    beginNote (midiNoteNumber, noteVelocity, currentPitchWheelPosition);
}

void SynthVoice::beginNote (int midiNoteNumber, float noteVelocity, int currentPitchWheelPosition)
{
    const double sampleRate = getSampleRate();
    if (sampleRate != preparedSampleRate)
        prepareForSampleRate (sampleRate);

    const int previous = currentNote;
    currentNote = midiNoteNumber;
    velocity = noteVelocity;
    pitchWheelMoved (currentPitchWheelPosition);

    // The glide is linear in note number (exponential in frequency) and starts from this voice's last note.
    const float portamento = parameters.get (P::portamento);
    glideNote.reset ((int) std::floor (std::max (portamento, 0.0001f) * sampleRate));
    if (hasPlayedNote && portamento > 0.0f)
    {
        glideNote.setCurrentAndTargetValue ((float) previous);
        if (midiNoteNumber != previous)
            glideNote.setTargetValue ((float) midiNoteNumber);
    }
    else
    {
        glideNote.setCurrentAndTargetValue ((float) midiNoteNumber);
    }
    hasPlayedNote = true;

    const double noteHz = parameters.get (P::masterTuning) * std::exp2 ((midiNoteNumber - 69) / 12.0);
    oscillators.resetPhases (UnisonOscillators::startFor (noteHz, parameters.get (P::unisonDetune)));
    chooseDriveRate (noteHz, sampleRate);

    appliedAmpParameters = parameters.ampEnvelope();
    appliedFilterParameters = parameters.filterEnvelope();
    ampEnvelope.setParameters (appliedAmpParameters);
    if (!ampSounding())
        ampCorners.reset(); // a note from rest starts from exactly nothing
    ampEnvelope.noteOn();
    filterEnvelope.setParameters (appliedFilterParameters);
    filterEnvelope.noteOn();
    gateOn = true;

    display.startSerial = noteStarts.next();
    display.timeSinceStart = 0.0;
    display.timeSinceRelease = 0.0;
    display.gateOn = true;
    display.note = midiNoteNumber;
    display.envelopeTimes = { appliedAmpParameters.attack,   appliedAmpParameters.decay,
                              appliedAmpParameters.release,  appliedFilterParameters.attack,
                              appliedFilterParameters.decay, appliedFilterParameters.release };

    filter.reset();
    driveEngaged = false;
    cutoffCountdown = 0;
    restartSmoothers (sampleRate);
}

void SynthVoice::chooseDriveRate (double noteHz, double sampleRate) noexcept
{
    // The saturator restarts from silence with every note (see applyDrive), so its rate can change here.
    const double highestSemitones = std::max (parameters.get (P::osc1Pitch) + parameters.get (P::osc1Detune) / 100.0,
                                              parameters.get (P::osc2Pitch) + parameters.get (P::osc2Detune) / 100.0);
    const double highestHz = noteHz * std::exp2 (highestSemitones / 12.0);
    driveShaper.setRate (highestHz >= fourTimesDriveFrom * sampleRate ? AntiAliasedTanh::Rate::fourTimes
                                                                      : AntiAliasedTanh::Rate::twice);
}

void SynthVoice::restartSmoothers (double sampleRate)
{
    const int smoothingSteps = (int) std::floor (SoundRanges::smoothingSeconds * sampleRate);
    auto restart = [smoothingSteps] (Smoother& smoother, float value)
    {
        smoother.reset (smoothingSteps);
        smoother.setCurrentAndTargetValue (value);
    };
    const auto p = parameters.read();
    restart (cutoffSmoother, p[P::filterCutoff]);
    restart (noiseSmoother, p[P::noiseLevel]);
    restart (pulseWidthSmoother, p[P::pulseWidth]);
    restart (unisonDetuneSmoother, p[P::unisonDetune]);
    restart (unisonSpreadSmoother, p[P::unisonSpread]);
    restart (osc1LevelSmoother, p[P::osc1Level]);
    restart (osc2LevelSmoother, p[P::osc2Level]);
    restart (mixSmoother, p[P::oscMix]);
    restart (driveSmoother, p[P::filterDrive]);
    restart (resonanceSmoother, p[P::filterResonance]);
    restart (filterEnvAmountSmoother, p[P::filterEnvAmount]);
    restart (lfoDepthSmoother, p[P::lfoDepth]);
    restart (velocityToAmpSmoother, p[P::velocityToAmp]);
    restart (velocityToFilterSmoother, p[P::velocityToFilter]);
    restart (ampSustainSmoother, p[P::envSustain]);
    restart (filterSustainSmoother, p[P::filterEnvSustain]);
}

void SynthVoice::stopNote (float, bool allowTailOff)
{
    gateOn = false;
    display.gateOn = false;

    if (pending.waiting)
    {
        // The note waiting behind a fade has not sounded yet: released, it will start and release at once;
        // cut, it never starts.
        if (allowTailOff)
            pending.released = true;
        else
        {
            pending.waiting = false;
            clearCurrentNote();
        }
        return;
    }

    if (isFadingOut())
    {
        clearCurrentNote();
        return;
    }

    if (allowTailOff)
    {
        ampEnvelope.noteOff();
        filterEnvelope.noteOff();
        display.timeSinceRelease = 0.0;
        return;
    }

    if (ampSounding())
    {
        // Stolen: fade out from wherever the note is. The framework sees a free voice at once.
        const int fadeSamples = std::max (1, (int) std::round (stealFadeSeconds * getSampleRate()));
        fadeRemaining = fadeSamples;
        fadeGain = 1.0f;
        fadeStep = 1.0f / (float) fadeSamples;
    }
    else
    {
        ampEnvelope.reset();
        ampCorners.reset();
        filterEnvelope.reset();
    }
    clearCurrentNote();
    display.timeSinceStart = -1.0;
}

bool SynthVoice::finishFade() noexcept
{
    fadeRemaining = 0;
    ampEnvelope.reset();
    ampCorners.reset();
    filterEnvelope.reset();
    if (pending.waiting)
    {
        const auto next = pending;
        pending = {};
        beginNote (next.note, next.velocity, next.pitchWheel);
        if (next.released)
            stopNote (0.0f, true);
        return true;
    }
    return false;
}

void SynthVoice::pitchWheelMoved (int newPitchWheelValue)
{
    pitchBendSemitones = (float) (newPitchWheelValue - 8192) / 8192.0f * SoundRanges::pitchBendSemitones;
}

void SynthVoice::applyEnvelopeParameters (const VoiceSettings& p)
{
    // While the key is held, new times apply at once and a new sustain level glides in. Once it is released they
    // wait for the next note: the framework's envelope recomputes its release rate from the sustain level on
    // every change, which would cut a tail released during the decay (at once, with sustain 0).
    if (!gateOn)
        return;

    ampSustainSmoother.setTargetValue (p[P::envSustain]);
    filterSustainSmoother.setTargetValue (p[P::filterEnvSustain]);

    const juce::ADSR::Parameters amp{ p[P::envAttack], p[P::envDecay], ampSustainSmoother.getCurrentValue(),
                                      p[P::envRelease] };
    if (!sameParameters (amp, appliedAmpParameters))
    {
        appliedAmpParameters = amp;
        ampEnvelope.setParameters (amp);
    }

    const juce::ADSR::Parameters mod{ p[P::filterEnvAttack], p[P::filterEnvDecay],
                                      filterSustainSmoother.getCurrentValue(), p[P::filterEnvRelease] };
    if (!sameParameters (mod, appliedFilterParameters))
    {
        appliedFilterParameters = mod;
        filterEnvelope.setParameters (mod);
    }
}

forcedinline void SynthVoice::followAmpSustain() noexcept
{
    if (gateOn && ampSustainSmoother.isSmoothing())
    {
        appliedAmpParameters.sustain = ampSustainSmoother.getNextValue();
        ampEnvelope.setParameters (appliedAmpParameters);
    }
}

forcedinline void SynthVoice::followFilterSustain() noexcept
{
    if (gateOn && filterSustainSmoother.isSmoothing())
    {
        appliedFilterParameters.sustain = filterSustainSmoother.getNextValue();
        filterEnvelope.setParameters (appliedFilterParameters);
    }
}

void SynthVoice::applyFilterType (const VoiceSettings& p)
{
    // An index outside the choices (never written by the tree) keeps the type the filter has.
    const int index = (int) p[P::filterType];
    if (index >= (int) FilterType::lowpass && index <= (int) FilterType::bandpass)
        filter.setType ((FilterType) index);
}

forcedinline void SynthVoice::advanceLfo() noexcept
{
    lfoPhase += lfoRate / lfoSampleRate;
    if (lfoPhase >= 1.0)
        lfoPhase -= 1.0;
}

forcedinline float SynthVoice::lfoValue() const noexcept
{
    const double phase = lfoPhase;
    switch (lfoWaveform)
    {
        case BandLimitedOscillator::triangle:
            return (float) (std::abs (phase - 0.5) * 4.0 - 1.0);
        case BandLimitedOscillator::saw:
            return (float) (2.0 * phase - 1.0);
        case BandLimitedOscillator::square:
            return phase < 0.5 ? 1.0f : -1.0f;
        default:
            return (float) std::sin (twoPi * phase);
    }
}

SynthVoice::BlockContext SynthVoice::beginBlock (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    BlockContext b;
    b.p = parameters.read();
    const auto& p = b.p;

    applyEnvelopeParameters (p);
    noiseSmoother.setTargetValue (p[P::noiseLevel]);
    pulseWidthSmoother.setTargetValue (p[P::pulseWidth]);
    unisonDetuneSmoother.setTargetValue (p[P::unisonDetune]);
    unisonSpreadSmoother.setTargetValue (p[P::unisonSpread]);
    cutoffSmoother.setTargetValue (p[P::filterCutoff]);
    osc1LevelSmoother.setTargetValue (p[P::osc1Level]);
    osc2LevelSmoother.setTargetValue (p[P::osc2Level]);
    mixSmoother.setTargetValue (p[P::oscMix]);
    driveSmoother.setTargetValue (p[P::filterDrive]);
    resonanceSmoother.setTargetValue (p[P::filterResonance]);
    filterEnvAmountSmoother.setTargetValue (p[P::filterEnvAmount]);
    lfoDepthSmoother.setTargetValue (p[P::lfoDepth]);
    velocityToAmpSmoother.setTargetValue (p[P::velocityToAmp]);
    velocityToFilterSmoother.setTargetValue (p[P::velocityToFilter]);

    oscillators.setWaveforms (indexToWaveform ((int) p[P::osc1Waveform]), indexToWaveform ((int) p[P::osc2Waveform]));
    oscillators.setTuning (
        { p[P::osc1Pitch], p[P::osc1Detune], p[P::osc2Pitch], p[P::osc2Detune], p[P::masterTuning] });
    lfoRate = p[P::lfoRate];
    lfoWaveform = indexToLFOWaveform ((int) p[P::lfoWaveform]);
    applyFilterType (p);

    const auto envTarget = (EnvelopeTarget) (int) p[P::filterEnvTarget];
    const bool envMoves = p[P::filterEnvAmount] != 0.0f || filterEnvAmountSmoother.isSmoothing();
    b.pitchFromEnv = (envTarget == EnvelopeTarget::pitch || envTarget == EnvelopeTarget::both) && envMoves;
    b.cutoffFromEnv = (envTarget == EnvelopeTarget::cutoff || envTarget == EnvelopeTarget::both) && envMoves;
    b.unison = (int) p[P::unisonVoices] >= 2;
    b.stereo = buffer.getNumChannels() >= 2 && b.unison;
    b.copies = juce::jlimit (1, UnisonOscillators::maxCopies, (int) p[P::unisonVoices]);
    b.lfoTarget = (LfoTarget) (int) p[P::lfoTarget];
    // Keeps the filter stable on devices below 40.8 kHz, where 20 kHz would lie beyond Nyquist.
    b.maxCutoff = std::min (maxCutoffHz, (float) (0.49 * sampleRate));
    return b;
}

forcedinline SynthVoice::LfoRouting SynthVoice::routeLfo (float m, const BlockContext& b) noexcept
{
    LfoRouting r;
    r.mix = mixSmoother.getNextValue();
    r.pulseWidth = pulseWidthSmoother.getNextValue();
    switch (b.lfoTarget)
    {
        case LfoTarget::filterCutoff:
            r.cutoffOctaves = SoundRanges::lfoCutoffOctaves * m;
            break;
        case LfoTarget::oscMix:
            r.mix = juce::jlimit (0.0f, 1.0f, r.mix + SoundRanges::lfoMixDepth * m);
            break;
        case LfoTarget::pitch:
            r.semitones = SoundRanges::lfoPitchSemitones * m;
            break;
        case LfoTarget::pulseWidth:
            r.pulseWidth = r.pulseWidth + SoundRanges::lfoPulseWidthDepth * m;
            break;
        default:
            break;
    }
    r.pulseWidth = juce::jlimit (SoundRanges::minPulseWidth, SoundRanges::maxPulseWidth, r.pulseWidth);
    return r;
}

forcedinline SynthVoice::StereoSample SynthVoice::renderSources (const BlockContext& b, const LfoRouting& lfo,
                                                                 float envSemitones) noexcept
{
    oscillators.setPulseWidth (lfo.pulseWidth, b.copies);

    const float detune = unisonDetuneSmoother.getNextValue();
    const float spread = unisonSpreadSmoother.getNextValue();
    const float n = glideNote.getNextValue() - 69.0f;
    const double common = (double) n + lfo.semitones + envSemitones + pitchBendSemitones;
    oscillators.setPitch (common, b.copies, b.unison ? detune : 0.0f);

    const float level1 = osc1LevelSmoother.getNextValue();
    const float level2 = osc2LevelSmoother.getNextValue();
    StereoSample out;
    if (b.unison)
    {
        oscillators.setSpread (b.copies, spread);
        out = oscillators.renderUnison (b.copies, level1, level2, lfo.mix);
    }
    else
    {
        out.left = out.right = oscillators.renderSingle (level1, level2, lfo.mix);
    }

    const float z = noiseSmoother.getNextValue();
    if (z > 0.0f)
    {
        const float r = z * (2.0f * noise.nextFloat() - 1.0f);
        out.left += r;
        out.right += r;
    }

    const float toAmp = velocityToAmpSmoother.getNextValue();
    const float velAmp = velocity * toAmp + (1.0f - toAmp);
    out.left *= velAmp;
    out.right *= velAmp;
    return out;
}

void SynthVoice::applyDrive (Chunk& chunk, int length, bool stereo) noexcept
{
    if (!driveSmoother.isSmoothing() && driveSmoother.getCurrentValue() <= 0.0f)
    {
        driveEngaged = false;
        return;
    }
    if (!driveEngaged)
    {
        // Whatever the shaper last saw is long gone; starting it from silence keeps it out of this note.
        driveShaper.reset();
        driveEngaged = true;
    }

    float gains[chunkLength], wets[chunkLength], shapedLeft[chunkLength], shapedRight[chunkLength];
    const float steadyDrive = driveSmoother.getCurrentValue();
    if (!driveSmoother.isSmoothing() && steadyDrive >= driveFadeIn)
    {
        // A held drive past its fade-in (the usual case) is all wet at one gain: shaped in place, with no mix.
        std::fill (gains, gains + length, SoundRanges::filterDriveGain * steadyDrive + 1.0f);
        driveShaper.process (chunk.left, stereo ? chunk.right : nullptr, gains, length);
        if (!stereo)
            std::copy (chunk.left, chunk.left + length, chunk.right);
        return;
    }
    for (int i = 0; i < length; ++i)
    {
        const float drive = std::max (0.0f, driveSmoother.getNextValue());
        gains[i] = SoundRanges::filterDriveGain * drive + 1.0f;
        wets[i] = std::min (1.0f, drive / driveFadeIn);
    }
    std::copy (chunk.left, chunk.left + length, shapedLeft);
    if (stereo)
        std::copy (chunk.right, chunk.right + length, shapedRight);
    driveShaper.process (shapedLeft, stereo ? shapedRight : nullptr, gains, length);
    for (int i = 0; i < length; ++i)
        chunk.left[i] += wets[i] * (shapedLeft[i] - chunk.left[i]);
    if (stereo)
    {
        for (int i = 0; i < length; ++i)
            chunk.right[i] += wets[i] * (shapedRight[i] - chunk.right[i]);
    }
    else
    {
        std::copy (chunk.left, chunk.left + length, chunk.right);
    }
}

bool SynthVoice::cutoffDueAt (int offset) const noexcept
{
    // The countdown as it stands before the chunk's first sample; it fires when it reaches 0, then every interval.
    const int first = std::max (cutoffCountdown - 1, 0);
    return offset >= first && (offset - first) % cutoffUpdateInterval == 0;
}

forcedinline void SynthVoice::updateCutoff (const BlockContext& b, float lfoOctaves, float envAmount) noexcept
{
    const float base = cutoffSmoother.getNextValue();
    const float resonance = resonanceSmoother.getNextValue();
    const float toFilter = velocityToFilterSmoother.getNextValue();
    if (--cutoffCountdown > 0)
        return;
    cutoffCountdown = cutoffUpdateInterval;

    // LFO, filter envelope and velocity add in octaves: one exp2 per update.
    float octaves = lfoOctaves + SoundRanges::velocityCutoffOctaves * velocity * toFilter;
    if (b.cutoffFromEnv)
        octaves += SoundRanges::envelopeCutoffOctaves * envAmount;
    if (octaves != cutoffOctavesInput)
    {
        cutoffOctavesInput = octaves;
        cutoffOctavesFactor = (float) std::exp2 ((double) octaves);
    }
    const float c = juce::jlimit (minCutoffHz, b.maxCutoff, base * cutoffOctavesFactor);
    display.baseCutoffHz = base;
    display.modulatedCutoffHz = c;

    const float q = SoundRanges::resonanceToQ (resonance);
    if (q != appliedResonance || c != appliedCutoff)
    {
        appliedResonance = q;
        appliedCutoff = c;
        filter.setCutoffAndResonance (c, q);
    }
}

forcedinline SynthVoice::StereoSample SynthVoice::applyFilter (StereoSample in, bool stereo) noexcept
{
    const float left = filter.process (0, in.left);
    if (!stereo)
        return { left, left };
    return { left, filter.process (1, in.right) };
}

int SynthVoice::chunkLimit (int remaining) const noexcept
{
    // A stolen note's fade ends exactly at a chunk's end, so a note waiting behind it starts on the next sample.
    const int length = std::min (remaining, chunkLength);
    return isFadingOut() ? std::min (length, fadeRemaining) : length;
}

void SynthVoice::renderChunkSources (const BlockContext& b, Chunk& chunk, int length) noexcept
{
    for (int i = 0; i < length; ++i)
    {
        followFilterSustain();

        // With no depth the LFO's value cannot matter, so its sine is not computed; its phase still runs.
        // On the cutoff it is needed only when the cutoff is next computed.
        const float depth = lfoDepthSmoother.getNextValue();
        const bool lfoHeard = depth != 0.0f && (b.lfoTarget != LfoTarget::filterCutoff || cutoffDueAt (i));
        const float m = lfoHeard ? lfoValue() * depth : 0.0f;
        advanceLfo();
        const LfoRouting lfo = routeLfo (m, b);

        const float envAmount = filterEnvelope.getNextSample() * filterEnvAmountSmoother.getNextValue();
        const auto dry =
            renderSources (b, lfo, b.pitchFromEnv ? SoundRanges::envelopePitchSemitones * envAmount : 0.0f);
        chunk.left[i] = dry.left;
        chunk.right[i] = dry.right;
        chunk.cutoffOctaves[i] = lfo.cutoffOctaves;
        chunk.envAmount[i] = envAmount;
        if (lfoHeard || depth == 0.0f)
            display.lfoAmount = std::min (std::abs (m), 1.0f);
    }
}

bool SynthVoice::finishChunk (const BlockContext& b, const Chunk& chunk, int length, float* const* out, int numChannels,
                              int startIndex) noexcept
{
    for (int i = 0; i < length; ++i)
    {
        followAmpSustain();
        updateCutoff (b, chunk.cutoffOctaves[i], chunk.envAmount[i]);
        const auto filtered = applyFilter ({ chunk.left[i], chunk.right[i] }, b.stereo);

        float a = ampCorners.process (ampEnvelope.getNextSample()) * voiceOutputGain;
        bool fadeEndedInSilence = false;
        if (isFadingOut())
        {
            // A smooth step rather than a straight line: no corner at either end for the ear to hear as a tick.
            a *= fadeGain * fadeGain * (3.0f - 2.0f * fadeGain);
            fadeGain = std::max (0.0f, fadeGain - fadeStep);
            if (--fadeRemaining == 0)
                fadeEndedInSilence = !finishFade();
        }
        else if (!ampSounding())
        {
            clearCurrentNote();
            return false;
        }

        const int index = startIndex + i;
        if (b.stereo)
        {
            out[0][index] += filtered.left * a;
            out[1][index] += filtered.right * a;
        }
        else
        {
            for (int ch = 0; ch < numChannels; ++ch)
                out[ch][index] += filtered.left * a;
        }

        if (fadeEndedInSilence)
            return false; // the fade ended with nothing waiting behind it
    }
    return true;
}

void SynthVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (!isVoiceActive() && !isFadingOut())
        return;

    juce::ScopedNoDenormals noDenormals;

    const double sampleRate = getSampleRate();
    if (sampleRate != preparedSampleRate)
        prepareForSampleRate (sampleRate);

    const BlockContext b = beginBlock (buffer, sampleRate);
    const int numChannels = buffer.getNumChannels();
    float* const* out = buffer.getArrayOfWritePointers();

    Chunk chunk;
    for (int done = 0; done < numSamples;)
    {
        const int length = chunkLimit (numSamples - done);
        renderChunkSources (b, chunk, length);
        applyDrive (chunk, length, b.stereo);
        if (!finishChunk (b, chunk, length, out, numChannels, startSample + done))
            break;
        done += length;
    }

    display.lfoTarget = (int) b.lfoTarget;
    display.glideActive = glideNote.isSmoothing();
    const double blockSeconds = numSamples / sampleRate;
    if (display.timeSinceStart >= 0.0)
        display.timeSinceStart += blockSeconds;
    if (!gateOn)
        display.timeSinceRelease += blockSeconds;
}
