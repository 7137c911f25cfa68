/*
 * Tests the safety limiter on synthetic stereo signals processed in fixed-size blocks, and then
 * inside the full processor with a loud patch. Below the threshold every sample must pass bit for
 * bit. Above it, including infinity and NaN, the output must stay finite and within ±1. Once a hot
 * passage is half a second past, the quiet signal after it must be untouched again.
 */
#include "engine/SafetyLimiter.h"
#include "support/ProcessorHarness.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
constexpr double rate = 44100.0;

juce::AudioBuffer<float> makeSignal (int numSamples, const std::function<float (int, int)>& sample)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, sample (ch, i));
    return buffer;
}

void processInBlocks (SafetyLimiter& limiter, juce::AudioBuffer<float>& signal, int blockSize)
{
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        // This buffer refers to a slice of the signal's channels without copying, so the limiter
        // writes straight into `signal`. The last block is shorter when needed: 44100 samples in
        // blocks of 64 end with 4, and 88200 in blocks of 256 end with 128.
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start,
                                        std::min (blockSize, signal.getNumSamples() - start));
        limiter.process (block);
    }
}

float sineAt (int i, double hz, float amplitude)
{
    return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate);
}
} // namespace

TEST (SafetyLimiter, LeavesEverySampleBelowTheThresholdExactlyAsItWas)
{
    juce::Random random (7);
    // The sine peaks at 0.6 and the noise adds at most ±0.18, so the peak stays under 0.78. The
    // assert below checks it is under the threshold before any exact comparison.
    const auto input =
        makeSignal (44100, [&] (int ch, int i)
                    { return sineAt (i, 220.0 + 110 * ch, 0.6f) + 0.36f * (random.nextFloat() - 0.5f); });
    ASSERT_LE (SignalAnalysis::peak (input), SafetyLimiter::threshold);
    auto output = input;
    SafetyLimiter limiter;
    limiter.prepare (rate);
    processInBlocks (limiter, output, 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

TEST (SafetyLimiter, NoSampleEverLeavesFullScaleAndTheSignalIsUntouchedAgainOnceItIsQuiet)
{
    struct Case
    {
        const char* name;
        std::function<float (int, int)> hot; // the first half second; a quiet sine follows
    };
    const Case cases[] = {
        { "sine 12 dB over full scale", [] (int, int i) { return sineAt (i, 440.0, 4.0f); } },
        { "full-scale square", [] (int, int i) { return (i / 50) % 2 == 0 ? 1.0f : -1.0f; } },
        { "isolated spikes", [] (int ch, int i) { return i % 1000 == 0 ? (ch == 0 ? 50.0f : -3.0f) : 0.1f; } },
        { "one side only", [] (int ch, int i) { return ch == 1 ? sineAt (i, 97.0, 2.5f) : 0.0f; } },
        { "infinity and NaN",
          [] (int ch, int i)
          {
              if (i == 100)
                  return ch == 0 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
              return sineAt (i, 300.0, 1.5f);
          } },
    };
    // The hot part is 22050 samples, 0.5 s at 44.1 kHz, out of 88200. The untouched check
    // therefore covers samples 44100 to 88200, the last second.
    const int hotSamples = 22050;
    for (const auto& c : cases)
    {
        const auto input = makeSignal (88200, [&] (int ch, int i)
                                       { return i < hotSamples ? c.hot (ch, i) : sineAt (i, 440.0, 0.5f); });
        auto output = input;
        SafetyLimiter limiter;
        limiter.prepare (rate);
        processInBlocks (limiter, output, 256);

        EXPECT_TRUE (SignalAnalysis::allFinite (output)) << c.name;
        // The peak is taken over both channels, so it also holds where only one side is hot or the
        // hot value is infinite.
        EXPECT_LE (SignalAnalysis::peak (output), 1.0f) << c.name;
        // Half a second after the last hot sample the hold and the release are long over.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = hotSamples + 22050; i < input.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << c.name << ", sample " << i;
    }
}

TEST (SafetyLimiter, ProcessorOutputNeverPassesFullScaleWhateverThePatch)
{
    // Every note of a wide register at full velocity through the most resonant drive, distortion and effects.
    ProcessorHarness harness (44100.0, 256);
    const std::pair<const char*, float> loud[] = {
        { "polyphony", 16.0f },      { "unison_voices", 8.0f },   { "filter_resonance", 1.0f },
        { "filter_cutoff", 400.0f }, { "filter_drive", 1.0f },    { "osc1_level", 1.0f },
        { "osc2_level", 1.0f },      { "noise_level", 1.0f },     { "master_volume", 1.0f },
        { "delay_enabled", 1.0f },   { "delay_feedback", 0.95f }, { "delay_mix", 0.5f },
        { "reverb_enabled", 1.0f },  { "chorus_enabled", 1.0f },
    };
    for (auto [id, value] : loud)
        harness.setParameter (id, value);
    // Sixteen notes, 36 to 81 in steps of three, all start before rendering two seconds, matching
    // the polyphony of 16.
    for (int note = 36; note < 84; note += 3)
        harness.noteOn (0, note, 1.0f);
    const auto out = harness.render (88200);
    EXPECT_TRUE (SignalAnalysis::allFinite (out));
    // The limiter inside the processor must hold the peak at 1.0 even with delay feedback at 0.95
    // and the filter at full resonance and drive.
    EXPECT_LE (SignalAnalysis::peak (out), 1.0f);
    EXPECT_GT (SignalAnalysis::peak (out), 0.5f) << "the patch should be loud enough to need the limiter";
}
