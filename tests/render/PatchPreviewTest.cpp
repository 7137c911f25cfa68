// The change preview through the real engine: its length follows the envelopes within the cap, and the measures
// of what it renders follow the knobs that should move them.

#include "render/PatchPreview.h"
#include "engine/ParameterMetadata.h"
#include "patches/PatchValueReader.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int middleC = 60;

// An unknown id records a failure and returns an empty assignment instead of dereferencing a null
// definition.
ParameterAssignment value (const char* id, juce::var raw)
{
    ParameterAssignment assignment;
    const auto* definition = ParameterMetadata::findDefinition (id);
    if (definition == nullptr)
    {
        ADD_FAILURE() << "no parameter " << id;
        return assignment;
    }
    const auto read = PatchValueReader::readValue (*definition, raw, assignment);
    EXPECT_TRUE (read.wasOk()) << read.getErrorMessage();
    return assignment;
}

SoundFigures measured (const std::vector<ParameterAssignment>& sound)
{
    // Always middle C at 48 kHz. The figures are returned even when rendering fails, so the
    // expectations that follow still run.
    const auto result = PatchPreview::renderAndMeasure (sound, middleC, rate);
    EXPECT_TRUE (result.rendered);
    return result.figures;
}
} // namespace

TEST (PatchPreview, HoldsThroughAttackAndDecayAndFollowsTheReleaseWithinEightSeconds)
{
    struct Case
    {
        const char* name;
        std::vector<ParameterAssignment> sound;
        double shortestHold;
    };
    // shortestHold is the least hold each sound should get. The longest sound asks for 10 s of
    // attack and decay but is only expected to hold 4 s, since the total length must stay under
    // the cap.
    const Case cases[] = {
        { "init", {}, 0.3 },
        { "slow pad", { value ("env_attack", 1.5), value ("env_decay", 1.0), value ("env_release", 3.0) }, 2.5 },
        { "everything at its longest",
          { value ("env_attack", 5.0), value ("env_decay", 5.0), value ("env_release", 10.0),
            value ("reverb_enabled", true), value ("reverb_size", 1.0), value ("delay_enabled", true),
            value ("delay_time", 2.0), value ("delay_feedback", 0.95) },
          4.0 },
    };
    for (const auto& c : cases)
    {
        const auto request = PatchPreview::requestFor (c.sound, middleC, rate);
        EXPECT_GE (request.holdSeconds, c.shortestHold) << c.name;
        // The + 1 allows one sample of rounding in the length.
        EXPECT_LE ((double) OfflineRenderer::lengthInSamples (request), PatchPreview::longestSeconds * rate + 1)
            << c.name;
        EXPECT_EQ (request.notes, std::vector<int>{ middleC });
    }

    // A long release gets its room while there is room.
    const auto ringing = PatchPreview::requestFor ({ value ("env_release", 3.0) }, middleC, rate);
    EXPECT_GE (ringing.tailSeconds, 3.0);
}

TEST (PatchPreview, MeasuredAttackFollowsTheAmpEnvelope)
{
    // The amp envelope rises in a straight line, so 10 % to 90 % takes four fifths of the attack time.
    for (const double attack : { 0.005, 0.3, 1.2 })
    {
        const auto figures = measured ({ value ("env_attack", attack) });
        // The tolerance is 10 ms plus 10 % of the attack. For a 0.3 s attack, the expected value
        // is 0.24 s ± 0.04 s.
        EXPECT_NEAR (figures.attackSeconds, 0.8 * attack, 0.01 + 0.1 * attack) << "attack " << attack;
    }
}

TEST (PatchPreview, MeasuredReleaseFollowsTheAmpEnvelope)
{
    for (const double release : { 0.1, 0.8, 2.5 })
    {
        const auto figures = measured ({ value ("env_release", release) });
        EXPECT_TRUE (figures.releaseEnded) << release;
        // Unlike the attack, the full release time is expected, because release is read as the
        // fall to -60 dB rather than a 10-to-90 % span.
        EXPECT_NEAR (figures.releaseSeconds, release, 0.03 + 0.1 * release) << "release " << release;
    }
}

TEST (PatchPreview, CutoffMovesTheCentroidAndTheMasterMovesTheLevel)
{
    const auto init = measured ({});
    const auto darker = measured ({ value ("filter_cutoff", 800.0) });
    // A master of 0.375 is expected to sit 6.02 dB below the init patch's loudness, within 0.3 dB.
    const auto quieter = measured ({ value ("master_volume", 0.375) });
    EXPECT_LT (darker.centroidHz, init.centroidHz / 1.5);
    EXPECT_NEAR (quieter.loudnessDb - init.loudnessDb, -6.02, 0.3);

    const auto wide =
        measured ({ value ("unison_voices", 4), value ("unison_detune", 20.0), value ("unison_spread", 1.0) });
    // The init patch is expected to be close to mono. Four detuned, fully spread unison voices
    // should give clearly measurable width.
    EXPECT_LT (init.width, 0.01);
    EXPECT_GT (wide.width, 0.1);
}

TEST (PatchPreview, ReportsSilenceAndTheLimitersWork)
{
    const auto init = PatchPreview::renderAndMeasure ({}, middleC, rate);
    EXPECT_FALSE (init.figures.isSilent());
    // The init patch should barely touch the preview's limiter: less than 0.01 dB of gain
    // reduction.
    EXPECT_LT (init.limiterReductionDb, 0.01);

    const auto silent = measured ({ value ("osc1_level", 0.0), value ("osc2_level", 0.0) });
    EXPECT_TRUE (silent.isSilent());

    // Every setting that adds level is turned up at once, to force the limiter into more than 1 dB
    // of reduction.
    const auto hot = PatchPreview::renderAndMeasure ({ value ("master_volume", 1.0), value ("osc2_level", 1.0),
                                                       value ("dist_enabled", true), value ("dist_amount", 1.0),
                                                       value ("unison_voices", 8), value ("reverb_enabled", true),
                                                       value ("reverb_mix", 1.0), value ("reverb_size", 1.0) },
                                                     middleC, rate);
    EXPECT_GT (hot.limiterReductionDb, 1.0);
    EXPECT_LE (hot.figures.peakDb, 0.0) << "the limiter keeps the preview below full scale";
}
