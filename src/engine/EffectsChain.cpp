/*
 * Runs the effects on the mixed signal in place, in a fixed order: distortion, chorus, delay, then
 * reverb, each skipped while its switch is off. prepare must run before process: it sizes the
 * chorus, the delay lines and the distortion shapers for the channel count and block size, and
 * sets the smoothers' ramp time. reset clears the sound held in each stage but keeps the settings.
 * Parameters are read once per block, and those whose jumps would click are glided through
 * smoothers. process also records the level before the chain, before the reverb and at the end.
 */
#include "engine/EffectsChain.h"

#include "engine/FastTanh.h"
#include "engine/SoundRanges.h"

#include <cmath>

using Key = ParameterKey;

EffectsChain::EffectsChain (juce::AudioProcessorValueTreeState& parameters) :
    distEnabled (parameters, Key::distEnabled), distAmount (parameters, Key::distAmount),
    chorusEnabled (parameters, Key::chorusEnabled), chorusRate (parameters, Key::chorusRate),
    chorusDepth (parameters, Key::chorusDepth), chorusMix (parameters, Key::chorusMix),
    delayEnabled (parameters, Key::delayEnabled), delayTime (parameters, Key::delayTime),
    delayFeedback (parameters, Key::delayFeedback), delayMix (parameters, Key::delayMix),
    reverbEnabled (parameters, Key::reverbEnabled), reverbSize (parameters, Key::reverbSize),
    reverbDamping (parameters, Key::reverbDamping), reverbMix (parameters, Key::reverbMix)
{
}

void EffectsChain::prepare (double newSampleRate, int maximumBlockSize, int numChannels)
{
    jassert (newSampleRate > 0.0 && maximumBlockSize > 0 && numChannels > 0);
    // Block size and channel count are held to at least 1 even when the assertion is compiled out.
    sampleRate = newSampleRate;
    blockSize = juce::jmax (1, maximumBlockSize);
    preparedChannels = juce::jmax (1, numChannels);

    chorus.prepare ({ sampleRate, (juce::uint32) blockSize, (juce::uint32) preparedChannels });

    // One sample more than the longest delay, because processDelay limits the distance to length -
    // 1.
    delayBufferLength = (int) (sampleRate * SoundRanges::longestDelaySeconds) + 1;
    delayBuffers.assign ((size_t) preparedChannels, std::vector<float> ((size_t) delayBufferLength, 0.0f));
    delayWriteIndex = 0;

    delayMixSmoother.reset (sampleRate, SoundRanges::smoothingSeconds);
    // The mix smoother snaps to its own last target, while the feedback snaps to the parameter;
    // processDelay sets a new mix target only when the mix moves.
    delayMixSmoother.setCurrentAndTargetValue (delayMixSmoother.getTargetValue());
    delayFeedbackSmoother.reset (sampleRate, SoundRanges::smoothingSeconds);
    delayFeedbackSmoother.setCurrentAndTargetValue (delayFeedback.get());
    // The distortion sees the whole mix, whose top harmonics sit right below Nyquist: the steep edge keeps what the
    // curve adds just above it from folding back.
    distShapers.assign ((size_t) (preparedChannels + 1) / 2,
                        AntiAliasedTanh (AntiAliasedTanh::Rate::twice, AntiAliasedTanh::BandEdge::steep));
    distDriveSmoother.reset (sampleRate, SoundRanges::smoothingSeconds);
    // At amount 0 the drive is 1.
    distDriveSmoother.setCurrentAndTargetValue (1.0f + SoundRanges::distortionDriveGain * distAmount.get());
    // -1 means there is no delay time yet, so the first processed block takes its target directly,
    // without a cross-fade.
    delaySamples = -1;
    delayFadeRemaining = 0;
    // At least one sample, so the fade position never divides by zero.
    delayFadeLength = juce::jmax (1, (int) std::round (SoundRanges::delayCrossFadeSeconds * sampleRate));

    reverb.setSampleRate (sampleRate);
}

// Only the held sound is cleared; the delay time, any running fade and the smoothers carry on.
void EffectsChain::reset()
{
    chorus.reset();
    for (auto& line : delayBuffers)
        std::fill (line.begin(), line.end(), 0.0f);
    delayWriteIndex = 0;
    reverb.reset();
    for (auto& shaper : distShapers)
        shaper.reset();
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

// The mean of the per-channel RMS values, not the RMS over all samples: a stereo block with RMS 1
// in one channel and silence in the other gives 0.5. A buffer marked as cleared returns 0 without
// being read.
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
    if (!distEnabled.isOn())
    {
        // Remembering that the stage was off lets the next block that has it on reset the shapers
        // once.
        distWasOn = false;
        return;
    }
    if (!distWasOn)
    {
        // The shapers' filters still hold the sound from when the stage was last on.
        for (auto& shaper : distShapers)
            shaper.reset();
        distWasOn = true;
    }

    // No dry/wet and no make-up gain: at amount 0 this is a plain tanh soft clip. The drive glides, so turning
    // the amount does not click. Channels beyond the prepared ones (none in practice) get the plain curve.
    distDriveSmoother.setTargetValue (1.0f + SoundRanges::distortionDriveGain * distAmount.get());
    float* const* data = buffer.getArrayOfWritePointers();
    const int channels = buffer.getNumChannels();
    // With 2 shapers and 5 channels, channels 0 to 3 go through the anti-aliased shapers and
    // channel 4 gets the plain curve.
    const int shaped = juce::jmin (channels, 2 * (int) distShapers.size());
    // A stretch at a time; each shaper takes a pair of channels in one pass.
    constexpr int stretch = AntiAliasedTanh::maxStretch;
    float drives[stretch];
    // The drive values are computed once per stretch and shared by every channel, so the smoother
    // advances once per sample whatever the channel count.
    for (int start = 0; start < buffer.getNumSamples(); start += stretch)
    {
        const int length = juce::jmin (stretch, buffer.getNumSamples() - start);
        for (int i = 0; i < length; ++i)
            drives[i] = distDriveSmoother.getNextValue();
        for (int ch = 0; ch < shaped; ch += 2)
            distShapers[(size_t) ch / 2].process (data[ch] + start, ch + 1 < shaped ? data[ch + 1] + start : nullptr,
                                                  drives, length);
        for (int ch = shaped; ch < channels; ++ch)
            for (int i = 0; i < length; ++i)
                data[ch][start + i] = FastTanh::tanh (data[ch][start + i] * drives[i]);
    }
}

void EffectsChain::processChorus (juce::AudioBuffer<float>& buffer) noexcept
{
    if (!chorusEnabled.isOn() || preparedChannels == 0)
        return;

    // Settings are applied once per block, so a change takes effect at the next block boundary;
    // feedback stays at 0.
    chorus.setRate (chorusRate.get());
    chorus.setDepth (chorusDepth.get());
    chorus.setMix (chorusMix.get());
    chorus.setFeedback (0.0f);

    // The chorus's scratch space holds one prepared block; a longer device block is processed in pieces
    // instead of overrunning it.
    const int channels = juce::jmin (buffer.getNumChannels(), preparedChannels);
    juce::dsp::AudioBlock<float> whole (buffer.getArrayOfWritePointers(), (size_t) channels,
                                        (size_t) buffer.getNumSamples());
    // With a block size of 512, a 1200-sample buffer is processed as pieces of 512, 512 and 176.
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int length = juce::jmin (blockSize, buffer.getNumSamples() - start);
        auto piece = whole.getSubBlock ((size_t) start, (size_t) length);
        chorus.process (juce::dsp::ProcessContextReplacing<float> (piece));
    }
}

// Reads a given distance behind the write index, wrapping at the end of the line: with a length of
// 1000, write index 10 and distance 50, it reads index 960. During a fade it moves linearly from
// the current distance to the next one.
float EffectsChain::delayedSample (const std::vector<float>& line, float fadePosition) const noexcept
{
    auto readAt = [&] (int distance)
    {
        int readIndex = delayWriteIndex - distance;
        if (readIndex < 0)
            readIndex += delayBufferLength;
        return line[(size_t) readIndex];
    };
    const float now = readAt (delaySamples);
    if (delayFadeRemaining == 0)
        return now;
    return now + fadePosition * (readAt (nextDelaySamples) - now);
}

void EffectsChain::processDelay (juce::AudioBuffer<float>& buffer) noexcept
{
    if (!delayEnabled.isOn() || delayBufferLength < 2)
        return;

    const float mix = delayMix.get();
    // Only a changed mix starts a new glide; the feedback target is set on every block.
    if (!juce::approximatelyEqual (mix, delayMixSmoother.getTargetValue()))
        delayMixSmoother.setTargetValue (mix);
    delayFeedbackSmoother.setTargetValue (delayFeedback.get());

    // Rounded, not truncated: 0.01 s is stored as 0.0099999998f, and truncation would lose a whole sample (440
    // instead of 441).
    const int targetSamples =
        juce::jlimit (1, delayBufferLength - 1, juce::roundToInt ((double) delayTime.get() * sampleRate));
    if (delaySamples < 0)
        delaySamples = targetSamples;

    // Channels beyond the prepared delay lines pass through unchanged.
    const int channels = juce::jmin (buffer.getNumChannels(), (int) delayBuffers.size());
    float* const* data = buffer.getArrayOfWritePointers();

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // A new time cross-fades from the old echo to the new one; a change during a fade waits for its end.
        if (delayFadeRemaining == 0 && targetSamples != delaySamples)
        {
            nextDelaySamples = targetSamples;
            delayFadeRemaining = delayFadeLength;
        }
        // With a fade length of 4, the positions run 0, 0.25, 0.5, 0.75, and then the new time
        // takes over at full weight.
        const float fadePosition = 1.0f - (float) delayFadeRemaining / (float) delayFadeLength;

        const float m = delayMixSmoother.getNextValue();
        const float feedback = delayFeedbackSmoother.getNextValue();
        for (int ch = 0; ch < channels; ++ch)
        {
            auto& line = delayBuffers[(size_t) ch];
            const float delayed = delayedSample (line, fadePosition);
            const float dry = data[ch][i];
            // The line stores the dry input plus the echo times feedback, so each repeat is scaled
            // by feedback again; the output is a plain dry/wet blend by m. The distance is at most
            // length - 1, so this read never lands on the slot being written.
            line[(size_t) delayWriteIndex] = delayed * feedback + dry;
            data[ch][i] = dry * (1.0f - m) + delayed * m;
        }

        // The delay switches to the new time only after the fade has run its full length.
        if (delayFadeRemaining > 0 && --delayFadeRemaining == 0)
            delaySamples = nextDelaySamples;
        if (++delayWriteIndex >= delayBufferLength)
            delayWriteIndex = 0;
    }
}

void EffectsChain::processReverb (juce::AudioBuffer<float>& buffer) noexcept
{
    if (!reverbEnabled.isOn())
        return;

    juce::Reverb::Parameters settings;
    settings.roomSize = reverbSize.get();
    settings.damping = reverbDamping.get();
    settings.wetLevel = reverbMix.get();
    // The dry level is the complement of the wet level, so at mix 1 no dry signal remains.
    settings.dryLevel = 1.0f - settings.wetLevel;
    settings.width = 1.0f;
    settings.freezeMode = 0.0f;
    reverb.setParameters (settings);

    // With two or more channels only the first two get reverb; a mono buffer takes the mono path,
    // and a buffer with no channels is left alone.
    if (buffer.getNumChannels() >= 2)
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples());
    else if (buffer.getNumChannels() == 1)
        reverb.processMono (buffer.getWritePointer (0), buffer.getNumSamples());
}
