/*
 * Checks the parameter catalogue against the processor's parameter tree: exact id lookup and entry
 * counts, the differing order of tree and catalogue, the default patch, the cutoff skew, round
 * trips from key and id to definition, choice names matching the engine's enums, and SoundRanges
 * limits matching parameter ranges. Each test that needs a tree builds its own processor.
 */
#include "engine/ParameterChoices.h"
#include "engine/ParameterMetadata.h"
#include "engine/SoundRanges.h"
#include "engine/TembraAudioProcessor.h"

#include <gtest/gtest.h>

TEST (ParameterCatalogue, LookupIsExactAndCoversTheDemoPattern)
{
    ASSERT_NE (ParameterMetadata::getParameterInfo ("demo_sequence"), nullptr);
    EXPECT_EQ (ParameterMetadata::getParameterInfo ("demo_sequence")->displayName, "Demo Pattern");
    // Lookup is case-sensitive, and an empty id gives null.
    EXPECT_EQ (ParameterMetadata::getParameterInfo ("Filter_Cutoff"), nullptr);
    EXPECT_EQ (ParameterMetadata::getParameterInfo (""), nullptr);
    EXPECT_EQ (ParameterMetadata::getAllParameterInfo().size(), 54u);
}

TEST (ParameterCatalogue, TreeFollowsCreationOrderWhileCatalogueFollowsReadingOrder)
{
    TembraAudioProcessor processor;
    const auto& params = processor.getParameters();
    // The tree holds numTreeParameters entries, which the index checks below rely on.
    ASSERT_EQ (params.size(), ParameterMetadata::numTreeParameters);

    // A linear scan over the tree. It returns -1 when the id is absent, so a missing parameter
    // fails the comparisons below.
    auto treeIndexOf = [&] (const char* id)
    {
        for (int i = 0; i < params.size(); ++i)
            if (dynamic_cast<juce::RangedAudioParameter*> (params[i])->getParameterID() == id)
                return i;
        return -1;
    };
    auto catalogueIndexOf = [] (const char* id)
    {
        const auto& all = ParameterMetadata::getAllParameterInfo();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].id == id)
                return (int) i;
        return -1;
    };

    EXPECT_EQ (treeIndexOf ("osc1_waveform"), 0);
    EXPECT_EQ (treeIndexOf ("keyboard_octave"), 52);
    // noise_level comes after lfo_target in the tree but before filter_type in the catalogue. An
    // index from one order must never be used in the other.
    EXPECT_GT (treeIndexOf ("noise_level"), treeIndexOf ("lfo_target"));
    EXPECT_LT (catalogueIndexOf ("noise_level"), catalogueIndexOf ("filter_type"));
    EXPECT_LT (catalogueIndexOf ("pulse_width"), catalogueIndexOf ("filter_type"));
}

TEST (ParameterCatalogue, DefaultPatchIsTheDocumentedInitSound)
{
    TembraAudioProcessor processor;
    auto raw = [&] (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); };

    struct Expected
    {
        const char* id;
        float value;
    };
    // Values are raw, in each parameter's own units. Choice parameters hold their index, so
    // osc1_waveform 2 is its third choice.
    const Expected defaults[] = {
        { "osc1_waveform", 2 }, { "osc1_level", 1.0f },     { "osc2_waveform", 3 },    { "osc2_level", 0.5f },
        { "osc_mix", 0.5f },    { "filter_type", 0 },       { "filter_cutoff", 8000 }, { "filter_resonance", 0 },
        { "dist_enabled", 0 },  { "chorus_enabled", 0 },    { "delay_enabled", 0 },    { "reverb_enabled", 0 },
        { "polyphony", 8 },     { "master_volume", 0.75f }, { "keyboard_octave", 4 },
    };
    for (auto& expected : defaults)
        EXPECT_FLOAT_EQ (raw (expected.id), expected.value) << expected.id;
}

TEST (ParameterCatalogue, CutoffSkewGivesLowFrequenciesMostOfTheTravel)
{
    TembraAudioProcessor processor;
    auto* cutoff = processor.apvts.getParameter ("filter_cutoff");
    // With the skew, the middle of the normalised travel lands near 2000 rather than at the
    // midpoint of the range.
    EXPECT_NEAR (cutoff->convertFrom0to1 (0.5f), 2000.0f, 40.0f);
}

TEST (ParameterCatalogue, EveryKeyNamesItsOwnRow)
{
    for (auto* definition : ParameterMetadata::allDefinitions())
    {
        SCOPED_TRACE (definition->id);
        // Pointer equality shows that each key and each id leads back to the very same definition
        // object.
        EXPECT_EQ (&ParameterMetadata::definitionOf (definition->key), definition);
        EXPECT_EQ (ParameterMetadata::findDefinition (definition->id), definition) << "identifiers are unique";
    }
    EXPECT_EQ ((int) ParameterMetadata::allDefinitions().size(), ParameterMetadata::numEntries);
}

// The engine reads choice parameters as indexes; reordering the names in the table would silently swap sounds.
TEST (ParameterCatalogue, EngineChoiceEnumsFollowTheCatalogueNames)
{
    struct Case
    {
        ParameterKey key;
        int index;
        const char* name;
    };
    const Case cases[] = {
        { ParameterKey::filterType, (int) FilterType::lowpass, "lowpass" },
        { ParameterKey::filterType, (int) FilterType::highpass, "highpass" },
        { ParameterKey::filterType, (int) FilterType::bandpass, "bandpass" },
        { ParameterKey::filterEnvTarget, (int) EnvelopeTarget::cutoff, "cutoff" },
        { ParameterKey::filterEnvTarget, (int) EnvelopeTarget::pitch, "pitch" },
        { ParameterKey::filterEnvTarget, (int) EnvelopeTarget::both, "both" },
        { ParameterKey::lfoTarget, (int) LfoTarget::filterCutoff, "filter_cutoff" },
        { ParameterKey::lfoTarget, (int) LfoTarget::oscMix, "osc_mix" },
        { ParameterKey::lfoTarget, (int) LfoTarget::pitch, "pitch" },
        { ParameterKey::lfoTarget, (int) LfoTarget::pulseWidth, "pulse_width" },
    };
    for (const auto& c : cases)
    {
        // The engine's enum value is used directly as an index into the choice names, so the two
        // orders must match.
        const auto names = ParameterMetadata::definitionOf (c.key).choiceNames();
        EXPECT_EQ (names[c.index], c.name);
    }
}

TEST (ParameterCatalogue, EngineLimitsCoverTheParametersTheyServe)
{
    const auto& pulseWidth = ParameterMetadata::definitionOf (ParameterKey::pulseWidth);
    // SoundRanges' pulse width limits must equal the knob's range ends.
    EXPECT_FLOAT_EQ (SoundRanges::minPulseWidth, pulseWidth.start) << "an LFO cannot take the width past the knob";
    EXPECT_FLOAT_EQ (SoundRanges::maxPulseWidth, pulseWidth.end);
    // SoundRanges::longestDelaySeconds must be at least the largest delay_time the parameter
    // allows.
    EXPECT_GE (SoundRanges::longestDelaySeconds, ParameterMetadata::definitionOf (ParameterKey::delayTime).end)
        << "the delay line holds the longest delay time";
}
