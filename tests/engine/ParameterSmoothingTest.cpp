#include "engine/ParameterMetadata.h"
#include "support/ProcessorHarness.h"
#include "support/SignalAnalysis.h"
#include "support/SoundMeasures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int stretch = (int) (0.6 * rate); // each setting is held this long

// What makes a parameter audible on a held note of the init patch: its effect switched on (the catalogue's
// "<effect>_enabled" switch for "<effect>_..." parameters) and, for a few groups, a modulation amount.
std::vector<std::pair<juce::String, float>> audibleContext (const ParameterDefinition& definition)
{
    std::vector<std::pair<juce::String, float>> context;
    const juce::String id (definition.id);
    for (const auto* other : ParameterMetadata::treeDefinitions())
    {
        const juce::String switchId (other->id);
        if (other->kind == ParameterKind::toggle && switchId.endsWith ("_enabled") &&
            id.startsWith (switchId.upToLastOccurrenceOf ("_enabled", false, false) + "_"))
            context.emplace_back (switchId, 1.0f);
    }
    const std::pair<const char*, std::pair<const char*, float>> groupSettings[] = {
        { "lfo_", { "lfo_depth", 0.5f } },
        { "filter_env_", { "filter_env_amount", 0.5f } },
        { "unison_", { "unison_voices", 4.0f } },
    };
    for (const auto& [prefix, setting] : groupSettings)
        if (id.startsWith (prefix))
            context.emplace_back (setting.first, setting.second);
    return context;
}
} // namespace

TEST (ParameterSmoothing, EveryContinuousParameterJumpsEndToEndWithoutAClick)
{
    // Minimum, maximum, minimum again while a note is held. The output's high band (8 kHz up, in 5 ms windows)
    // around each jump may not rise more than 6 dB above the louder of the steady sounds on either side.
    for (const auto* definition : ParameterMetadata::treeDefinitions())
    {
        if (definition->kind != ParameterKind::floating)
            continue;

        ProcessorHarness harness (rate, 64);
        for (const auto& [id, value] : audibleContext (*definition))
            harness.setParameter (id, value);
        harness.setParameter (definition->id, definition->start);
        harness.noteOn (0, 48, 0.8f);

        juce::AudioBuffer<float> audio (2, 3 * stretch);
        for (int part = 0; part < 3; ++part)
        {
            harness.setParameter (definition->id, part == 1 ? definition->end : definition->start);
            const auto rendered = harness.render (stretch);
            for (int ch = 0; ch < 2; ++ch)
                audio.copyFrom (ch, part * stretch, rendered, ch, 0, stretch);
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto band =
                SoundMeasures::highPassed (audio.getReadPointer (ch), audio.getNumSamples(), rate, 8000.0);
            auto window = [&] (int part, double from, double to)
            {
                return SoundMeasures::highBandPeakWindowDb (band, part * stretch + (int) (from * rate),
                                                            part * stretch + (int) (to * rate), rate);
            };
            const double steady = std::max ({ window (0, 0.4, 0.6), window (1, 0.4, 0.6), window (2, 0.4, 0.6) });
            const double excess = std::max (window (1, 0.0, 0.2), window (2, 0.0, 0.2)) - steady;
            if (ch == 0)
                std::printf ("  jump %-20s %+6.1f dB over the steady high band\n", definition->id, excess);
            for (int part : { 1, 2 })
                EXPECT_LE (window (part, 0.0, 0.2), steady + 6.0)
                    << definition->id << (part == 1 ? " up" : " down") << ", channel " << ch << ", steady " << steady
                    << " dB";
        }
    }
}

TEST (ParameterSmoothing, DelayTimeChangeCrossFadesToTheNewEcho)
{
    // An echo of a steady tone, its time moved back and forth: the echo changes without a burst.
    ProcessorHarness harness (rate, 128);
    harness.setParameter ("delay_enabled", 1.0f);
    harness.setParameter ("delay_mix", 1.0f);
    harness.setParameter ("delay_feedback", 0.0f);
    harness.setParameter ("delay_time", 0.25f);
    harness.setParameter ("osc1_waveform", 0.0f);
    harness.setParameter ("osc_mix", 0.0f);
    harness.noteOn (0, 57, 1.0f);
    harness.render ((int) (1.0 * rate));

    float worstStep = 0.0f;
    float steadyStep = 0.0f;
    for (float time : { 0.26f, 0.5f, 0.013f, 1.7f })
    {
        harness.setParameter ("delay_time", time);
        const auto audio = harness.render ((int) (0.2 * rate));
        worstStep = std::max (worstStep, SignalAnalysis::largestStep (audio.getReadPointer (0), audio.getNumSamples()));
        steadyStep = std::max (steadyStep, SignalAnalysis::largestStep (audio.getReadPointer (0) + 4410, 4410));
    }
    ASSERT_GT (steadyStep, 0.0f);
    EXPECT_LE (worstStep, steadyStep * 1.5f);
}
