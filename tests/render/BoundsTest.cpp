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
float randomRawValue (const ParameterDefinition& definition, juce::Random& random)
{
    if (definition.kind == ParameterKind::toggle)
        return random.nextBool() ? 1.0f : 0.0f;
    if (definition.kind == ParameterKind::choice || definition.kind == ParameterKind::integer)
        return (float) juce::roundToInt (definition.start + random.nextFloat() * (definition.end - definition.start));
    const auto pick = random.nextInt (10);
    if (pick == 0)
        return definition.start;
    if (pick == 1)
        return definition.end;
    return definition.start + random.nextFloat() * (definition.end - definition.start);
}

juce::String describePatch (const ProcessorHarness& harness)
{
    juce::StringArray values;
    for (const auto* definition : ParameterMetadata::treeDefinitions())
        values.add (juce::String (definition->id) + "=" + juce::String (harness.getParameter (definition->id)));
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
        for (const auto* definition : ParameterMetadata::treeDefinitions())
            harness.setParameter (definition->id, randomRawValue (*definition, random));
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

    for (const auto* swept : ParameterMetadata::treeDefinitions())
    {
        SCOPED_TRACE (swept->id);
        ProcessorHarness harness;
        for (const auto* definition : ParameterMetadata::treeDefinitions())
            if (definition->kind == ParameterKind::toggle)
                harness.setParameter (definition->id, 1.0f);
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
