// Whatever sound a patch, a reply or a turned knob asks for, the engine puts out finite numbers: a single NaN or
// infinity would silence the output (or worse, reach the speakers as a full-scale burst).

#include "engine/ParameterMetadata.h"
#include "patches/FactoryPresets.h"
#include "patches/PatchValueReader.h"
#include "render/OfflineRenderer.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
int nonFiniteSamples (const juce::AudioBuffer<float>& audio)
{
    int count = 0;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            count += std::isfinite (audio.getSample (channel, i)) ? 0 : 1;
    return count;
}

// A raw value anywhere in the parameter's range, its ends included now and then.
float randomRawValue (const ParameterSpec& spec, juce::Random& random)
{
    if (spec.kind == ParameterKind::toggle)
        return random.nextBool() ? 1.0f : 0.0f;
    if (spec.kind == ParameterKind::choice || spec.kind == ParameterKind::integer)
        return (float) juce::roundToInt (spec.start + random.nextFloat() * (spec.end - spec.start));
    const auto pick = random.nextInt (10);
    if (pick == 0)
        return spec.start;
    if (pick == 1)
        return spec.end;
    return spec.start + random.nextFloat() * (spec.end - spec.start);
}

juce::String describePatch (const ProcessorHarness& harness)
{
    juce::StringArray values;
    for (const auto* spec : ParameterMetadata::treeSpecs())
        values.add (juce::String (spec->id) + "=" + juce::String (harness.getParameter (spec->id)));
    return values.joinIntoString (" ");
}
} // namespace

TEST (Bounds, EveryFactoryPatchRendersFiniteAudio)
{
    for (const auto& preset : FactoryPresets::buildAll())
    {
        SCOPED_TRACE (preset.fileName);
        RenderRequest request;
        const auto reading = PatchValueReader::readObject (preset.patch["parameters"]);
        ASSERT_TRUE (reading.problems.isEmpty()) << reading.problems.joinIntoString ("; ");
        request.parameters = reading.values;
        request.notes = { 36, 60, 64, 67, 96 };
        request.holdSeconds = 0.6;
        request.tailSeconds = 0.4;
        EXPECT_EQ (nonFiniteSamples (OfflineRenderer::renderToBuffer (request)), 0);
    }
}

TEST (Bounds, ThousandRandomPatchesRenderFiniteAudio)
{
    juce::Random random (20261213);
    for (int patch = 0; patch < 1000; ++patch)
    {
        ProcessorHarness harness;
        for (const auto* spec : ParameterMetadata::treeSpecs())
            harness.setParameter (spec->id, randomRawValue (*spec, random));
        for (const int note : { 24, 60, 67, 108 })
            harness.noteOn (0, note, 0.2f + 0.8f * random.nextFloat());
        for (const int note : { 24, 60, 67, 108 })
            harness.noteOff (3072, note);

        const auto audio = harness.render (4608);
        ASSERT_EQ (nonFiniteSamples (audio), 0) << "patch " << patch << ": " << describePatch (harness);
    }
}

// Each parameter turned from its minimum to its maximum while a chord plays, every effect switched on so that
// its settings are heard.
TEST (Bounds, EveryParameterSweptFromMinimumToMaximumStaysFinite)
{
    constexpr int steps = 64;
    constexpr int samplesPerStep = 256;

    for (const auto* swept : ParameterMetadata::treeSpecs())
    {
        SCOPED_TRACE (swept->id);
        ProcessorHarness harness;
        for (const auto* spec : ParameterMetadata::treeSpecs())
            if (spec->kind == ParameterKind::toggle)
                harness.setParameter (spec->id, 1.0f);
        for (const int note : { 36, 60, 64, 67, 96 })
            harness.noteOn (0, note);

        auto* parameter = harness.processor.apvts.getParameter (swept->id);
        ASSERT_NE (parameter, nullptr);
        for (int step = 0; step <= steps; ++step)
        {
            parameter->setValueNotifyingHost ((float) step / (float) steps);
            const auto audio = harness.render (samplesPerStep);
            ASSERT_EQ (nonFiniteSamples (audio), 0)
                << "at " << parameter->getCurrentValueAsText() << " (step " << step << ")";
        }
        // And straight back down, the largest jump a knob or a reply can make.
        parameter->setValueNotifyingHost (0.0f);
        ASSERT_EQ (nonFiniteSamples (harness.render (4 * samplesPerStep)), 0) << "after the jump back";
    }
}
