/*
 * Checks that ParameterAssignments::apply writes a list of raw parameter values into the
 * processor's tree in list order, so a later entry for the same id overrides an earlier one.
 */
#include "engine/ParameterAssignments.h"
#include "engine/TembraAudioProcessor.h"

#include <gtest/gtest.h>

TEST (ParameterAssignments, AppliedValuesReachTheTreeInOrder)
{
    // Each assignment pairs the definition found by id with a raw value in that parameter's own
    // range.
    const auto value = [] (const char* id, float raw) {
        return ParameterAssignment{ ParameterMetadata::findDefinition (id), raw };
    };
    // filter_cutoff appears twice. The expected 700 shows that the later entry wins.
    const std::vector<ParameterAssignment> assignments{ value ("filter_cutoff", 500.0f), value ("osc1_waveform", 1.0f),
                                                        value ("filter_cutoff", 700.0f), value ("chorus_enabled", 1.0f),
                                                        value ("keyboard_octave", 7.0f) };

    TembraAudioProcessor processor;
    ParameterAssignments::apply (processor.apvts, assignments);
    // The cutoff gets a small tolerance. The choice, toggle and octave values are checked exactly.
    EXPECT_NEAR (processor.apvts.getRawParameterValue ("filter_cutoff")->load(), 700.0f, 0.1f);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("osc1_waveform")->load(), 1.0f);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("chorus_enabled")->load(), 1.0f);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("keyboard_octave")->load(), 7.0f);
}
