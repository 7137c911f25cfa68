#pragma once

#include "engine/UnisonOscillators.h"
#include "engine/VoiceParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

// One note of the two-oscillator subtractive synth: two band-limited oscillators stacked up to eight times
// for unison, white noise, a soft saturator, one state-variable filter and an amplitude envelope, modulated
// by a filter envelope, one LFO, velocity, pitch bend, portamento and the master tuning.
class SynthVoice : public juce::SynthesiserVoice
{
public:
    // The envelope times a note started with; the visualizers derive the nominal envelope stage from them.
    struct EnvelopeTimes
    {
        float ampAttack = 0.001f, ampDecay = 0.0f, ampRelease = 0.0f;
        float filterAttack = 0.001f, filterDecay = 0.0f, filterRelease = 0.0f;
    };

    explicit SynthVoice (juce::AudioProcessorValueTreeState& parameters);

    bool canPlaySound (juce::SynthesiserSound*) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*,
                    int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>&, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    // Back to the freshly constructed note state; the processor calls it whenever the device (re)starts.
    // The LFO phase, the smoothers and the triangle integrators are kept.
    void resetState();

    static float applySoftSaturation (float x, float drive) noexcept;
    static int indexToWaveform (int index) noexcept;
    static int indexToLFOWaveform (int index) noexcept;

    // What the last render left, for the processor's modulation frame.
    float getLfoAmount() const noexcept { return lastLfoAmount; }
    int getLfoTarget() const noexcept { return lastLfoTarget; }
    float getModulatedCutoffHz() const noexcept { return lastModulatedCutoff; }
    float getBaseCutoffHz() const noexcept { return lastBaseCutoff; }
    bool isGlideActive() const noexcept { return glideActive; }
    int getModNote() const noexcept { return modNote; }                  // -1 when no note has started since the reset
    int getStartSerial() const noexcept { return startSerial; }          // higher = started later; 0 = never
    double getTimeSinceStart() const noexcept { return timeSinceStart; } // seconds; negative = no note
    double getTimeSinceRelease() const noexcept { return timeSinceRelease; }
    bool isGateOn() const noexcept { return gateOn; } // the key is held
    const EnvelopeTimes& getCapturedEnvelopeTimes() const noexcept { return capturedTimes; }

private:
    // What every sample of one render call shares: the parameters read at its start and values derived once.
    struct BlockContext
    {
        VoiceSettings p;
        bool pitchFromEnv = false, cutoffFromEnv = false, unison = false, stereo = false, drive = false;
        int copies = 1, lfoTarget = 0;
        float velAmp = 1.0f, velocityCutoffFactor = 1.0f, maxCutoff = 20000.0f;
    };

    // Where this sample's LFO value goes.
    struct LfoRouting
    {
        float cutoffFactor = 1.0f, semitones = 0.0f, mix = 0.0f, pulseWidth = 0.5f;
    };

    BlockContext beginBlock (const juce::AudioBuffer<float>&, double sampleRate);
    LfoRouting routeLfo (float lfoAmount, const BlockContext&) noexcept;
    // Oscillators and noise, scaled by velocity and saturated by the drive.
    UnisonOscillators::StereoSample renderSources (const BlockContext&, const LfoRouting&, float envSemitones) noexcept;
    float nextCutoff (const BlockContext&, float lfoFactor, float envAmount) noexcept;
    UnisonOscillators::StereoSample applyFilter (UnisonOscillators::StereoSample, bool stereo) noexcept;

    void prepareForSampleRate (double sampleRate);
    void applyEnvelopeParameters (const VoiceSettings&);
    void applyFilterSettings (const VoiceSettings&);
    void setFilterCutoff (float hz) noexcept;
    float lfoValue() const noexcept;
    void advanceLfo() noexcept;

    VoiceParameters parameters;
    UnisonOscillators oscillators;

    double lfoSampleRate = 44100.0;
    double lfoPhase = 0.0;
    float lfoRate = 1.0f;
    int lfoWaveform = 0;

    juce::ADSR ampEnvelope, filterEnvelope;
    juce::ADSR::Parameters appliedAmpParameters, appliedFilterParameters;

    juce::dsp::StateVariableTPTFilter<float> filter;
    double preparedSampleRate = 0.0;
    float appliedResonance = -1.0f;
    float appliedCutoff = -1.0f;
    // exp2 of the last LFO and envelope amounts that reached the cutoff, recomputed only when they move.
    float lfoCutoffInput = 0.0f, lfoCutoffFactor = 1.0f;
    float envCutoffInput = 0.0f, envCutoffFactor = 1.0f;

    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    Smoother cutoffSmoother{ 20000.0f };
    juce::Random noise;
    Smoother noiseSmoother{ 0.0f };
    Smoother pulseWidthSmoother{ 0.5f };
    Smoother unisonDetuneSmoother{ 0.0f };
    Smoother unisonSpreadSmoother{ 0.5f };

    int currentNote = -1;
    float velocity = 0.0f;
    float pitchBendSemitones = 0.0f;
    Smoother glideNote;
    bool hasPlayedNote = false;
    int startSerial = 0;
    double timeSinceStart = -1.0;
    double timeSinceRelease = 0.0;
    bool gateOn = false;

    float lastLfoAmount = 0.0f;
    int lastLfoTarget = 0;
    float lastModulatedCutoff = 0.0f;
    float lastBaseCutoff = 0.0f;
    bool glideActive = false;
    int modNote = -1;
    EnvelopeTimes capturedTimes;

    // Orders note starts across all voices; touched only on the audio thread.
    static int nextStartSerial;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthVoice)
};
