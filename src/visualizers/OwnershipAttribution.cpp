/*
 * Turns the parameter tree and each parameter's owner into an AttributionSnapshot, and holds the
 * colour rules the displays apply to a snapshot. buildSnapshot reads values and tallies owners:
 * per parameter, per group, and across all parameters. The other functions each work on a snapshot
 * or on plain values and return a new colour, share, stop list or snapshot. Spectrum painting
 * chains withLiveFilter, withLiveSource and then the per-frequency colours.
 */
#include "visualizers/OwnershipAttribution.h"

#include "engine/ParameterMetadata.h"
#include "engine/VoiceModFrame.h"
#include "state/ParameterStateManager.h"
#include "ui/OwnerColours.h"

#include <cmath>
#include <initializer_list>

namespace OwnershipAttribution
{
namespace
{
struct OwnerCounts
{
    int defaults = 0, ai = 0, user = 0;
};

OwnerCounts countOwners (const ParameterStateManager* manager, std::initializer_list<const char*> ids)
{
    OwnerCounts counts;
    for (const auto* id : ids)
    {
        // Without a manager every parameter counts as default, and any owner other than AI or User
        // counts as default too.
        const auto owner = manager != nullptr ? manager->getOwner (id) : ParameterOwner::Default;
        if (owner == ParameterOwner::AI)
            ++counts.ai;
        else if (owner == ParameterOwner::User)
            ++counts.user;
        else
            ++counts.defaults;
    }
    return counts;
}

juce::Colour groupColour (const AttributionSnapshot& s, const ParameterStateManager* manager,
                          std::initializer_list<const char*> ids)
{
    const auto c = countOwners (manager, ids);
    return majorityColour (c.defaults, c.ai, c.user, s.defaultColour, s.aiColour, s.userColour);
}

float rawValue (juce::AudioProcessorValueTreeState& tree, const char* id, float fallback)
{
    // A parameter the tree does not know yields the fallback.
    if (const auto* value = tree.getRawParameterValue (id))
        return value->load();
    return fallback;
}

bool isHarmonicOf (double frequency, double fundamental)
{
    if (fundamental <= 0.0)
        return false;
    // The tolerance grows with the harmonic number: for a 100 Hz fundamental, 305 Hz is harmonic 3
    // (off by 0.05, allowed 0.09), and 1020 Hz is harmonic 10 (off by 0.2, allowed 0.3); below
    // half the fundamental, m rounds to 0 and fails.
    const auto h = frequency / fundamental;
    const auto m = std::round (h);
    return m >= 1.0 && std::abs (h - m) <= 0.03 * m;
}
} // namespace

AttributionSnapshot buildSnapshot (juce::AudioProcessorValueTreeState& tree, const ParameterStateManager* manager)
{
    AttributionSnapshot s;
    // The filter type choice is truncated to its index.
    s.filterType = (int) rawValue (tree, "filter_type", 0.0f);
    s.cutoffHz = rawValue (tree, "filter_cutoff", s.cutoffHz);
    s.resonance = rawValue (tree, "filter_resonance", 0.0f);

    const auto single = [manager] (const char* id) { return ownerColourFor (manager, id); };
    s.filterColour = single ("filter_cutoff");
    s.resonanceColour = single ("filter_resonance");
    s.noiseColour = single ("noise_level");
    s.attackColour = single ("env_attack");
    s.decayColour = single ("env_decay");
    s.sustainColour = single ("env_sustain");
    s.releaseColour = single ("env_release");
    s.portamentoColour = single ("portamento");

    // Parameters may sit in several groups; each group is coloured on its own by majorityColour.
    s.oscColour = groupColour (s, manager,
                               { "osc1_waveform", "osc1_pitch", "osc1_detune", "osc1_level", "osc2_waveform",
                                 "osc2_pitch", "osc2_detune", "osc2_level", "osc_mix", "pulse_width", "unison_voices",
                                 "unison_detune", "unison_spread" });
    s.lfoColour = groupColour (s, manager, { "lfo_rate", "lfo_depth", "lfo_waveform", "lfo_target" });
    s.modEnvColour = groupColour (s, manager,
                                  { "filter_env_attack", "filter_env_decay", "filter_env_sustain", "filter_env_release",
                                    "filter_env_amount", "filter_env_target" });
    s.osc1Colour = groupColour (s, manager, { "osc1_waveform", "osc1_pitch", "osc1_detune", "osc1_level" });
    s.osc2Colour = groupColour (s, manager, { "osc2_waveform", "osc2_pitch", "osc2_detune", "osc2_level" });
    s.widthColour = groupColour (s, manager,
                                 { "unison_voices", "unison_detune", "unison_spread", "chorus_enabled", "chorus_rate",
                                   "chorus_depth", "chorus_mix" });
    s.delayColour = groupColour (s, manager, { "delay_enabled", "delay_time", "delay_feedback", "delay_mix" });
    s.reverbColour = groupColour (s, manager, { "reverb_enabled", "reverb_size", "reverb_damping", "reverb_mix" });

    const auto noise = rawValue (tree, "noise_level", 0.0f);
    const auto total = rawValue (tree, "osc1_level", 0.0f) + rawValue (tree, "osc2_level", 0.0f) + noise;
    // With oscillator levels 0.8 and 0 and noise 0.2, the fraction is 0.2; with everything near
    // silent it is 0 rather than a division by zero.
    s.noiseFraction = total > 0.001f ? juce::jlimit (0.0f, 1.0f, noise / total) : 0.0f;
    s.osc1PitchSemitones = rawValue (tree, "osc1_pitch", 0.0f);
    s.osc2PitchSemitones = rawValue (tree, "osc2_pitch", 0.0f);

    // The overall shares count every parameter in the metadata except demo_sequence.
    OwnerCounts all;
    for (const auto& info : ParameterMetadata::getAllParameterInfo())
    {
        if (info.id == "demo_sequence")
            continue;
        const auto owner = manager != nullptr ? manager->getOwner (info.id) : ParameterOwner::Default;
        if (owner == ParameterOwner::AI)
            ++all.ai;
        else if (owner == ParameterOwner::User)
            ++all.user;
        else
            ++all.defaults;
    }
    const auto shares = ownershipShares (all.defaults, all.ai, all.user);
    s.defaultShare = shares[0];
    s.aiShare = shares[1];
    s.userShare = shares[2];
    return s;
}

juce::Colour colourForFrequency (const AttributionSnapshot& s, double frequencyHz)
{
    // r is the distance from the cutoff in octaves, with both values floored at 1 Hz so the log
    // stays defined: at a 1000 Hz cutoff, 1200 Hz gives r of about 0.26, inside the third-octave
    // resonance band once resonance exceeds 0.15.
    const auto r = std::log2 (std::max (frequencyHz, 1.0) / std::max ((double) s.cutoffHz, 1.0));
    if (s.resonance > 0.15f && std::abs (r) < 1.0 / 3.0)
        return s.resonanceColour;

    // Low-pass stops above the cutoff, high-pass stops below it, and band-pass stops beyond one
    // octave on either side; elsewhere the source colour blends from oscillator to noise by the
    // noise fraction.
    const auto inStopRegion = s.filterType == 0 ? r > 0.0 : s.filterType == 1 ? r < 0.0 : std::abs (r) > 1.0;
    if (inStopRegion)
        return s.filterColour;
    return s.oscColour.interpolatedWith (s.noiseColour, juce::jlimit (0.0f, 1.0f, s.noiseFraction));
}

juce::Colour smoothedColourForFrequency (const AttributionSnapshot& s, double frequencyHz)
{
    // Five looks a quarter octave either side soften the hard borders at the cutoff and the resonance band.
    constexpr double offsets[] = { -0.25, -0.125, 0.0, 0.125, 0.25 };
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    for (const auto octaves : offsets)
    {
        const auto c = colourForFrequency (s, frequencyHz * std::pow (2.0, octaves));
        red += c.getFloatRed();
        green += c.getFloatGreen();
        blue += c.getFloatBlue();
    }
    // The result is the plain average of the five looks: if two of them fall past the cutoff, the
    // colour is 40% filter colour.
    return juce::Colour::fromFloatRGBA (red / 5.0f, green / 5.0f, blue / 5.0f, 1.0f);
}

std::array<float, 3> ownershipShares (int defaultCount, int aiCount, int userCount)
{
    const auto total = defaultCount + aiCount + userCount;
    // With nothing counted, everything reads as default.
    if (total <= 0)
        return { 1.0f, 0.0f, 0.0f };
    const auto ai = (float) aiCount / (float) total;
    const auto user = (float) userCount / (float) total;
    // The default share is the remainder, so the three always sum to 1: counts 10, 5 and 5 give
    // 0.5, 0.25 and 0.25.
    return { 1.0f - ai - user, ai, user };
}

// The default count plays no part: AI 1 and user 1 gives the AI colour, user 2 and AI 1 gives the
// user colour, and only zero counts for both give the default.
juce::Colour majorityColour (int, int aiCount, int userCount, juce::Colour defaultColour, juce::Colour aiColour,
                             juce::Colour userColour)
{
    // Any hand on a group colours it; the user wins only with more hands than the assistant.
    if (userCount > aiCount)
        return userColour;
    if (aiCount > 0)
        return aiColour;
    return defaultColour;
}

ColourStops stripeStops (const AttributionSnapshot& s, int repeats)
{
    std::pair<float, juce::Colour> bands[3];
    int bandCount = 0;
    // Bands are ordered user, AI, default, and shares of 0.001 or less get no band.
    for (const auto& band : { std::pair{ s.userShare, s.userColour }, std::pair{ s.aiShare, s.aiColour },
                              std::pair{ s.defaultShare, s.defaultColour } })
        if (band.first > 0.001f)
            bands[bandCount++] = band;

    if (bandCount == 0)
        return { { 0.0f, s.defaultColour }, { 1.0f, s.defaultColour } };

    // A repeat count of 0 or less is treated as 1.
    const auto n = std::max (repeats, 1);
    float total = 0.0f;
    for (int b = 0; b < bandCount; ++b)
        total += bands[b].first;

    ColourStops stops;
    stops.reserve ((size_t) (n * bandCount));
    for (int i = 0; i < n; ++i)
    {
        // Each repeat spans 1/n, split by share, with a stop at each band's centre: shares 0.25,
        // 0.25 and 0.5 with n = 2 give stops at 0.0625, 0.1875 and 0.375, then at 0.5625, 0.6875
        // and 0.875.
        auto start = (float) i / (float) n;
        for (int b = 0; b < bandCount; ++b)
        {
            const auto width = bands[b].first / total * (1.0f / (float) n);
            stops.emplace_back (start + width * 0.5f, bands[b].second);
            start += width;
        }
    }
    return stops;
}

AttributionSnapshot withLiveFilter (const AttributionSnapshot& s, float liveCutoffHz, float baseCutoffHz,
                                    juce::Colour towardColour)
{
    auto result = s;
    if (liveCutoffHz > 0.0f && baseCutoffHz > 0.0f)
    {
        result.cutoffHz = liveCutoffHz;
        // The tint is half the octave distance, capped at 1, times 0.8: a live cutoff of 2000 Hz
        // over a base of 1000 Hz gives 0.4, and two or more octaves give the full 0.8.
        // Non-positive cutoffs leave the snapshot unchanged.
        const auto amount = std::min (std::abs (std::log2 (liveCutoffHz / baseCutoffHz)) * 0.5f, 1.0f) * 0.8f;
        result.filterColour = s.filterColour.interpolatedWith (towardColour, std::max (amount, 0.0f));
    }
    return result;
}

AttributionSnapshot withLiveSource (const AttributionSnapshot& s, float lfoAmount, bool lfoOnSource)
{
    auto result = s;
    if (lfoOnSource && lfoAmount > 0.0f)
        result.oscColour = s.oscColour.interpolatedWith (s.lfoColour, std::min (lfoAmount, 1.0f) * 0.8f);
    return result;
}

bool isSpectralPeak (const float* decibels, int count, int index)
{
    // A peak needs two bins of room on each side, must be at least as loud as both neighbours, and
    // must stand 12 dB above the mean of the bins two to four away on each side.
    if (!(index > 1 && index < count - 2))
        return false;
    const auto v = decibels[index];
    if (decibels[index - 1] > v || decibels[index + 1] > v)
        return false;

    float sum = 0.0f;
    int neighbours = 0;
    for (int j = std::max (index - 4, 0); j <= std::min (index + 4, count - 1); ++j)
    {
        if (j >= index - 1 && j <= index + 1)
            continue;
        sum += decibels[j];
        ++neighbours;
    }
    const auto threshold = neighbours > 0 ? sum / (float) neighbours + 12.0f : -88.0f;
    return v > threshold;
}

juce::Colour combColour (double frequencyHz, float fundamentalHz, float osc1Semitones, float osc2Semitones,
                         juce::Colour osc1Colour, juce::Colour osc2Colour, juce::Colour fallbackColour)
{
    // A non-positive frequency or fundamental cannot be matched, so the fallback colour is used.
    if (frequencyHz <= 0.0 || fundamentalHz <= 0.0f)
        return fallbackColour;
    // Oscillator 1 first: a frequency that is a harmonic of both belongs to it.
    if (isHarmonicOf (frequencyHz, std::pow (2.0, osc1Semitones / 12.0) * fundamentalHz))
        return osc1Colour;
    if (isHarmonicOf (frequencyHz, std::pow (2.0, osc2Semitones / 12.0) * fundamentalHz))
        return osc2Colour;
    return fallbackColour;
}

juce::Colour widthPointColour (float mid, float side, juce::Colour widthColour, juce::Colour baseColour)
{
    if (mid + side <= 0.000001f)
        return baseColour;
    // The width colour takes the side part of the total: mid 0.3 and side 0.1 give 25%; a
    // near-zero total keeps the base colour.
    return baseColour.interpolatedWith (widthColour, side / (mid + side));
}

juce::Colour dynamicTraceColour (const AttributionSnapshot& s, int ampStage, float lfoAmount, int tailKind)
{
    // A sounding effect tail takes precedence over the envelope stage; both tails together give an
    // even blend of the two colours.
    if (tailKind == 1)
        return s.delayColour;
    if (tailKind == 2)
        return s.reverbColour;
    if (tailKind == 3)
        return s.delayColour.interpolatedWith (s.reverbColour, 0.5f);

    using Stage = EnvelopeStage;
    // Any stage value outside the four named stages falls back to the default colour, and the LFO
    // then tints it by up to 75%.
    const auto stage = (Stage) ampStage;
    const auto stageColour = stage == Stage::attack    ? s.attackColour
                             : stage == Stage::decay   ? s.decayColour
                             : stage == Stage::sustain ? s.sustainColour
                             : stage == Stage::release ? s.releaseColour
                                                       : s.defaultColour;
    return stageColour.interpolatedWith (s.lfoColour, juce::jlimit (0.0f, 1.0f, lfoAmount) * 0.75f);
}
} // namespace OwnershipAttribution
