#include "engine/AntiAliasedTanh.h"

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
                ASSERT_EQ (left[(std::size_t) i], leftOnly[(std::size_t) i]) << c.name << ", stretch " << stretch;
                ASSERT_EQ (right[(std::size_t) i], rightOnly[(std::size_t) i]) << c.name << ", stretch " << stretch;
            }
        }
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
    for (const auto& c : cases)
    {
        AntiAliasedTanh shaper;
        auto samples = render ([&] (int) { return c.level; }, 2048);
        shapeInStretches (shaper, samples, nullptr, c.gain, 32);
        const double expected = std::tanh ((double) c.level * c.gain);
        EXPECT_NEAR (samples.back(), expected, 2.0e-5 + 1.0e-4 * std::abs (expected))
            << "level " << c.level << ", gain " << c.gain;
    }
}
