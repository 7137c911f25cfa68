#include "engine/SynthVoice.h"

#include "engine/SynthSound.h"

#include <cmath>

int SynthVoice::nextStartSerial = 0;

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr float minCutoffHz = 20.0f;
constexpr float maxCutoffHz = 20000.0f;
constexpr double smoothingSeconds = 0.02;

// A voice of the init patch peaks near 0.55 at full envelope; this keeps a four-note chord below full scale
// (there is no limiter after the master volume) and the init patch about as loud as it has always been.
constexpr float voiceOutputGain = 0.4f;

enum LfoTarget
{
    lfoToCutoff = 0,
    lfoToMix = 1,
    lfoToPitch = 2,
    lfoToPulseWidth = 3
};

bool sameParameters (const juce::ADSR::Parameters& a, const juce::ADSR::Parameters& b) noexcept
{
    return a.attack == b.attack && a.decay == b.decay && a.sustain == b.sustain && a.release == b.release;
}
} // namespace

SynthVoice::SynthVoice (juce::AudioProcessorValueTreeState& apvts) : parameters (apvts)
{
    prepareForSampleRate (getSampleRate());
}

bool SynthVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<SynthSound*> (sound) != nullptr;
}

float SynthVoice::applySoftSaturation (float x, float drive) noexcept
{
    return std::tanh (x * (5.0f * drive + 1.0f));
}

int SynthVoice::indexToWaveform (int index) noexcept
{
    return index >= 0 && index <= 3 ? index : PolyBLEPOscillator::saw;
}

int SynthVoice::indexToLFOWaveform (int index) noexcept
{
    return index >= 1 && index <= 3 ? index : PolyBLEPOscillator::sine;
}

void SynthVoice::prepareForSampleRate (double sampleRate)
{
    // The filter is prepared only when the rate changes: preparing clears its state, and doing it per render
    // call would click at every block boundary and at every MIDI event that splits a block. This filter keeps
    // no per-block storage, so the block size plays no part. It stays on one channel, so nothing reallocates.
    filter.prepare ({ sampleRate, 1, 1 });
    ampEnvelope.setSampleRate (sampleRate);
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
    filterEnvelope.reset();
    filter.reset();
    oscillators.resetPhases();

    currentNote = -1;
    hasPlayedNote = false;
    velocity = 0.0f;
    pitchBendSemitones = 0.0f;
    startSerial = 0;
    timeSinceStart = -1.0;
    timeSinceRelease = 0.0;
    gateOn = false;
    lastLfoAmount = 0.0f;
    lastLfoTarget = 0;
    lastModulatedCutoff = 0.0f;
    lastBaseCutoff = 0.0f;
    glideActive = false;
    modNote = -1;
    capturedTimes = {};
    clearCurrentNote();
}

void SynthVoice::startNote (int midiNoteNumber, float noteVelocity, juce::SynthesiserSound*,
                            int currentPitchWheelPosition)
{
    const double sampleRate = getSampleRate();
    if (sampleRate != preparedSampleRate)
        prepareForSampleRate (sampleRate);

    const int previous = currentNote;
    currentNote = midiNoteNumber;
    velocity = noteVelocity;
    pitchWheelMoved (currentPitchWheelPosition);

    // The glide is linear in note number (exponential in frequency) and starts from this voice's last note.
    const float portamento = parameters.portamento();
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

    oscillators.resetPhases();

    appliedAmpParameters = parameters.ampEnvelope();
    appliedFilterParameters = parameters.filterEnvelope();
    ampEnvelope.setParameters (appliedAmpParameters);
    ampEnvelope.noteOn();
    filterEnvelope.setParameters (appliedFilterParameters);
    filterEnvelope.noteOn();

    startSerial = ++nextStartSerial;
    timeSinceStart = 0.0;
    timeSinceRelease = 0.0;
    gateOn = true;
    modNote = midiNoteNumber;
    capturedTimes = { appliedAmpParameters.attack,    appliedAmpParameters.decay,    appliedAmpParameters.release,
                      appliedFilterParameters.attack, appliedFilterParameters.decay, appliedFilterParameters.release };

    filter.reset();

    const int smoothingSteps = (int) std::floor (smoothingSeconds * sampleRate);
    auto restart = [smoothingSteps] (Smoother& smoother, float value)
    {
        smoother.reset (smoothingSteps);
        smoother.setCurrentAndTargetValue (value);
    };
    restart (cutoffSmoother, parameters.filterCutoff());
    restart (noiseSmoother, parameters.noiseLevel());
    restart (pulseWidthSmoother, parameters.pulseWidth());
    restart (unisonDetuneSmoother, parameters.unisonDetune());
    restart (unisonSpreadSmoother, parameters.unisonSpread());
}

void SynthVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
    {
        ampEnvelope.noteOff();
        filterEnvelope.noteOff();
        timeSinceRelease = 0.0;
    }
    else
    {
        ampEnvelope.reset();
        filterEnvelope.reset();
        clearCurrentNote();
        timeSinceStart = -1.0;
    }
    gateOn = false;
}

void SynthVoice::pitchWheelMoved (int newPitchWheelValue)
{
    pitchBendSemitones = (float) (newPitchWheelValue - 8192) / 8192.0f * 2.0f;
}

void SynthVoice::applyEnvelopeParameters (const VoiceSettings& p)
{
    // While the key is held, new times and levels apply at once. Once it is released they wait for the next
    // note: the framework's envelope recomputes its release rate from the sustain level on every change,
    // which would cut a tail released during the decay (at once, with sustain 0) at a block boundary.
    if (!gateOn)
        return;

    const juce::ADSR::Parameters amp{ p.envAttack, p.envDecay, p.envSustain, p.envRelease };
    if (!sameParameters (amp, appliedAmpParameters))
    {
        appliedAmpParameters = amp;
        ampEnvelope.setParameters (amp);
    }

    const juce::ADSR::Parameters mod{ p.filterEnvAttack, p.filterEnvDecay, p.filterEnvSustain, p.filterEnvRelease };
    if (!sameParameters (mod, appliedFilterParameters))
    {
        appliedFilterParameters = mod;
        filterEnvelope.setParameters (mod);
    }
}

void SynthVoice::applyFilterSettings (const VoiceSettings& p)
{
    using Type = juce::dsp::StateVariableTPTFilterType;
    switch ((int) p.filterType)
    {
        case 0:
            filter.setType (Type::lowpass);
            break;
        case 1:
            filter.setType (Type::highpass);
            break;
        case 2:
            filter.setType (Type::bandpass);
            break;
        default:
            break;
    }

    const float resonance = 0.5f + 9.5f * p.filterResonance;
    if (resonance != appliedResonance)
    {
        appliedResonance = resonance;
        filter.setResonance (resonance);
    }
}

void SynthVoice::setFilterCutoff (float hz) noexcept
{
    if (hz == appliedCutoff)
        return;
    appliedCutoff = hz;
    filter.setCutoffFrequency (hz);
}

void SynthVoice::advanceLfo() noexcept
{
    lfoPhase += lfoRate / lfoSampleRate;
    if (lfoPhase >= 1.0)
        lfoPhase -= 1.0;
}

float SynthVoice::lfoValue() const noexcept
{
    const double phase = lfoPhase;
    switch (lfoWaveform)
    {
        case PolyBLEPOscillator::triangle:
            return (float) (std::abs (phase - 0.5) * 4.0 - 1.0);
        case PolyBLEPOscillator::saw:
            return (float) (2.0 * phase - 1.0);
        case PolyBLEPOscillator::square:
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
    noiseSmoother.setTargetValue (p.noiseLevel);
    pulseWidthSmoother.setTargetValue (p.pulseWidth);
    unisonDetuneSmoother.setTargetValue (p.unisonDetune);
    unisonSpreadSmoother.setTargetValue (p.unisonSpread);
    cutoffSmoother.setTargetValue (p.filterCutoff);

    oscillators.setWaveforms (indexToWaveform ((int) p.osc1Waveform), indexToWaveform ((int) p.osc2Waveform));
    oscillators.setTuning ({ p.osc1Pitch, p.osc1Detune, p.osc2Pitch, p.osc2Detune, p.masterTuning });
    lfoRate = p.lfoRate;
    lfoWaveform = indexToLFOWaveform ((int) p.lfoWaveform);
    applyFilterSettings (p);

    const int envTarget = (int) p.filterEnvTarget;
    b.pitchFromEnv = (envTarget == 1 || envTarget == 2) && p.filterEnvAmount != 0.0f;
    b.cutoffFromEnv = (envTarget == 0 || envTarget == 2) && p.filterEnvAmount != 0.0f;
    b.unison = (int) p.unisonVoices >= 2;
    b.stereo = buffer.getNumChannels() >= 2 && b.unison;
    b.copies = juce::jlimit (1, UnisonOscillators::maxCopies, (int) p.unisonVoices);
    b.velAmp = velocity * p.velocityToAmp + (1.0f - p.velocityToAmp);
    b.drive = p.filterDrive > 0.0f;
    b.lfoTarget = (int) p.lfoTarget;
    b.velocityCutoffFactor = p.velocityToFilter > 0.0f ? (float) std::exp2 (4.0 * velocity * p.velocityToFilter) : 1.0f;
    // Keeps the filter stable on devices below 40.8 kHz, where 20 kHz would lie beyond Nyquist.
    b.maxCutoff = std::min (maxCutoffHz, (float) (0.49 * sampleRate));
    return b;
}

SynthVoice::LfoRouting SynthVoice::routeLfo (float m, const BlockContext& b) noexcept
{
    LfoRouting r;
    r.mix = b.p.oscMix;
    r.pulseWidth = pulseWidthSmoother.getNextValue();
    switch (b.lfoTarget)
    {
        case lfoToCutoff:
            if (m != lfoCutoffInput)
            {
                lfoCutoffInput = m;
                lfoCutoffFactor = (float) std::exp2 (2.0 * m);
            }
            r.cutoffFactor = lfoCutoffFactor;
            break;
        case lfoToMix:
            r.mix = juce::jlimit (0.0f, 1.0f, b.p.oscMix + m);
            break;
        case lfoToPitch:
            r.semitones = 2.0f * m;
            break;
        case lfoToPulseWidth:
            r.pulseWidth = r.pulseWidth + 0.4f * m;
            break;
        default:
            break;
    }
    r.pulseWidth = juce::jlimit (0.01f, 0.99f, r.pulseWidth);
    return r;
}

UnisonOscillators::StereoSample SynthVoice::renderSources (const BlockContext& b, const LfoRouting& lfo,
                                                           float envSemitones) noexcept
{
    oscillators.setPulseWidth (lfo.pulseWidth, b.copies);

    const float detune = unisonDetuneSmoother.getNextValue();
    const float spread = unisonSpreadSmoother.getNextValue();
    const float n = glideNote.getNextValue() - 69.0f;
    const double common = (double) n + lfo.semitones + envSemitones + pitchBendSemitones;
    oscillators.setPitch (common, b.copies, b.unison ? detune : 0.0f);

    UnisonOscillators::StereoSample out;
    if (b.unison)
    {
        oscillators.setSpread (b.copies, spread);
        out = oscillators.renderUnison (b.copies, b.p.osc1Level, b.p.osc2Level, lfo.mix);
    }
    else
    {
        out.left = out.right = oscillators.renderSingle (b.p.osc1Level, b.p.osc2Level, lfo.mix);
    }

    const float z = noiseSmoother.getNextValue();
    if (z > 0.0f)
    {
        const float r = z * (2.0f * noise.nextFloat() - 1.0f);
        out.left += r;
        out.right += r;
    }

    out.left *= b.velAmp;
    out.right *= b.velAmp;
    if (b.drive)
    {
        out.left = applySoftSaturation (out.left, b.p.filterDrive);
        if (b.stereo)
            out.right = applySoftSaturation (out.right, b.p.filterDrive);
    }
    return out;
}

float SynthVoice::nextCutoff (const BlockContext& b, float lfoFactor, float envAmount) noexcept
{
    const float base = cutoffSmoother.getNextValue();
    float c = base * lfoFactor;
    if (b.cutoffFromEnv)
    {
        if (envAmount != envCutoffInput)
        {
            envCutoffInput = envAmount;
            envCutoffFactor = (float) std::exp2 (4.0 * envAmount);
        }
        c *= envCutoffFactor;
    }
    c *= b.velocityCutoffFactor;
    c = juce::jlimit (minCutoffHz, b.maxCutoff, c);
    lastBaseCutoff = base;
    lastModulatedCutoff = c;
    return c;
}

UnisonOscillators::StereoSample SynthVoice::applyFilter (UnisonOscillators::StereoSample in, bool stereo) noexcept
{
    if (!stereo)
    {
        const float f = filter.processSample (0, in.left);
        return { f, f };
    }
    // One filter for the stack: the mid is filtered, the side passes, so the unison width survives.
    const float mid = (in.left + in.right) * 0.5f;
    const float side = (in.left - in.right) * 0.5f;
    const float f = filter.processSample (0, mid);
    return { f + side, f - side };
}

void SynthVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (!isVoiceActive())
        return;

    juce::ScopedNoDenormals noDenormals;

    const double sampleRate = getSampleRate();
    if (sampleRate != preparedSampleRate)
        prepareForSampleRate (sampleRate);

    const BlockContext b = beginBlock (buffer, sampleRate);
    const int numChannels = buffer.getNumChannels();

    for (int i = 0; i < numSamples; ++i)
    {
        // With no depth the LFO's value cannot matter, so its sine is not computed; its phase still runs.
        const float m = b.p.lfoDepth != 0.0f ? lfoValue() * b.p.lfoDepth : 0.0f;
        advanceLfo();
        const LfoRouting lfo = routeLfo (m, b);

        const float envAmount = filterEnvelope.getNextSample() * b.p.filterEnvAmount;
        const auto dry = renderSources (b, lfo, b.pitchFromEnv ? 48.0f * envAmount : 0.0f);

        setFilterCutoff (nextCutoff (b, lfo.cutoffFactor, envAmount));
        lastLfoAmount = std::min (std::abs (m), 1.0f);
        const auto filtered = applyFilter (dry, b.stereo);

        const float a = ampEnvelope.getNextSample() * voiceOutputGain;
        if (!ampEnvelope.isActive())
        {
            clearCurrentNote();
            return;
        }

        const int index = startSample + i;
        if (b.stereo)
        {
            buffer.getWritePointer (0)[index] += filtered.left * a;
            buffer.getWritePointer (1)[index] += filtered.right * a;
        }
        else
        {
            for (int ch = 0; ch < numChannels; ++ch)
                buffer.getWritePointer (ch)[index] += filtered.left * a;
        }
    }

    lastLfoTarget = b.lfoTarget;
    glideActive = glideNote.isSmoothing();
    const double blockSeconds = numSamples / sampleRate;
    if (timeSinceStart >= 0.0)
        timeSinceStart += blockSeconds;
    if (!gateOn)
        timeSinceRelease += blockSeconds;
}
