#pragma once

#include "engine/AntiAliasedTanh.h"
#include "engine/ParameterHandle.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

// Distortion, chorus, delay and reverb, in that fixed order, on the summed voices before the master volume.
// Each stage has its own switch; a stage that is switched off keeps its state frozen (echoes and reverb tail
// resume when it comes back on). Also measures the level entering the chain, before the reverb and after it,
// for the visualizers.
class EffectsChain
{
public:
    explicit EffectsChain (juce::AudioProcessorValueTreeState& parameters);

    // Sizes the delay lines for the longest delay and hands chorus and reverb the format. Never call it
    // while process() may run.
    void prepare (double newSampleRate, int maximumBlockSize, int numChannels);
    void reset();

    // Audio thread: in place, no allocation, no lock. Any block length and any channel count are safe.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // Mean per-channel RMS; 0 for an empty buffer or one the framework has flagged as clear.
    static float bufferRms (const juce::AudioBuffer<float>& buffer) noexcept;

    float getInputRms() const noexcept { return fxInputRms; }
    float getPreReverbRms() const noexcept { return fxPreReverbRms; }
    float getOutputRms() const noexcept { return fxOutputRms; }
    int getDelayBufferLength() const noexcept { return delayBufferLength; }

private:
    void processDistortion (juce::AudioBuffer<float>& buffer) noexcept;
    void processChorus (juce::AudioBuffer<float>& buffer) noexcept;
    void processDelay (juce::AudioBuffer<float>& buffer) noexcept;
    float delayedSample (const std::vector<float>& line, float fadePosition) const noexcept;
    void processReverb (juce::AudioBuffer<float>& buffer) noexcept;

    float fxInputRms = 0.0f;
    float fxPreReverbRms = 0.0f;
    float fxOutputRms = 0.0f;

    double sampleRate = 44100.0;
    int blockSize = 512;
    int preparedChannels = 0;

    juce::dsp::Chorus<float> chorus;

    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    Smoother distDriveSmoother{ 1.0f };
    std::vector<AntiAliasedTanh> distShapers; // one per pair of prepared channels
    bool distWasOn = false;

    std::vector<std::vector<float>> delayBuffers;
    int delayWriteIndex = 0;
    int delayBufferLength = 0;
    Smoother delayMixSmoother{ 0.0f };
    Smoother delayFeedbackSmoother{ 0.0f };
    // A new delay time cross-fades from the old read position to the new one instead of jumping.
    int delaySamples = -1; // the read distance heard now; -1 until the first block
    int nextDelaySamples = 0;
    int delayFadeRemaining = 0;
    int delayFadeLength = 1;

    juce::Reverb reverb;

    ParameterHandle distEnabled, distAmount;
    ParameterHandle chorusEnabled, chorusRate, chorusDepth, chorusMix;
    ParameterHandle delayEnabled, delayTime, delayFeedback, delayMix;
    ParameterHandle reverbEnabled, reverbSize, reverbDamping, reverbMix;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsChain)
};
