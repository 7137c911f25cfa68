#include "engine/ParameterAssignments.h"
#include "engine/TembraAudioProcessor.h"

#include <gtest/gtest.h>

#include <limits>

TEST (ParameterAssignments, ValuesAreReadClampedAndSnappedAsPatchFilesWriteThem)
{
    struct Case
    {
        const char* id;
        juce::var value;
        float expected;
    };
    const Case cases[] = {
        { "filter_cutoff", 1200.0, 1200.0f },
        { "filter_cutoff", 99999.0, 20000.0f },
        { "filter_cutoff", -5, 20.0f },
        { "filter_cutoff", std::numeric_limits<double>::infinity(), 20000.0f },
        { "osc1_pitch", 3.6, 4.0f },
        { "osc1_pitch", 100, 24.0f },
        { "polyphony", 0, 1.0f },
        { "osc1_waveform", "saw", 2.0f },
        { "osc2_waveform", " Square ", 3.0f },
        { "lfo_target", "pitch", 2.0f },
        { "reverb_enabled", true, 1.0f },
        { "reverb_enabled", false, 0.0f },
        { "dist_enabled", 1, 1.0f },
        { "delay_enabled", "false", 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.id << " = " << c.value.toString());
        ParameterAssignment assignment;
        const auto read = ParameterAssignments::fromValue (c.id, c.value, assignment);
        ASSERT_TRUE (read.wasOk()) << read.getErrorMessage();
        EXPECT_STREQ (assignment.spec->id, c.id);
        EXPECT_FLOAT_EQ (assignment.rawValue, c.expected);
    }
}

TEST (ParameterAssignments, MistakesAreOneLineErrorsNamingTheParameter)
{
    struct Case
    {
        const char* text; // as typed after --param
        const char* message;
    };
    const Case cases[] = {
        { "filter_cutof=100", "unknown parameter \"filter_cutof\"" },
        { "demo_sequence=fx_stab", "\"demo_sequence\" is not a synth parameter" },
        { "osc1_waveform=sawtooth", "osc1_waveform: \"sawtooth\" is not one of sine, triangle, saw, square" },
        { "osc1_waveform=2", "osc1_waveform: \"2\" is not one of sine, triangle, saw, square" },
        { "reverb_enabled=maybe", "reverb_enabled: expected true or false, got \"maybe\"" },
        { "filter_cutoff=1200abc", "filter_cutoff: expected a number, got \"1200abc\"" },
        { "filter_cutoff=nan", "filter_cutoff: expected a number" },
        { "filter_cutoff=", "filter_cutoff: expected a number, got \"\"" },
        { "filter_cutoff", "expected id=value, got \"filter_cutoff\"" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        ParameterAssignment assignment;
        const auto read = ParameterAssignments::fromText (c.text, assignment);
        ASSERT_TRUE (read.failed());
        EXPECT_TRUE (read.getErrorMessage().startsWith (c.message)) << read.getErrorMessage();
        EXPECT_FALSE (read.getErrorMessage().containsAnyOf ("\r\n"));
    }

    ParameterAssignment assignment;
    EXPECT_TRUE (ParameterAssignments::fromText (" filter_cutoff = 1e999 ", assignment).wasOk());
    EXPECT_FLOAT_EQ (assignment.rawValue, 20000.0f);
    EXPECT_TRUE (ParameterAssignments::fromText ("chorus_enabled=TRUE", assignment).wasOk());
    EXPECT_FLOAT_EQ (assignment.rawValue, 1.0f);
}

TEST (ParameterAssignments, AppliedValuesReachTheTreeInOrder)
{
    std::vector<ParameterAssignment> assignments;
    const auto read = ParameterAssignments::fromObject (
        juce::JSON::parse (R"({"filter_cutoff": 500, "osc1_waveform": "triangle", "filter_cutoff": 700,
                               "chorus_enabled": true, "keyboard_octave": 9})"),
        assignments);
    ASSERT_TRUE (read.wasOk()) << read.getErrorMessage();

    TembraAudioProcessor processor;
    ParameterAssignments::apply (processor.apvts, assignments);
    EXPECT_NEAR (processor.apvts.getRawParameterValue ("filter_cutoff")->load(), 700.0f, 0.1f);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("osc1_waveform")->load(), 1.0f);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("chorus_enabled")->load(), 1.0f);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("keyboard_octave")->load(), 7.0f);

    EXPECT_TRUE (ParameterAssignments::fromObject (juce::JSON::parse ("[1, 2]"), assignments).failed());
}
