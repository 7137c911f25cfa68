#pragma once

#include "engine/AntiAliasedTanh.h"
#include "engine/EnvelopeCornerRounder.h"
#include "engine/ParameterChoices.h"
#include "engine/UnisonOscillators.h"
#include "engine/VoiceDisplayState.h"
#include "engine/VoiceFilter.h"
#include "engine/VoiceParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

// One note of the two-oscillator subtractive synth: two band-limited oscillators stacked up to eight times
// for unison, white noise, a soft saturator, one state-variable filter per side and an amplitude envelope,
// modulated by a filter envelope, one LFO, velocity, pitch bend, portamento and the master tuning.
//
// A voice stopped without a tail (stolen, or every note cut at once) never stops dead: it fades out over a few
// milliseconds, and a note started on it meanwhile waits for the fade to finish.
class SynthVoice : public juce::SynthesiserVoice
{
public:
    SynthVoice (juce::AudioProcessorValueTreeState& parameters, NoteStartCounter& noteStarts);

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

    // Back to exactly the state of a new voice, LFO phase and noise sequence included, so an offline render on a
    // reused processor sounds sample for sample like one on a fresh processor.
    void restartFromSilence();

    // Fixes the noise sequence restartFromSilence() starts again from, for renders that must repeat exactly.
    void setNoiseSeed (juce::int64 seed);

    // Still sounding the fade of a stolen note (the framework already counts the voice as free).
    bool isFadingOut() const noexcept { return fadeRemaining > 0; }

    static int indexToWaveform (int index) noexcept;
    static int indexToLFOWaveform (int index) noexcept;

    const VoiceDisplayState& getDisplayState() const noexcept { return display; }

    static constexpr double stealFadeSeconds = 0.004;

private:
    // What every sample of one render call shares: the parameters read at its start and values derived once.
    struct BlockContext
    {
        VoiceSettings p;
        bool pitchFromEnv = false, cutoffFromEnv = false, unison = false, stereo = false;
        int copies = 1;
        LfoTarget lfoTarget = LfoTarget::filterCutoff;
        float maxCutoff = 20000.0f;
    };

    // Where this sample's LFO value goes.
    struct LfoRouting
    {
        float cutoffOctaves = 0.0f, semitones = 0.0f, mix = 0.0f, pulseWidth = 0.5f;
    };

    struct PendingNote
    {
        bool waiting = false;
        bool released = false; // its key went up before it could start
        int note = 0;
        float velocity = 0.0f;
        int pitchWheel = 8192;
    };

    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    using StereoSample = UnisonOscillators::StereoSample;

    void beginNote (int midiNoteNumber, float velocity, int currentPitchWheelPosition);
    bool finishFade() noexcept; // true when a note waiting behind the fade has started
    BlockContext beginBlock (const juce::AudioBuffer<float>&, double sampleRate);
    LfoRouting routeLfo (float lfoAmount, const BlockContext&) noexcept;
    // The samples of one stretch of a render call, between its passes: sources, then drive, then filter and
    // amplifier. Separate passes keep each loop small enough for the processor to overlap its samples.
    static constexpr int chunkLength = 32;
    struct Chunk
    {
        float left[chunkLength], right[chunkLength];
        float cutoffOctaves[chunkLength], envAmount[chunkLength];
    };

    int chunkLimit (int remaining) const noexcept;
    void renderChunkSources (const BlockContext&, Chunk&, int length) noexcept;
    void applyDrive (Chunk&, int length, bool stereo) noexcept;
    bool finishChunk (const BlockContext&, const Chunk&, int length, float* const* out, int numChannels,
                      int startIndex) noexcept; // false once the voice has gone silent
    StereoSample renderSources (const BlockContext&, const LfoRouting&, float envSemitones) noexcept;
    bool cutoffDueAt (int offset) const noexcept; // the chunk's sample at `offset` computes the cutoff
    void updateCutoff (const BlockContext&, float lfoOctaves, float envAmount) noexcept;
    StereoSample applyFilter (StereoSample, bool stereo) noexcept;
    void followAmpSustain() noexcept;
    bool ampSounding() const noexcept { return ampEnvelope.isActive() || !ampCorners.isSilent(); }
    void followFilterSustain() noexcept;

    void prepareForSampleRate (double sampleRate);
    void restartSmoothers (double sampleRate);
    void chooseDriveRate (double noteHz, double sampleRate) noexcept;
    void applyEnvelopeParameters (const VoiceSettings&);
    void applyFilterType (const VoiceSettings&);
    float lfoValue() const noexcept;
    void advanceLfo() noexcept;

    VoiceParameters parameters;
    NoteStartCounter& noteStarts;
    UnisonOscillators oscillators;

    double lfoSampleRate = 44100.0;
    double lfoPhase = 0.0;
    float lfoRate = 1.0f;
    int lfoWaveform = 0;

    juce::ADSR ampEnvelope, filterEnvelope;
    EnvelopeCornerRounder ampCorners;
    juce::ADSR::Parameters appliedAmpParameters, appliedFilterParameters;

    // Two channels: a wide unison stack is filtered on each side, not only in the middle.
    VoiceFilter filter;
    AntiAliasedTanh driveShaper; // both sides in one pass, at a rate chosen for each note's pitch
    bool driveEngaged = false;
    double preparedSampleRate = 0.0;
    float appliedResonance = -1.0f;
    float appliedCutoff = -1.0f;
    int cutoffCountdown = 0; // samples until the cutoff is computed again

    juce::Random noise;
    juce::int64 noiseSeed = 1;
    Smoother cutoffSmoother{ 20000.0f };
    Smoother noiseSmoother{ 0.0f };
    Smoother pulseWidthSmoother{ 0.5f };
    Smoother unisonDetuneSmoother{ 0.0f };
    Smoother unisonSpreadSmoother{ 0.5f };
    Smoother osc1LevelSmoother{ 1.0f };
    Smoother osc2LevelSmoother{ 0.5f };
    Smoother mixSmoother{ 0.5f };
    Smoother driveSmoother{ 0.0f };
    Smoother resonanceSmoother{ 0.0f };
    Smoother filterEnvAmountSmoother{ 0.0f };
    Smoother lfoDepthSmoother{ 0.0f };
    Smoother velocityToAmpSmoother{ 0.0f };
    Smoother velocityToFilterSmoother{ 0.0f };
    Smoother ampSustainSmoother{ 0.7f };
    Smoother filterSustainSmoother{ 1.0f };

    // exp2 of the last modulation (in octaves) that reached the cutoff, recomputed only when it moves.
    float cutoffOctavesInput = 0.0f, cutoffOctavesFactor = 1.0f;

    int currentNote = -1;
    float velocity = 0.0f;
    float pitchBendSemitones = 0.0f;
    Smoother glideNote;
    bool hasPlayedNote = false;
    bool gateOn = false;

    int fadeRemaining = 0; // samples left of a stolen note's fade
    float fadeGain = 0.0f, fadeStep = 0.0f;
    PendingNote pending;

    VoiceDisplayState display;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthVoice)
};
