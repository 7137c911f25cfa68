/*
 * Tests how parameter ownership becomes colour. An AttributionSnapshot holds region colours,
 * filter settings and the default, assistant and user shares, and the OwnershipAttribution
 * functions read it to colour spectrum frequencies, stripe gradients, harmonic peaks, traces and
 * goniometer points. buildSnapshot fills it from a processor's parameter tree and the state
 * manager, which records who set each parameter. Cyan marks default, violet the assistant and
 * green the user; three distinct colours mark filter, resonance and source so each region's result
 * can be told apart.
 */
#include "visualizers/OwnershipAttribution.h"

#include "state/ParameterEditScopes.h"
#include "state/ParameterStateManager.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace OA = OwnershipAttribution;

namespace
{
const auto cyan = Theme::accentCyan;
const auto violet = Theme::accentViolet;
const auto green = Theme::accentGreen;
const juce::Colour filterRed{ 0xFFFF0000 }, resonanceGold{ 0xFFFFC800 }, sourceBlue{ 0xFF0000FF };

// Sets only the filter settings and the three region colours; every other field keeps its default.
AttributionSnapshot filterSnapshot (int type, float cutoff, float resonance)
{
    AttributionSnapshot s;
    s.filterType = type;
    s.cutoffHz = cutoff;
    s.resonance = resonance;
    s.filterColour = filterRed;
    s.resonanceColour = resonanceGold;
    s.oscColour = sourceBlue;
    return s;
}
} // namespace

struct RegionCase
{
    const char* name;
    int filterType;
    float resonance;
    double frequency;
    juce::Colour expected;
};

class FrequencyRegion : public ::testing::TestWithParam<RegionCase>
{
};

// Cutoff 1000 Hz throughout: the stop region depends on the filter type, the resonance band does not.
TEST_P (FrequencyRegion, TakesTheColourOfWhatShapesThatFrequency)
{
    const auto& c = GetParam();
    EXPECT_EQ (OA::colourForFrequency (filterSnapshot (c.filterType, 1000.0f, c.resonance), c.frequency), c.expected);
}

// At cutoff 1000 Hz a band-pass passes roughly an octave either side, so 1900 keeps the source
// colour while 2100 and 450 take the filter's. Resonance 0.5 claims a band reaching from 850 to
// 1200 Hz but not 1300. Resonance 0.15 claims none, so 1200 Hz above a low-pass cutoff stays
// filter red.
INSTANTIATE_TEST_SUITE_P (Cases, FrequencyRegion,
                          ::testing::Values (RegionCase{ "lowpass_above_cutoff", 0, 0.0f, 2000.0, filterRed },
                                             RegionCase{ "lowpass_below_cutoff", 0, 0.0f, 500.0, sourceBlue },
                                             RegionCase{ "highpass_below_cutoff", 1, 0.0f, 500.0, filterRed },
                                             RegionCase{ "highpass_above_cutoff", 1, 0.0f, 2000.0, sourceBlue },
                                             RegionCase{ "bandpass_within_octave", 2, 0.0f, 1900.0, sourceBlue },
                                             RegionCase{ "bandpass_beyond_octave", 2, 0.0f, 2100.0, filterRed },
                                             RegionCase{ "bandpass_below_octave", 2, 0.0f, 450.0, filterRed },
                                             RegionCase{ "resonance_band_lowpass", 0, 0.5f, 1200.0, resonanceGold },
                                             RegionCase{ "resonance_band_highpass", 1, 0.5f, 1200.0, resonanceGold },
                                             RegionCase{ "resonance_band_bandpass", 2, 0.5f, 850.0, resonanceGold },
                                             RegionCase{ "weak_resonance_has_no_band", 0, 0.15f, 1200.0, filterRed },
                                             RegionCase{ "beyond_resonance_band", 1, 0.5f, 1300.0, sourceBlue }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (OwnershipAttribution, NoiseTintsTheSourceAndSmoothingBlendsAcrossTheCutoff)
{
    auto s = filterSnapshot (0, 1000.0f, 0.0f);
    // With noiseFraction 0.5, a passband frequency takes the source colour blended halfway to the
    // noise colour.
    s.noiseColour = juce::Colour (0xFFFFFFFF);
    s.noiseFraction = 0.5f;
    EXPECT_EQ (OA::colourForFrequency (s, 100.0), sourceBlue.interpolatedWith (s.noiseColour, 0.5f));

    s.noiseFraction = 0.0f;
    // Exactly at the cutoff three of the five looks fall below it (source) and two above (filter).
    const auto atCutoff = OA::smoothedColourForFrequency (s, 1000.0);
    // Red 2/5 and blue 3/5 mean the five looks are averaged with equal weight; alpha stays opaque.
    EXPECT_NEAR (atCutoff.getFloatRed(), 2.0f / 5.0f, 0.01f);
    EXPECT_NEAR (atCutoff.getFloatBlue(), 3.0f / 5.0f, 0.01f);
    EXPECT_EQ (atCutoff.getAlpha(), 255);
    EXPECT_EQ (OA::smoothedColourForFrequency (s, 100.0), sourceBlue) << "far from any border nothing blends";
}

struct MajorityCase
{
    const char* name;
    int defaults, ai, user;
    juce::Colour expected;
};

class GroupMajority : public ::testing::TestWithParam<MajorityCase>
{
};

TEST_P (GroupMajority, AnyHandColoursTheGroupAndTiesGoToTheAssistant)
{
    const auto& c = GetParam();
    // Defaults win only when neither hand touched the group: one assistant edit among twelve
    // defaults gives violet. The user wins only by outnumbering the assistant, 2 to 1 here, and a
    // 2 to 2 tie goes to violet.
    EXPECT_EQ (OA::majorityColour (c.defaults, c.ai, c.user, cyan, violet, green), c.expected);
}

INSTANTIATE_TEST_SUITE_P (Cases, GroupMajority,
                          ::testing::Values (MajorityCase{ "tie_two_two", 0, 2, 2, violet },
                                             MajorityCase{ "user_ahead", 5, 1, 2, green },
                                             MajorityCase{ "one_ai_among_defaults", 12, 1, 0, violet },
                                             MajorityCase{ "all_default", 4, 0, 0, cyan },
                                             MajorityCase{ "empty_group", 0, 0, 0, cyan }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (OwnershipAttribution, SharesOfNobodyAreAllDefault)
{
    // An empty group reports all default. Otherwise each count is divided by the total, so 2, 1, 1
    // over 4 gives 0.5, 0.25, 0.25.
    EXPECT_EQ (OA::ownershipShares (0, 0, 0), (std::array<float, 3>{ 1.0f, 0.0f, 0.0f }));
    const auto shares = OA::ownershipShares (2, 1, 1);
    EXPECT_FLOAT_EQ (shares[0], 0.5f);
    EXPECT_FLOAT_EQ (shares[1], 0.25f);
    EXPECT_FLOAT_EQ (shares[2], 0.25f);
}

struct StripeCase
{
    const char* name;
    float defaultShare, aiShare, userShare;
    int repeats;
    std::vector<std::pair<float, juce::Colour>> expected;
};

class Stripes : public ::testing::TestWithParam<StripeCase>
{
};

TEST_P (Stripes, EachOwnerGetsAStopAtTheMiddleOfItsSegment)
{
    const auto& c = GetParam();
    AttributionSnapshot s;
    s.defaultShare = c.defaultShare;
    s.aiShare = c.aiShare;
    s.userShare = c.userShare;
    const auto stops = OA::stripeStops (s, c.repeats);
    ASSERT_EQ (stops.size(), c.expected.size());
    for (size_t i = 0; i < stops.size(); ++i)
    {
        EXPECT_NEAR (stops[i].first, c.expected[i].first, 1e-5f) << i;
        EXPECT_EQ (stops[i].second, c.expected[i].second) << i;
    }
}

// Each of `repeats` equal periods runs user, assistant, then default: shares 0.25, 0.25, 0.5 give
// stops at 0.125, 0.375 and 0.75. Shares of 0.001 and below are dropped, no share at all gives a
// cyan pair at 0 and 1, and repeats 0 acts as 1.
INSTANTIATE_TEST_SUITE_P (
    Cases, Stripes,
    ::testing::Values (
        StripeCase{ "fresh_patch", 1.0f, 0.0f, 0.0f, 3, { { 1.0f / 6, cyan }, { 0.5f, cyan }, { 5.0f / 6, cyan } } },
        StripeCase{ "user_then_ai_then_default",
                    0.5f,
                    0.25f,
                    0.25f,
                    1,
                    { { 0.125f, green }, { 0.375f, violet }, { 0.75f, cyan } } },
        StripeCase{ "tiny_shares_dropped", 0.999f, 0.001f, 0.0005f, 2, { { 0.25f, cyan }, { 0.75f, cyan } } },
        StripeCase{ "no_share_at_all", 0.0f, 0.0f, 0.0f, 3, { { 0.0f, cyan }, { 1.0f, cyan } } },
        StripeCase{ "repeats_below_one", 0.0f, 1.0f, 0.0f, 0, { { 0.5f, violet } } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

struct CombCase
{
    const char* name;
    double frequency;
    float fundamental, semi1, semi2;
    juce::Colour expected;
};

class HarmonicComb : public ::testing::TestWithParam<CombCase>
{
};

TEST_P (HarmonicComb, PeaksBelongToTheOscillatorWhoseHarmonicTheyAre)
{
    const auto& c = GetParam();
    // The colour arguments go to oscillator 1, oscillator 2 and neither, in that order.
    EXPECT_EQ (OA::combColour (c.frequency, c.fundamental, c.semi1, c.semi2, filterRed, sourceBlue, resonanceGold),
               c.expected);
}

// With a 220 Hz fundamental, 880 Hz is 4 x 220 for osc1. 660 Hz is close to 2 x 329.6, osc2 being
// 7 semitones up, and 660 is no harmonic of osc1 at 440. A shared harmonic goes to osc1, while 550
// Hz, anything under the fundamental, or a zero fundamental gets the third colour.
INSTANTIATE_TEST_SUITE_P (
    Cases, HarmonicComb,
    ::testing::Values (CombCase{ "fourth_harmonic_of_osc1", 880.0, 220.0f, 0.0f, 7.0f, filterRed },
                       CombCase{ "second_harmonic_of_osc2", 660.0, 220.0f, 12.0f, 7.0f, sourceBlue },
                       CombCase{ "harmonic_of_both_goes_to_osc1", 440.0, 220.0f, 0.0f, 0.0f, filterRed },
                       CombCase{ "between_harmonics", 550.0, 220.0f, 0.0f, 3.0f, resonanceGold },
                       CombCase{ "below_fundamental", 100.0, 220.0f, 0.0f, 0.0f, resonanceGold },
                       CombCase{ "no_note", 440.0, 0.0f, 0.0f, 0.0f, resonanceGold }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (OwnershipAttribution, SpectralPeakNeedsTwelveDecibelsOverItsNeighbours)
{
    std::vector<float> levels (32, -60.0f);
    levels[10] = -47.0f;
    // -47 dB against neighbours at -60 is 13 dB clear and passes.
    EXPECT_TRUE (OA::isSpectralPeak (levels.data(), 32, 10));
    levels[10] = -49.0f;
    EXPECT_FALSE (OA::isSpectralPeak (levels.data(), 32, 10)) << "only 11 dB above";
    levels[10] = -10.0f;
    levels[11] = -5.0f;
    EXPECT_FALSE (OA::isSpectralPeak (levels.data(), 32, 10)) << "a louder neighbour";

    levels.assign (32, -100.0f);
    levels[1] = 0.0f;
    levels[30] = 0.0f;
    // Bins 1 and 30 of 32 fail even 100 dB above the rest, so a bin this near either end is never
    // a peak.
    EXPECT_FALSE (OA::isSpectralPeak (levels.data(), 32, 1));
    EXPECT_FALSE (OA::isSpectralPeak (levels.data(), 32, 30));
}

TEST (OwnershipAttribution, LiveModulationTintsFilterAndSource)
{
    auto s = filterSnapshot (0, 1000.0f, 0.0f);
    s.lfoColour = juce::Colour (0xFFFFFFFF);
    // The live cutoff replaces the set one, and the filter colour leans toward the LFO colour with
    // the distance: one octave up blends 0.4, three octaves 0.8. A live cutoff of 0 leaves the
    // snapshot unchanged.
    const auto oneOctave = OA::withLiveFilter (s, 2000.0f, 1000.0f, s.lfoColour);
    EXPECT_FLOAT_EQ (oneOctave.cutoffHz, 2000.0f);
    EXPECT_EQ (oneOctave.filterColour, filterRed.interpolatedWith (s.lfoColour, 0.4f));
    EXPECT_EQ (OA::withLiveFilter (s, 8000.0f, 1000.0f, s.lfoColour).filterColour,
               filterRed.interpolatedWith (s.lfoColour, 0.8f));
    EXPECT_EQ (OA::withLiveFilter (s, 0.0f, 1000.0f, s.lfoColour).cutoffHz, 1000.0f) << "no voice: unchanged";

    // With its flag set, withLiveSource at 0.5 blends the source colour 0.4 toward the LFO colour;
    // without the flag the colour is untouched.
    EXPECT_EQ (OA::withLiveSource (s, 0.5f, true).oscColour, sourceBlue.interpolatedWith (s.lfoColour, 0.4f));
    EXPECT_EQ (OA::withLiveSource (s, 0.5f, false).oscColour, sourceBlue);
}

struct TraceCase
{
    const char* name;
    int stage;
    float lfo;
    int tail;
    juce::Colour expected;
};

class TraceColour : public ::testing::TestWithParam<TraceCase>
{
};

TEST_P (TraceColour, TailsOverrideTheEnvelopeStage)
{
    AttributionSnapshot s;
    s.attackColour = filterRed;
    s.releaseColour = sourceBlue;
    s.delayColour = violet;
    s.reverbColour = green;
    s.lfoColour = juce::Colour (0xFFFFFFFF);
    const auto& c = GetParam();
    EXPECT_EQ (OA::dynamicTraceColour (s, c.stage, c.lfo, c.tail), c.expected);
}

// Stage 1 takes the attack colour, stage 4 the release colour and stage 0 cyan, and an LFO amount
// of 2 pulls the colour 0.75 of the way to the LFO colour. Any tail replaces the stage colour, and
// tail 3 mixes delay and reverb equally.
INSTANTIATE_TEST_SUITE_P (
    Cases, TraceColour,
    ::testing::Values (TraceCase{ "attack", 1, 0.0f, 0, filterRed },
                       TraceCase{ "release_with_lfo", 4, 2.0f, 0,
                                  sourceBlue.interpolatedWith (juce::Colours::white, 0.75f) },
                       TraceCase{ "idle_is_default", 0, 0.0f, 0, cyan }, TraceCase{ "delay_tail", 1, 0.0f, 1, violet },
                       TraceCase{ "reverb_tail", 1, 0.0f, 2, green },
                       TraceCase{ "both_tails", 1, 0.0f, 3, violet.interpolatedWith (green, 0.5f) }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (OwnershipAttribution, WidthColourGrowsWithTheSide)
{
    // The second argument decides: at 0 it gives the second colour whatever the first argument is,
    // and at 1 it gives the first colour.
    EXPECT_EQ (OA::widthPointColour (0.0f, 0.0f, green, cyan), cyan);
    EXPECT_EQ (OA::widthPointColour (1.0f, 0.0f, green, cyan), cyan);
    EXPECT_EQ (OA::widthPointColour (0.0f, 1.0f, green, cyan), green);
}

// The snapshot read from a real processor and state manager: a fresh patch is all cyan; the assistant's and the
// user's edits colour their groups and shares.
TEST (OwnershipAttribution, SnapshotFollowsWhoSetWhat)
{
    ProcessorHarness rig;
    ParameterStateManager manager (rig.processor.apvts);

    const auto fresh = OA::buildSnapshot (rig.processor.apvts, &manager);
    EXPECT_EQ (fresh.defaultShare, 1.0f);
    EXPECT_EQ (fresh.aiShare + fresh.userShare, 0.0f);
    for (const auto colour : { fresh.filterColour, fresh.oscColour, fresh.lfoColour, fresh.modEnvColour,
                               fresh.widthColour, fresh.delayColour, fresh.reverbColour, fresh.osc1Colour })
        EXPECT_EQ (colour, cyan);

    {
        // Edits made while an AssistantChangeScope exists count as the assistant's; edits after it
        // ends count as the user's.
        const AssistantChangeScope assistantChanges (&manager);
        rig.setParameter ("filter_cutoff", 1200.0f);
        rig.setParameter ("osc2_pitch", 7.0f);
    }
    rig.setParameter ("reverb_mix", 0.6f);
    // The filter group now holds one assistant edit and one user edit; the tie goes to the
    // assistant, so filterColour stays violet.
    rig.setParameter ("filter_type", 1.0f);

    const auto s = OA::buildSnapshot (rig.processor.apvts, &manager);
    EXPECT_EQ (s.filterColour, violet);
    EXPECT_EQ (s.osc2Colour, violet);
    // A single assistant edit colours the whole oscillator group violet, while osc1 on its own
    // stays default.
    EXPECT_EQ (s.oscColour, violet);
    EXPECT_EQ (s.osc1Colour, cyan);
    EXPECT_EQ (s.reverbColour, green);
    EXPECT_EQ (s.filterType, 1);
    EXPECT_FLOAT_EQ (s.cutoffHz, 1200.0f);
    EXPECT_FLOAT_EQ (s.osc2PitchSemitones, 7.0f);
    EXPECT_GT (s.aiShare, 0.0f);
    EXPECT_GT (s.userShare, 0.0f);
    EXPECT_NEAR (s.defaultShare + s.aiShare + s.userShare, 1.0f, 1e-6f);
}
