// "Fix it" on factory patches: the asked measure moves the asked way past the table's threshold and the rest of
// the sound holds; a request it cannot serve says so instead of changing anything.

#include "match/SoundSteering.h"
#include "match/SearchSpace.h"

#include "patches/FactoryPresets.h"
#include "patches/PatchValueReader.h"

#include <gtest/gtest.h>

namespace
{
std::vector<ParameterAssignment> factorySound (const juce::String& fileName)
{
    for (const auto& file : FactoryPresets::buildAll())
        if (file.fileName == fileName)
            return PatchValueReader::readObject (file.patch["parameters"]).values;
    ADD_FAILURE() << "no factory patch " << fileName;
    return {};
}

SoundSteering::Request requestFor (const juce::String& fileName, const char* words,
                                   std::initializer_list<ParameterKey> changed)
{
    SoundSteering::Request request;
    request.sound = factorySound (fileName);
    for (auto key : changed)
        request.changed.push_back (&ParameterMetadata::definitionOf (key));
    request.direction = *SoundDirections::find (words);
    request.workers = 2;
    request.timeLimitSeconds = 0.0; // a loaded test machine must not change the answer
    return request;
}
} // namespace

TEST (SoundSteering, MovesTheAskedMeasureTheAskedWayAndHoldsTheRest)
{
    // What a reply that missed might have changed for each request.
    using K = ParameterKey;
    const struct
    {
        const char* patch;
        const char* words;
        std::initializer_list<ParameterKey> changed;
    } cases[] = {
        { "init.json", "brighter", { K::filterCutoff, K::filterResonance, K::oscMix } },
        { "warm_analog_pad.json", "darker", { K::filterCutoff, K::filterEnvAmount, K::osc2Level } },
        { "init.json", "longer release", { K::envRelease, K::filterEnvRelease } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.patch) + " " + c.words);
        const auto request = requestFor (c.patch, c.words, c.changed);
        ParameterSearch::Cancel cancel;
        const auto result = SoundSteering::steer (request, cancel);
        ASSERT_TRUE (result.found) << result.message;
        EXPECT_EQ (SoundDirections::movement (request.direction.measure, result.before, result.after),
                   request.direction.expectedSign);
        for (auto measure : SoundDirections::allMeasures())
        {
            if (measure != request.direction.measure)
            {
                EXPECT_LE (SoundDirections::relativeChange (measure, result.before, result.after),
                           SoundSteering::heldWithin)
                    << SoundDirections::nameOf (measure);
            }
        }
        // Only the parameters it was given, each inside its range.
        EXPECT_EQ (result.values.size(), request.changed.size());
        for (const auto& value : result.values)
            EXPECT_EQ (value.definition->clampToRange (value.rawValue), value.rawValue) << value.definition->id;
    }
}

TEST (SoundSteering, WithNothingItMayChangeItSaysItCouldNot)
{
    const auto request = requestFor ("init.json", "brighter", {});
    ParameterSearch::Cancel cancel;
    const auto result = SoundSteering::steer (request, cancel);
    EXPECT_FALSE (result.found);
    EXPECT_TRUE (result.values.empty());
    EXPECT_TRUE (result.message.startsWith ("Could not make it brighter")) << result.message;
}
