#include "engine/EffectsChain.h"

#include <cmath>

EffectsChain::EffectsChain (juce::AudioProcessorValueTreeState& parameters) :
    distEnabled (parameters.getRawParameterValue ("dist_enabled")),
    distAmount (parameters.getRawParameterValue ("dist_amount")),
    chorusEnabled (parameters.getRawParameterValue ("chorus_enabled")),
    chorusRate (parameters.getRawParameterValue ("chorus_rate")),
    chorusDepth (parameters.getRawParameterValue ("chorus_depth")),
    chorusMix (parameters.getRawParameterValue ("chorus_mix")),
    delayEnabled (parameters.getRawParameterValue ("delay_enabled")),
    delayTime (parameters.getRawParameterValue ("delay_time")),
    delayFeedback (parameters.getRawParameterValue ("delay_feedback")),
    delayMix (parameters.getRawParameterValue ("delay_mix")),
    reverbEnabled (parameters.getRawParameterValue ("reverb_enabled")),
    reverbSize (parameters.getRawParameterValue ("reverb_size")),
    reverbDamping (parameters.getRawParameterValue ("reverb_damping")),
    reverbMix (parameters.getRawParameterValue ("reverb_mix"))
{
    // Every stage reads its own settings without a check on the audio thread.
    jassert (distEnabled && distAmount && chorusEnabled && chorusRate && chorusDepth && chorusMix && delayEnabled &&
             delayTime && delayFeedback && delayMix && reverbEnabled && reverbSize && reverbDamping && reverbMix);
}

void EffectsChain::prepare (double newSampleRate, int maximumBlockSize, int numChannels)
{
    jassert (newSampleRate > 0.0 && maximumBlockSize > 0 && numChannels > 0);
    sampleRate = newSampleRate;
    blockSize = juce::jmax (1, maximumBlockSize);
    preparedChannels = juce::jmax (1, numChannels);

    chorus.prepare ({ sampleRate, (juce::uint32) blockSize, (juce::uint32) preparedChannels });

    delayBufferLength = (int) (sampleRate * 2.0) + 1;
    delayBuffers.assign ((size_t) preparedChannels, std::vector<float> ((size_t) delayBufferLength, 0.0f));
    delayWriteIndex = 0;

    delayMixSmoother.reset (sampleRate, 0.02);
    delayMixSmoother.setCurrentAndTargetValue (delayMixSmoother.getTargetValue());

    reverb.setSampleRate (sampleRate);
}

void EffectsChain::reset()
{
    chorus.reset();
    for (auto& line : delayBuffers)
        std::fill (line.begin(), line.end(), 0.0f);
    delayWriteIndex = 0;
    reverb.reset();
}

void EffectsChain::process (juce::AudioBuffer<float>& buffer) noexcept
{
    fxInputRms = bufferRms (buffer);
    processDistortion (buffer);
    processChorus (buffer);
    processDelay (buffer);
    fxPreReverbRms = bufferRms (buffer);
    processReverb (buffer);
    fxOutputRms = bufferRms (buffer);
}

float EffectsChain::bufferRms (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = buffer.getNumChannels();
    const int samples = buffer.getNumSamples();
    if (channels <= 0 || samples <= 0 || buffer.hasBeenCleared())
        return 0.0f;

    double sumOfChannelRms = 0.0;
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* data = buffer.getReadPointer (ch);
        double sumOfSquares = 0.0;
        for (int i = 0; i < samples; ++i)
            sumOfSquares += (double) data[i] * (double) data[i];
        sumOfChannelRms += std::sqrt (sumOfSquares / samples);
    }
    return (float) (sumOfChannelRms / channels);
}

void EffectsChain::processDistortion (juce::AudioBuffer<float>& buffer) noexcept
{
    if (!isOn (distEnabled))
        return;

    // No dry/wet and no make-up gain: at amount 0 this is a plain tanh soft clip.
    const float drive = 1.0f + 10.0f * distAmount->load();
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        float* data = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            data[i] = std::tanh (data[i] * drive);
    }
}

void EffectsChain::processChorus (juce::AudioBuffer<float>& buffer) noexcept
{
    if (!isOn (chorusEnabled) || preparedChannels == 0)
        return;

    chorus.setRate (chorusRate->load());
    chorus.setDepth (chorusDepth->load());
    chorus.setMix (chorusMix->load());
    chorus.setFeedback (0.0f);

    // The chorus's scratch space holds one prepared block; a longer device block is processed in pieces
    // instead of overrunning it.
    const int channels = juce::jmin (buffer.getNumChannels(), preparedChannels);
    juce::dsp::AudioBlock<float> whole (buffer.getArrayOfWritePointers(), (size_t) channels,
                                        (size_t) buffer.getNumSamples());
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int length = juce::jmin (blockSize, buffer.getNumSamples() - start);
        auto piece = whole.getSubBlock ((size_t) start, (size_t) length);
        chorus.process (juce::dsp::ProcessContextReplacing<float> (piece));
    }
}

void EffectsChain::processDelay (juce::AudioBuffer<float>& buffer) noexcept
{
    if (!isOn (delayEnabled) || delayBufferLength < 2)
        return;

    const float feedback = delayFeedback->load();
    const float mix = delayMix->load();
    if (!juce::approximatelyEqual (mix, delayMixSmoother.getTargetValue()))
        delayMixSmoother.setTargetValue (mix);

    // The time is deliberately not smoothed: a change moves the read position at once. Rounded, not truncated:
    // 0.01 s is stored as 0.0099999998f, and truncation would lose a whole sample (440 instead of 441).
    const int delaySamples =
        juce::jlimit (1, delayBufferLength - 1, juce::roundToInt ((double) delayTime->load() * sampleRate));
    const int channels = juce::jmin (buffer.getNumChannels(), (int) delayBuffers.size());
    float* const* data = buffer.getArrayOfWritePointers();

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float m = delayMixSmoother.getNextValue();
        int readIndex = delayWriteIndex - delaySamples;
        if (readIndex < 0)
            readIndex += delayBufferLength;

        for (int ch = 0; ch < channels; ++ch)
        {
            auto& line = delayBuffers[(size_t) ch];
            const float delayed = line[(size_t) readIndex];
            const float dry = data[ch][i];
            line[(size_t) delayWriteIndex] = delayed * feedback + dry;
            data[ch][i] = dry * (1.0f - m) + delayed * m;
        }

        if (++delayWriteIndex >= delayBufferLength)
            delayWriteIndex = 0;
    }
}

void EffectsChain::processReverb (juce::AudioBuffer<float>& buffer) noexcept
{
    if (!isOn (reverbEnabled))
        return;

    juce::Reverb::Parameters settings;
    settings.roomSize = reverbSize->load();
    settings.damping = reverbDamping->load();
    settings.wetLevel = reverbMix->load();
    settings.dryLevel = 1.0f - settings.wetLevel;
    settings.width = 1.0f;
    settings.freezeMode = 0.0f;
    reverb.setParameters (settings);

    if (buffer.getNumChannels() >= 2)
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples());
    else if (buffer.getNumChannels() == 1)
        reverb.processMono (buffer.getWritePointer (0), buffer.getNumSamples());
}
