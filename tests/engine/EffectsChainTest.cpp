#include "engine/EffectsChain.h"
#include "engine/TembraAudioProcessor.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace
{
using Settings = std::initializer_list<std::pair<const char*, float>>;

// A real parameter tree (the processor's) with a chain of its own, so each case starts from a fresh state.
struct ChainFixture
{
    explicit ChainFixture (double sampleRate, int blockSize = 512) : chain (processor.apvts), rate (sampleRate)
    {
        chain.prepare (sampleRate, blockSize, 2);
    }

    void set (Settings settings)
    {
        for (const auto& [id, value] : settings)
        {
            auto* parameter = processor.apvts.getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }
    }

    // Runs a whole signal through the chain in blocks of blockSize.
    void processInBlocks (juce::AudioBuffer<float>& signal, int blockSize)
    {
        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            const int length = juce::jmin (blockSize, signal.getNumSamples() - start);
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
            chain.process (block);
        }
    }

    TembraAudioProcessor processor;
    EffectsChain chain;
    double rate;
};

juce::AudioBuffer<float> sine (double sampleRate, double frequency, int numSamples, float amplitude = 1.0f)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto value =
            amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
        buffer.setSample (0, i, value);
        buffer.setSample (1, i, value);
    }
    return buffer;
}

juce::AudioBuffer<float> noise (int numSamples, float amplitude, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

} // namespace

TEST (EffectsChain, AllSwitchesOffPassAudioThroughUntouched)
{
    ChainFixture fixture (48000.0);
    const auto input = noise (4096, 0.8f, 7);
    auto output = input;

    fixture.processInBlocks (output, 512);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << " sample " << i;
    EXPECT_GT (fixture.chain.getInputRms(), 0.4f);
    EXPECT_FLOAT_EQ (fixture.chain.getPreReverbRms(), fixture.chain.getInputRms());
    EXPECT_FLOAT_EQ (fixture.chain.getOutputRms(), fixture.chain.getInputRms());
}

TEST (EffectsChain, LevelsAreMeanPerChannelRmsAtEachStage)
{
    ChainFixture fixture (44100.0);
    fixture.set ({ { "dist_enabled", 1.0f }, { "dist_amount", 1.0f } });
    // Left: full-scale sine (RMS 1/sqrt 2). Right: silence. The mean of the two channel values is expected.
    auto buffer = sine (44100.0, 441.0, 4400); // a whole number of cycles
    buffer.clear (1, 0, buffer.getNumSamples());

    fixture.chain.process (buffer);

    EXPECT_NEAR (fixture.chain.getInputRms(), 0.5f * std::sqrt (0.5f), 1.0e-4f);
    // Drive 11 turns the sine nearly square: its RMS approaches 1 on the left, still 0 on the right.
    EXPECT_GT (fixture.chain.getPreReverbRms(), 0.45f);
    EXPECT_FLOAT_EQ (fixture.chain.getOutputRms(), fixture.chain.getPreReverbRms());
}

TEST (EffectsChain, DistortionSoftClipsWithTheChosenDrive)
{
    struct Case
    {
        float amount;
        float inputPeak;
        float expectedPeak;
    };
    for (const auto& c : { Case{ 0.0f, 1.0f, std::tanh (1.0f) }, Case{ 0.0f, 0.1f, std::tanh (0.1f) },
                           Case{ 0.5f, 0.1f, std::tanh (0.6f) }, Case{ 1.0f, 1.0f, std::tanh (11.0f) } })
    {
        ChainFixture fixture (48000.0);
        fixture.set ({ { "dist_enabled", 1.0f }, { "dist_amount", c.amount } });
        // 480 Hz at 48 kHz puts a sample exactly on every crest.
        auto buffer = sine (48000.0, 480.0, 4800, c.inputPeak);

        fixture.chain.process (buffer);

        // The curve is anti-aliased (its mean between samples, at twice the rate, filtered back down through a
        // steep edge whose pass band ripples by 0.1 dB), so a crest lands within about 1 % of the plain curve's
        // value rather than on it; a full drive's edges ring a hair past it.
        EXPECT_NEAR (SignalAnalysis::peak (buffer), c.expectedPeak, 0.01f)
            << "amount " << c.amount << " peak " << c.inputPeak;
    }
}

TEST (EffectsChain, DelayRepeatsAfterExactlyTheDelayTime)
{
    struct Case
    {
        double sampleRate;
        float seconds;
        float feedback;
        int expectedOffset;
    };
    for (const auto& c :
         { Case{ 44100.0, 0.01f, 0.0f, 441 }, Case{ 48000.0, 0.3f, 0.5f, 14400 }, Case{ 48000.0, 2.0f, 0.0f, 96000 } })
    {
        ChainFixture fixture (c.sampleRate);
        fixture.set ({ { "delay_enabled", 1.0f },
                       { "delay_time", c.seconds },
                       { "delay_feedback", c.feedback },
                       { "delay_mix", 1.0f } });
        EXPECT_EQ (fixture.chain.getDelayBufferLength(), (int) (c.sampleRate * 2.0) + 1);

        // Silence first, so the 20 ms mix ramp has finished and only the delayed signal is heard.
        juce::AudioBuffer<float> warmUp (2, 2048);
        warmUp.clear();
        fixture.processInBlocks (warmUp, 512);

        juce::AudioBuffer<float> signal (2, 2 * c.expectedOffset + 1000);
        signal.clear();
        signal.setSample (0, 0, 1.0f);
        signal.setSample (1, 0, -0.5f);
        fixture.processInBlocks (signal, 512);

        const int first = c.expectedOffset;
        const int second = 2 * c.expectedOffset;
        for (int i = 0; i < signal.getNumSamples(); ++i)
        {
            const float expectedLeft = i == first ? 1.0f : i == second ? c.feedback : 0.0f;
            ASSERT_FLOAT_EQ (signal.getSample (0, i), expectedLeft) << c.seconds << " s, sample " << i;
            ASSERT_FLOAT_EQ (signal.getSample (1, i), -0.5f * expectedLeft) << c.seconds << " s, sample " << i;
        }
    }
}

TEST (EffectsChain, DelayMixFadesOverTwentyMilliseconds)
{
    ChainFixture fixture (48000.0);
    fixture.set ({ { "delay_enabled", 1.0f }, { "delay_time", 1.0f }, { "delay_mix", 0.0f } });
    juce::AudioBuffer<float> warmUp (2, 2048);
    warmUp.clear();
    fixture.processInBlocks (warmUp, 512);

    // A constant input and no echoes yet: the output is the dry share, 1 - mix.
    fixture.set ({ { "delay_mix", 1.0f } });
    juce::AudioBuffer<float> dc (2, 2048);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (dc.getWritePointer (ch), 1.0f, dc.getNumSamples());
    fixture.processInBlocks (dc, 2048);

    const int rampSamples = 960;
    EXPECT_NEAR (dc.getSample (0, 0), 1.0f - 1.0f / rampSamples, 1.0e-5f);
    EXPECT_NEAR (dc.getSample (0, rampSamples / 2 - 1), 0.5f, 1.0e-4f);
    EXPECT_NEAR (dc.getSample (0, rampSamples - 1), 0.0f, 1.0e-5f);
    EXPECT_EQ (dc.getSample (0, 1500), 0.0f);
}

TEST (EffectsChain, ChorusGivesTheSameResultForDeviceBlocksLongerThanPrepared)
{
    // The device may deliver more samples than it announced; the chorus must not overrun its scratch space and
    // must sound exactly as if the block had come in the announced size.
    ChainFixture announced (44100.0, 64);
    ChainFixture oversized (44100.0, 64);
    for (auto* fixture : { &announced, &oversized })
        fixture->set (
            { { "chorus_enabled", 1.0f }, { "chorus_rate", 3.0f }, { "chorus_depth", 1.0f }, { "chorus_mix", 1.0f } });

    auto expected = sine (44100.0, 330.0, 8192, 0.5f);
    auto actual = expected;
    announced.processInBlocks (expected, 64);
    oversized.processInBlocks (actual, 1024);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_FLOAT_EQ (actual.getSample (ch, i), expected.getSample (ch, i)) << ch << ", " << i;
    EXPECT_GT (SignalAnalysis::peak (expected.getReadPointer (0) + 4096, 4096), 0.1f);
}

TEST (EffectsChain, StaysFiniteAtExtremeSettingsAndInputs)
{
    const Settings allOnAtLimits[] = {
        { { "dist_enabled", 1.0f },
          { "dist_amount", 1.0f },
          { "chorus_enabled", 1.0f },
          { "chorus_rate", 5.0f },
          { "chorus_depth", 1.0f },
          { "chorus_mix", 1.0f },
          { "delay_enabled", 1.0f },
          { "delay_time", 0.01f },
          { "delay_feedback", 0.95f },
          { "delay_mix", 1.0f },
          { "reverb_enabled", 1.0f },
          { "reverb_size", 1.0f },
          { "reverb_damping", 0.0f },
          { "reverb_mix", 1.0f } },
        { { "chorus_enabled", 1.0f },
          { "chorus_rate", 0.1f },
          { "chorus_depth", 0.0f },
          { "delay_enabled", 1.0f },
          { "delay_time", 2.0f },
          { "delay_feedback", 0.95f },
          { "delay_mix", 0.5f },
          { "reverb_enabled", 1.0f },
          { "reverb_size", 0.0f },
          { "reverb_damping", 1.0f },
          { "reverb_mix", 0.0f } },
    };
    for (const auto& settings : allOnAtLimits)
    {
        for (const float amplitude : { 0.0f, 1.0f, 100000.0f })
        {
            ChainFixture fixture (44100.0);
            fixture.set (settings);
            auto signal = noise (44100 * 3, amplitude, 11);
            fixture.processInBlocks (signal, 512);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < signal.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (signal.getSample (ch, i))) << "amplitude " << amplitude << " at " << i;
            EXPECT_TRUE (std::isfinite (fixture.chain.getOutputRms()));
        }
    }
}
