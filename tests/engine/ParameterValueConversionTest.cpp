/*
 * Tests two conversions from JSON values. numberFrom yields an optional number: it accepts
 * numbers, numeric strings with spaces around them or a trailing unit, and returns nothing for
 * words, empty strings, booleans, void, arrays and NaN. clampedRawValue takes a parameter's range
 * from the catalogue and brings any accepted value inside it.
 */
#include "engine/ParameterValueConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ParameterValueConversion;

TEST (ParameterValueConversion, NumbersFromJsonValues)
{
    const struct
    {
        juce::var value;
        std::optional<double> expected;
    } cases[] = {
        { 0.35, 0.35 },
        { 12, 12.0 },
        { juce::var ((juce::int64) 5000000000), 5000000000.0 },
        { " -12 ", -12.0 },
        { "8000 Hz", 8000.0 },
        { ".5", 0.5 },
        { "bright", std::nullopt },
        { "", std::nullopt },
        { true, std::nullopt },
        { juce::var(), std::nullopt },
        { juce::Array<juce::var>{ 1 }, std::nullopt },
        { std::numeric_limits<double>::quiet_NaN(), std::nullopt },
    };
    for (auto& testCase : cases)
        EXPECT_EQ (numberFrom (testCase.value), testCase.expected) << testCase.value.toString();

    // A literal beyond double's range parses to infinity, and numberFrom passes it through rather
    // than rejecting it as it rejects NaN.
    EXPECT_TRUE (std::isinf (*numberFrom (juce::JSON::parse ("[3.2e675]")[0])));
}

TEST (ParameterValueConversion, RawValuesStayInsideTheCataloguesRanges)
{
    const auto inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* id;
        juce::var value;
        float expected;
    } cases[] = {
        { "filter_cutoff", 50000, 20000.0f }, { "filter_cutoff", -inf, 20.0f },  { "filter_cutoff", inf, 20000.0f },
        { "env_attack", -1, 0.001f },         { "osc1_pitch", 5.6, 6.0f },       { "polyphony", 0, 1.0f },
        { "filter_cutoff", "440", 440.0f },   { "delay_feedback", 0.99, 0.95f }, { "master_tuning", "1e999", 460.0f },
    };
    for (auto& testCase : cases)
    {
        auto* definition = ParameterMetadata::findDefinition (testCase.id);
        ASSERT_NE (definition, nullptr);
        // Clamping covers strings and infinities alike: "1e999" on master_tuning ends at the range
        // top of 460, and -inf on filter_cutoff at the bottom of 20. osc1_pitch turns 5.6 into 6.
        auto raw = clampedRawValue (rangeOf (*definition), testCase.value);
        ASSERT_TRUE (raw.has_value()) << testCase.id;
        EXPECT_NEAR (*raw, testCase.expected, 1.0e-4f) << testCase.id << " " << testCase.value.toString();
    }
    // A string holding no number gives an empty result rather than a clamped one.
    EXPECT_FALSE (clampedRawValue (rangeOf (*ParameterMetadata::findDefinition ("osc_mix")), "loud").has_value());
}
