/*
 * Exercises the audio analysis engines without a device. ScopeEngine, StereoScopeEngine and
 * FrequencyEngine gather pushed samples until a whole buffer is full and hand it to a reader once.
 * MetaWaveformEngine folds each 256 samples into a slot kept in a ring of the newest 512. Static
 * helpers find a trigger point, map stereo pairs to goniometer points and classify effect tails.
 * Samples are fed in device-sized blocks, so buffers that fill across block boundaries are covered
 * too.
 */
#include "visualizers/FrequencyEngine.h"
#include "visualizers/MetaWaveformEngine.h"
#include "visualizers/ScopeEngine.h"
#include "visualizers/StereoScopeEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// A ramp whose value tells where in the stream a sample came from.
std::vector<float> numbered (int count, int firstIndex = 0)
{
    // Each sample equals its stream index, so a snapshot's first and last values show which
    // stretch it holds: sample 1023 of a ramp from 0 reads 1023.0.
    std::vector<float> samples ((size_t) count);
    for (int i = 0; i < count; ++i)
        samples[(size_t) i] = (float) (firstIndex + i);
    return samples;
}

std::vector<float> sine (int count, double hz, double sampleRate, float amplitude = 1.0f)
{
    std::vector<float> samples ((size_t) count);
    for (int i = 0; i < count; ++i)
        samples[(size_t) i] =
            amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate);
    return samples;
}

// Pushes `count` samples in blocks of `block`, as an audio device would.
template <typename Push>
void pushInBlocks (const std::vector<float>& samples, int block, Push&& push)
{
    // The last block is cut to what remains: 1024 samples in blocks of 100 give ten blocks of 100
    // and one of 24.
    for (size_t done = 0; done < samples.size(); done += (size_t) block)
        push (samples.data() + done, (int) std::min<size_t> ((size_t) block, samples.size() - done));
}
} // namespace

struct HandOverCase
{
    const char* name;
    int pushed; // samples pushed before the reader looks
    int block;  // device block size
    bool expectFrame;
};

class ScopeHandOver : public ::testing::TestWithParam<HandOverCase>
{
};

// A snapshot appears exactly when a whole buffer has been filled, whatever the block size; a second full buffer
// that arrives before the reader took the first is dropped, so the reader sees the first one.
TEST_P (ScopeHandOver, PublishesOnlyWholeBuffersAndKeepsTheFirstUntilTaken)
{
    const auto& c = GetParam();
    ScopeEngine scope;
    StereoScopeEngine stereo;
    const auto samples = numbered (c.pushed);
    pushInBlocks (samples, c.block,
                  [&] (const float* s, int n)
                  {
                      scope.pushSamples (s, n);
                      // The same buffer feeds both stereo channels, so the right snapshot must end
                      // at 1023 just like the left.
                      stereo.pushSamples (s, s, n);
                  });

    // Outputs start at -1, so a 0 at the front can only have come from the snapshot.
    std::vector<float> out (1024, -1.0f), right (1024, -1.0f);
    EXPECT_EQ (scope.getSnapshot (out.data()), c.expectFrame);
    EXPECT_EQ (stereo.getSnapshot (right.data(), out.data()), c.expectFrame);
    if (c.expectFrame)
    {
        EXPECT_EQ (out.front(), 0.0f) << "the first buffer, not a later one";
        EXPECT_EQ (out.back(), 1023.0f);
        EXPECT_EQ (right.back(), 1023.0f);
    }
    EXPECT_FALSE (scope.getSnapshot (out.data())) << "a snapshot is handed over once";
}

// With 2048 samples in blocks of 512, the second buffer fills while the first is unread and is
// dropped, so the front reads 0 rather than 1024. "nothing" pushes no samples because the block
// loop never runs.
INSTANTIATE_TEST_SUITE_P (Cases, ScopeHandOver,
                          ::testing::Values (HandOverCase{ "one_short", 1023, 1023, false },
                                             HandOverCase{ "exactly_full", 1024, 1024, true },
                                             HandOverCase{ "full_in_odd_blocks", 1024, 100, true },
                                             HandOverCase{ "second_full_dropped", 2048, 512, true },
                                             HandOverCase{ "nothing", 0, 1, false }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

class SpectrumHandOver : public ::testing::TestWithParam<HandOverCase>
{
};

TEST_P (SpectrumHandOver, FramesAppearAtTheFullBufferAndAreComputedOnce)
{
    const auto& c = GetParam();
    FrequencyEngine engine;
    const auto samples = sine (c.pushed, 1000.0, 48000.0);
    pushInBlocks (samples, c.block, [&] (const float* s, int n) { engine.pushSamples (s, n); });

    // Filled with -1 so a call returning false can be seen to leave the output untouched.
    std::vector<float> magnitudes (FrequencyEngine::numBins, -1.0f);
    EXPECT_EQ (engine.computeFrame (magnitudes.data()), c.expectFrame);
    // A second call straight after must report no frame: each full buffer yields at most one
    // spectrum.
    EXPECT_FALSE (engine.computeFrame (magnitudes.data()));
    if (!c.expectFrame)
    {
        EXPECT_EQ (magnitudes[0], -1.0f) << "nothing is written without a frame";
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, SpectrumHandOver,
                          ::testing::Values (HandOverCase{ "samples_2047", 2047, 512, false },
                                             HandOverCase{ "samples_2048", 2048, 512, true },
                                             HandOverCase{ "samples_4096_second_dropped", 4096, 256, true },
                                             HandOverCase{ "negative_count_ignored", 0, 1, false }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (FrequencyEngine, DroppedSecondFrameLeavesTheFirstAndTheNextFullBufferIsFresh)
{
    FrequencyEngine engine;
    // First block a 1 kHz tone, second block 5 kHz: with the second dropped, the frame shows 1 kHz.
    auto first = sine (2048, 1000.0, 48000.0);
    const auto second = sine (2048, 5000.0, 48000.0);
    engine.pushSamples (first.data(), 2048);
    engine.pushSamples (second.data(), 2048);
    // A negative count must have no effect, leaving the held 1 kHz frame as it was.
    engine.pushSamples (first.data(), -5);

    std::vector<float> magnitudes (FrequencyEngine::numBins);
    ASSERT_TRUE (engine.computeFrame (magnitudes.data()));
    const auto peak = std::max_element (magnitudes.begin(), magnitudes.end()) - magnitudes.begin();
    // 1000 Hz over a bin width of 48000 / 2048 = 23.4 Hz lands at bin 42.7, so the peak must be
    // bin 42 or 43.
    EXPECT_NEAR ((double) peak, 1000.0 * 2048.0 / 48000.0, 1.0);
    // The normalised window keeps a full-scale sine near full scale (less the loss between two bins).
    EXPECT_NEAR (magnitudes[(size_t) peak], 1.0f, 0.2f);

    // Once the frame is taken, the next full buffer is accepted: 5000 * 2048 / 48000 = 213.3, so
    // the peak moves to bin 213.
    engine.pushSamples (second.data(), 2048);
    ASSERT_TRUE (engine.computeFrame (magnitudes.data()));
    const auto nextPeak = std::max_element (magnitudes.begin(), magnitudes.end()) - magnitudes.begin();
    EXPECT_NEAR ((double) nextPeak, 5000.0 * 2048.0 / 48000.0, 1.0);
}

struct TriggerCase
{
    const char* name;
    std::vector<float> data;
    int maxSearch;
    int expected;
};

class TriggerOffset : public ::testing::TestWithParam<TriggerCase>
{
};

TEST_P (TriggerOffset, FindsTheFirstRisingZeroCrossingWithinTheSearch)
{
    const auto& c = GetParam();
    EXPECT_EQ (ScopeEngine::findTriggerOffset (c.data.data(), (int) c.data.size(), c.maxSearch), c.expected);
}

// In { 0.2, -0.2, -0.1, 0.1 } the drop at index 1 is ignored and the rise from -0.1 to 0.1 gives
// 3. With maxSearch 3 that index is out of reach, so the result falls back to 0, as it does for a
// signal that never rises or has one sample.
INSTANTIATE_TEST_SUITE_P (Cases, TriggerOffset,
                          ::testing::Values (TriggerCase{ "never_rises", { 0.5f, 0.2f, -0.1f, -0.4f }, 512, 0 },
                                             TriggerCase{ "rises_onto_zero", { -0.1f, 0.0f, 0.3f }, 512, 1 },
                                             TriggerCase{
                                                 "falling_crossing_skipped", { 0.2f, -0.2f, -0.1f, 0.1f }, 512, 3 },
                                             TriggerCase{ "beyond_search", { 0.2f, -0.2f, -0.1f, 0.1f }, 3, 0 },
                                             TriggerCase{ "single_sample", { -1.0f }, 512, 0 }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

struct GoniometerCase
{
    const char* name;
    float left, right;
    float x, y;
};

class GoniometerPoint : public ::testing::TestWithParam<GoniometerCase>
{
};

TEST_P (GoniometerPoint, MonoStandsUprightAndAntiPhaseLiesFlat)
{
    const auto& c = GetParam();
    const auto point = StereoScopeEngine::toGoniometerPoint (c.left, c.right);
    EXPECT_NEAR (point.x, c.x, 1e-6f);
    EXPECT_NEAR (point.y, c.y, 1e-6f);
}

// The expected points follow x = (L - R) / sqrt 2 and y = (L + R) / sqrt 2: left only, (1, 0),
// gives 0.7071 on both axes, and equal channels give x 0.
INSTANTIATE_TEST_SUITE_P (Cases, GoniometerPoint,
                          ::testing::Values (GoniometerCase{ "mono", 1.0f, 1.0f, 0.0f, 1.4142135f },
                                             GoniometerCase{ "anti_phase", 1.0f, -1.0f, 1.4142135f, 0.0f },
                                             GoniometerCase{ "left_only", 1.0f, 0.0f, 0.70710677f, 0.70710677f },
                                             GoniometerCase{ "silence", 0.0f, 0.0f, 0.0f, 0.0f }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (MetaWaveformEngine, RingKeepsTheNewest512SlotsOldestFirst)
{
    MetaWaveformEngine engine;
    std::vector<MetaWaveformEngine::Slot> slots (512);

    // Before any slot completes, every slot reads as zero.
    const auto partial = numbered (255, 1);
    // 255 samples is one short of a slot, so nothing completes, yet readRecent still fills all 512
    // requested entries.
    engine.pushSamples (partial.data(), 255, {});
    ASSERT_EQ (engine.readRecent (slots.data(), 512), 512);
    for (const auto& slot : slots)
        ASSERT_EQ (slot.maxSample, 0.0f);

    // 600 slots in all; slot k holds the samples k*256 .. k*256+255 of the stream, so its maximum names it.
    MetaWaveformEngine fresh;
    const auto stream = numbered (256 * 600);
    // Blocks of 480 are not a multiple of 256, so slots must be assembled across block edges.
    pushInBlocks (stream, 480, [&] (const float* s, int n) { fresh.pushSamples (s, n, {}); });
    ASSERT_EQ (fresh.readRecent (slots.data(), 512), 512);
    EXPECT_EQ (slots.back().maxSample, 599.0f * 256.0f + 255.0f) << "the last completed slot comes last";
    // 600 completed slots less the 512 kept leaves slot 88 as the oldest; its largest sample is 88
    // * 256 + 255.
    EXPECT_EQ (slots.front().maxSample, 88.0f * 256.0f + 255.0f) << "the oldest of the newest 512";
    // The ramp never dips below 88 * 256 in that slot, yet its minimum reads 0, so a slot's
    // minimum starts at zero and can only move down.
    EXPECT_EQ (slots.front().minSample, 0.0f) << "minimum starts from zero";

    // Asking for fewer entries returns the newest ones, oldest first, so the tenth entry is the
    // last completed slot; asking for 0 returns 0.
    EXPECT_EQ (fresh.readRecent (slots.data(), 10), 10);
    EXPECT_EQ (slots[9].maxSample, 599.0f * 256.0f + 255.0f);
    EXPECT_EQ (fresh.readRecent (slots.data(), 0), 0);

    // After clear the ring still returns all 512 entries, and the newest reads zero.
    fresh.clear();
    ASSERT_EQ (fresh.readRecent (slots.data(), 512), 512);
    EXPECT_EQ (slots.back().maxSample, 0.0f) << "a cleared history reads as silence";
}

struct TailCase
{
    const char* name;
    float dry, afterDelay, afterReverb;
    int expected;
};

class EffectTail : public ::testing::TestWithParam<TailCase>
{
};

TEST_P (EffectTail, SlotRecordsWhichEffectRingsOnAfterTheDrySoundStops)
{
    const auto& c = GetParam();
    // One 256-sample push completes exactly one slot, which takes the amp stage, LFO amount and
    // glide from this frame.
    VoiceModFrame frame;
    frame.fxInputRms = c.dry;
    frame.fxPreReverbRms = c.afterDelay;
    frame.fxOutputRms = c.afterReverb;
    frame.ampStage = 4;
    frame.lfoAmount = 0.3f;
    frame.glideActive = 1.0f;

    MetaWaveformEngine engine;
    const auto samples = sine (256, 440.0, 48000.0, 0.5f);
    engine.pushSamples (samples.data(), 256, frame);

    MetaWaveformEngine::Slot slot;
    ASSERT_EQ (engine.readRecent (&slot, 1), 1);
    EXPECT_EQ (slot.tailKind, c.expected);
    EXPECT_EQ (slot.ampStage, 4);
    EXPECT_FLOAT_EQ (slot.lfoAmount, 0.3f);
    EXPECT_FLOAT_EQ (slot.glideAmount, 1.0f);
    // A 440 Hz sine over 256 samples at 48000 Hz covers about 2.3 periods, so its peaks come close
    // to ±0.5.
    EXPECT_NEAR (slot.maxSample, 0.5f, 0.01f);
    EXPECT_NEAR (slot.minSample, -0.5f, 0.01f);
}

// tailKind stays 0 while dry input sounds. With the dry level at 0, it is 1 when the delay stage
// adds level, 2 when the reverb stage adds level on top, and 3 for both. Rises of 0.0005 and
// 0.0004 are too small to count.
INSTANTIATE_TEST_SUITE_P (Cases, EffectTail,
                          ::testing::Values (TailCase{ "dry_sounding", 0.2f, 0.5f, 0.9f, 0 },
                                             TailCase{ "reverb_tail", 0.0f, 0.0f, 0.002f, 2 },
                                             TailCase{ "delay_tail", 0.0f, 0.01f, 0.01f, 1 },
                                             TailCase{ "both_tails", 0.0f, 0.01f, 0.02f, 3 },
                                             TailCase{ "too_small_to_count", 0.0f, 0.0005f, 0.0009f, 0 }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
