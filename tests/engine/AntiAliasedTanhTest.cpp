#include "engine/AntiAliasedTanh.h"
#include "engine/FourLanePathOnly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using Signal = std::function<float (int)>;

std::vector<float> render (const Signal& signal, int length)
{
    std::vector<float> samples ((std::size_t) length);
    for (int i = 0; i < length; ++i)
        samples[(std::size_t) i] = signal (i);
    return samples;
}

// Runs whole buffers through the shaper in stretches of `stretch`, at a fixed gain; right may be empty.
void shapeInStretches (AntiAliasedTanh& shaper, std::vector<float>& left, std::vector<float>* right, float gain,
                       int stretch)
{
    const std::vector<float> gains ((std::size_t) stretch, gain);
    for (int start = 0; start < (int) left.size(); start += stretch)
    {
        const int n = std::min (stretch, (int) left.size() - start);
        shaper.process (left.data() + start, right != nullptr ? right->data() + start : nullptr, gains.data(), n);
    }
}

const Signal saw = [] (int i) { return 0.8f * (2.0f * std::fmod (i * 523.25f / 44100.0f, 1.0f) - 1.0f); };
const Signal sine = [] (int i) { return 0.6f * std::sin (0.05f * (float) i); };
const Signal silence = [] (int) { return 0.0f; };

// Runs a check once on the path this processor picks and once on the four-lane path (the same one where the
// processor has no other).
void onEachPath (const std::function<void (const char* path)>& check)
{
    check ("default path");
    FourLanePathOnly fourLanes;
    check ("four-lane path");
}
} // namespace

// Both channels of a pair share every instruction: each must come out exactly as if it ran alone, and a single
// channel must not depend on the copy its partner lanes carry.
TEST (AntiAliasedTanh, EachChannelOfAPairComesOutAsIfItRanAlone)
{
    struct Case
    {
        const char* name;
        Signal left, right;
    };
    const Case cases[] = {
        { "saw and sine", saw, sine },
        { "sine and saw", sine, saw },
        { "saw and silence", saw, silence },
        { "the same on both", saw, saw },
    };
    constexpr int length = 4000;
    onEachPath (
        [&] (const char* path)
        {
            for (const auto& c : cases)
                for (int stretch : { 32, 7, 1 })
                {
                    AntiAliasedTanh pair, leftAlone, rightAlone;
                    auto left = render (c.left, length), right = render (c.right, length);
                    auto leftOnly = left, rightOnly = right;
                    shapeInStretches (pair, left, &right, 6.0f, stretch);
                    shapeInStretches (leftAlone, leftOnly, nullptr, 6.0f, stretch);
                    shapeInStretches (rightAlone, rightOnly, nullptr, 6.0f, stretch);
                    for (int i = 0; i < length; ++i)
                    {
                        ASSERT_EQ (left[(std::size_t) i], leftOnly[(std::size_t) i])
                            << c.name << ", stretch " << stretch << ", " << path;
                        ASSERT_EQ (right[(std::size_t) i], rightOnly[(std::size_t) i])
                            << c.name << ", stretch " << stretch << ", " << path;
                    }
                }
        });
}

// A second channel joining a running one starts from the state the first one left, so a mono voice that turns
// stereo (unison switched on) does not jump.
TEST (AntiAliasedTanh, ASecondChannelJoiningContinuesWithoutAJump)
{
    constexpr int length = 2048, joinAt = 1024;
    AntiAliasedTanh joining, reference;
    auto signal = render (saw, length);
    auto expected = signal;
    shapeInStretches (reference, expected, nullptr, 4.0f, 32);

    std::vector<float> left (signal.begin(), signal.begin() + joinAt), right;
    shapeInStretches (joining, left, nullptr, 4.0f, 32);
    std::vector<float> laterLeft (signal.begin() + joinAt, signal.end()), laterRight = laterLeft;
    shapeInStretches (joining, laterLeft, &laterRight, 4.0f, 32);
    for (int i = 0; i < length - joinAt; ++i)
    {
        ASSERT_EQ (laterLeft[(std::size_t) i], expected[(std::size_t) (joinAt + i)]) << i;
        ASSERT_EQ (laterRight[(std::size_t) i], expected[(std::size_t) (joinAt + i)]) << i;
    }
}

// A steady input settles on the curve itself: across the sign, near zero (where every step is too small for the
// quotient), and far beyond the table's range.
TEST (AntiAliasedTanh, ASteadyInputSettlesOnTheCurve)
{
    struct Case
    {
        float level, gain;
    };
    const Case cases[] = { { 0.0f, 6.0f },  { 1.0e-4f, 1.0f }, { 0.1f, 1.0f },  { -0.1f, 1.0f },
                           { 0.5f, 3.0f },  { -0.5f, 3.0f },   { 0.37f, 6.0f }, { 2.0f, 6.0f },
                           { -2.0f, 6.0f }, { 30.0f, 1.0f },   { -30.0f, 6.0f } };
    onEachPath (
        [&] (const char* path)
        {
            for (const auto& c : cases)
            {
                AntiAliasedTanh shaper;
                auto samples = render ([&] (int) { return c.level; }, 2048);
                shapeInStretches (shaper, samples, nullptr, c.gain, 32);
                const double expected = std::tanh ((double) c.level * c.gain);
                EXPECT_NEAR (samples.back(), expected, 2.0e-5 + 1.0e-4 * std::abs (expected))
                    << "level " << c.level << ", gain " << c.gain << ", " << path;
            }
        });
}

// The eight-lane path fuses multiply-adds, so it rounds differently, but it must compute the same curve: over
// loud and quiet, slow and fast inputs, steps on both sides of the quotient's threshold, and every stretch shape,
// the two paths stay within float rounding of each other (a point on either side of the threshold may take the
// ends' mean on one path and the quotient on the other: they differ by at most 1e-5).
TEST (AntiAliasedTanh, TheEightLanePathComputesWhatTheFourLanePathDoes)
{
    AntiAliasedTanh probe;
    if (!probe.usesEightLanePath())
        GTEST_SKIP() << "this processor has no AVX2 and FMA";

    struct Case
    {
        const char* name;
        Signal left, right;
        float gain;
    };
    const Signal fastSine = [] (int i) { return 0.9f * std::sin (2.7f * (float) i); };
    const Signal noise = [] (int i) { return (float) ((i * 1103515245u + 12345u) % 65536u) / 32768.0f - 1.0f; };
    const Signal nearThreshold = [] (int i) { return (float) (i % 200) * (1.0f / 128.0f) - 0.8f; };
    const Signal slowRamp = [] (int i) { return 1.0e-5f * (float) (i % 4000) - 0.02f; };
    const Case cases[] = {
        { "saw, full drive", saw, sine, 6.0f },
        { "sine, no drive", sine, saw, 1.0f },
        { "fast sine", fastSine, noise, 6.0f },
        { "noise, loud", noise, fastSine, 30.0f },
        { "near threshold", nearThreshold, nearThreshold, 1.0f },
        { "slow ramp", slowRamp, silence, 6.0f },
        { "silence", silence, silence, 6.0f },
    };
    constexpr int length = 4000;
    for (const auto& c : cases)
        for (int stretch : { 32, 13, 1 })
            for (bool stereo : { true, false })
            {
                AntiAliasedTanh wide;
                auto left = render (c.left, length), right = render (c.right, length);
                auto narrowLeft = left, narrowRight = right;
                shapeInStretches (wide, left, stereo ? &right : nullptr, c.gain, stretch);
                {
                    FourLanePathOnly fourLanes;
                    AntiAliasedTanh narrow;
                    ASSERT_FALSE (narrow.usesEightLanePath());
                    shapeInStretches (narrow, narrowLeft, stereo ? &narrowRight : nullptr, c.gain, stretch);
                }
                for (int i = 0; i < length; ++i)
                {
                    ASSERT_NEAR (left[(std::size_t) i], narrowLeft[(std::size_t) i], 2.0e-5)
                        << c.name << ", stretch " << stretch << ", sample " << i;
                    if (stereo)
                    {
                        ASSERT_NEAR (right[(std::size_t) i], narrowRight[(std::size_t) i], 2.0e-5)
                            << c.name << ", stretch " << stretch << ", sample " << i;
                    }
                }
            }
}
