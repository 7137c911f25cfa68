/*
 * Pins down how PatchFormat turns the synth's parameters into patch-file values and back: the
 * order of the ids, the two-way mapping between choice indexes and texts with their fallbacks, how
 * numbers from a file are clamped or refused, and how saved numbers are rounded and typed. Each
 * test builds a TembraAudioProcessor where it needs real parameters and checks the results against
 * literal expectations.
 */
#include "patches/PatchFormat.h"
#include "engine/TembraAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST (PatchFormat, ParametersAreWrittenInTheFileOrder)
{
    // This list fixes the file order, and both the id list and the keys written by parametersToVar
    // must follow it exactly.
    const juce::StringArray expected{
        "osc1_waveform",     "osc1_pitch",         "osc1_detune",        "osc1_level",
        "osc2_waveform",     "osc2_pitch",         "osc2_detune",        "osc2_level",
        "osc_mix",           "noise_level",        "pulse_width",        "filter_type",
        "filter_cutoff",     "filter_resonance",   "filter_drive",       "filter_env_attack",
        "filter_env_decay",  "filter_env_sustain", "filter_env_release", "filter_env_amount",
        "filter_env_target", "env_attack",         "env_decay",          "env_sustain",
        "env_release",       "lfo_rate",           "lfo_depth",          "lfo_waveform",
        "lfo_target",        "velocity_to_amp",    "velocity_to_filter", "unison_voices",
        "unison_detune",     "unison_spread",      "dist_enabled",       "dist_amount",
        "chorus_enabled",    "chorus_rate",        "chorus_depth",       "chorus_mix",
        "delay_enabled",     "delay_time",         "delay_feedback",     "delay_mix",
        "reverb_enabled",    "reverb_size",        "reverb_damping",     "reverb_mix",
        "master_volume",     "master_tuning",      "polyphony",          "portamento",
        "keyboard_octave"
    };
    EXPECT_EQ (PatchFormat::allParameterIds(), expected);

    TembraAudioProcessor processor;
    const auto written = PatchFormat::parametersToVar (processor.apvts);
    juce::StringArray keys;
    // Reading the property names back in their stored order shows the order in which the writer
    // added them.
    for (const auto& property : written.getDynamicObject()->getProperties())
        keys.add (property.name.toString());
    EXPECT_EQ (keys, expected);

    // Only these six ids are written as text and only these four as booleans.
    EXPECT_EQ (PatchFormat::choiceParamIds(),
               juce::StringArray ({ "osc1_waveform", "osc2_waveform", "filter_type", "filter_env_target",
                                    "lfo_waveform", "lfo_target" }));
    EXPECT_EQ (PatchFormat::boolParamIds(),
               juce::StringArray ({ "dist_enabled", "chorus_enabled", "delay_enabled", "reverb_enabled" }));
}

TEST (PatchFormat, ChoiceTextsConvertBothWaysWithFallbacks)
{
    struct Case
    {
        const char* id;
        int index;
        const char* text;
    };
    // Out-of-range indexes fall back to a text per parameter, for example 9 gives "saw" for
    // osc2_waveform, -1 gives "sine" and 7 gives "lowpass". A non-choice id like filter_cutoff
    // gives an empty text.
    const Case toText[] = { { "osc1_waveform", 3, "square" },     { "osc2_waveform", 9, "saw" },
                            { "lfo_waveform", -1, "sine" },       { "filter_type", 7, "lowpass" },
                            { "lfo_target", 3, "pulse_width" },   { "lfo_target", 4, "filter_cutoff" },
                            { "filter_env_target", 5, "cutoff" }, { "filter_cutoff", 0, "" } };
    for (const auto& c : toText)
        EXPECT_EQ (PatchFormat::choiceParamToString (c.id, c.index), c.text) << c.id << " " << c.index;

    // The reverse mapping gives 0 for an unknown text, for a text in the wrong case and for a
    // non-choice id.
    const Case toIndex[] = { { "lfo_target", 3, "pulse_width" },
                             { "filter_type", 2, "bandpass" },
                             { "osc1_waveform", 0, "Square" }, // exact comparison: case counts
                             { "osc1_waveform", 0, "organ" },
                             { "filter_cutoff", 0, "saw" } };
    for (const auto& c : toIndex)
        EXPECT_EQ (PatchFormat::stringToChoiceParam (c.id, c.text), c.index) << c.id << " " << c.text;
}

TEST (PatchFormat, ValuesFromFilesLandInsideTheRangeOrChangeNothing)
{
    TembraAudioProcessor processor;
    struct Case
    {
        const char* id;
        juce::var value;
        // An empty value means the file entry must leave the parameter alone.
        std::optional<float> expectedReal; // none: the entry changes nothing
    };
    // Numbers outside the range clamp to its ends (1e9 gives 20000 and -50 gives 20 for the
    // cutoff, and the infinities do the same), while NaN, non-numeric text and void give nothing.
    // Numeric text is parsed, -7.6 snaps to -8 on osc1_pitch, and choice texts and booleans become
    // their index or 0/1.
    const Case cases[] = {
        { "filter_cutoff", 1200.0, 1200.0f },
        { "filter_cutoff", 1.0e9, 20000.0f },
        { "filter_cutoff", -50.0, 20.0f },
        { "filter_cutoff", std::numeric_limits<double>::infinity(), 20000.0f },
        { "filter_cutoff", -std::numeric_limits<double>::infinity(), 20.0f },
        { "filter_cutoff", std::numeric_limits<double>::quiet_NaN(), std::nullopt },
        { "filter_cutoff", "bright", std::nullopt },
        { "filter_cutoff", juce::var(), std::nullopt },
        { "filter_cutoff", "900", 900.0f },
        { "env_attack", -1.0, 0.001f },
        { "osc1_pitch", 30, 24.0f },
        { "osc1_pitch", -7.6, -8.0f },
        { "polyphony", 0, 1.0f },
        { "lfo_target", "pulse_width", 3.0f },
        { "lfo_target", "wobble", std::nullopt },
        { "reverb_enabled", true, 1.0f },
        { "reverb_enabled", false, 0.0f },
    };

    for (const auto& c : cases)
    {
        auto& parameter = *processor.apvts.getParameter (c.id);
        const auto normalised = PatchFormat::normalisedValueFromFile (c.id, parameter, c.value);
        ASSERT_EQ (normalised.has_value(), c.expectedReal.has_value()) << c.id << " " << c.value.toString();
        if (!normalised.has_value())
            continue;
        // Any value that is returned must be a finite normalised value within 0 to 1.
        EXPECT_TRUE (std::isfinite (*normalised));
        EXPECT_GE (*normalised, 0.0f);
        EXPECT_LE (*normalised, 1.0f);
        // The expected real values are compared with a 0.01 tolerance after converting back from
        // the normalised value.
        EXPECT_NEAR (parameter.convertFrom0to1 (*normalised), *c.expectedReal, 0.01f)
            << c.id << " " << c.value.toString();
    }
}

TEST (PatchFormat, SavedNumbersCarryNoFloatNoise)
{
    struct Case
    {
        const char* id;
        float value;
        const char* written;
    };
    // Each input sits a float error away from a step and must be written as the rounded decimal,
    // for example 0.49999997 gives "0.5". "-5.0" and "440.0" stay decimals because these
    // parameters are not whole-number ones.
    const Case cases[] = {
        { "pulse_width", 0.49999997f, "0.5" },   { "env_attack", 1.8000002f, "1.8" },
        { "env_attack", 0.0010001f, "0.001" },   { "filter_cutoff", 4156.1001f, "4156.1" },
        { "osc1_detune", -4.9999995f, "-5.0" },  { "master_tuning", 439.99997f, "440.0" },
        { "filter_env_amount", -0.2f, "-0.2" },  { "delay_feedback", 0.95f, "0.95" },
        { "filter_env_decay", 0.062f, "0.062" },
    };
    TembraAudioProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (
            juce::JSON::toString (PatchFormat::roundedForFile (*ParameterMetadata::findDefinition (c.id), c.value)),
            c.written);

        // Through the whole writer, from a value the knob holds.
        auto& parameter = *processor.apvts.getParameter (c.id);
        // Going through the normalised value and the whole writer adds its own conversion error,
        // which the rounding must also absorb.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (c.value));
        EXPECT_EQ (juce::JSON::toString (PatchFormat::parametersToVar (processor.apvts)[c.id]), c.written);
    }

    // A parameter without a step keeps 6 significant digits.
    ParameterDefinition stepless = *ParameterMetadata::findDefinition ("filter_cutoff");
    // An interval of 0 means no step, so 6 significant digits are kept: 1234.5678 gives "1234.57"
    // and 0.000123456789 gives "0.000123457".
    stepless.interval = 0.0f;
    EXPECT_EQ (juce::JSON::toString (PatchFormat::roundedForFile (stepless, 1234.5678f)), "1234.57");
    EXPECT_EQ (juce::JSON::toString (PatchFormat::roundedForFile (stepless, 0.000123456789f)), "0.000123457");
}

TEST (PatchFormat, FloatsAreWrittenAsTheirShortestDecimal)
{
    EXPECT_EQ (juce::JSON::toString (PatchFormat::tidyNumber (0.3f)), "0.3");
    EXPECT_EQ (juce::JSON::toString (PatchFormat::tidyNumber (4156.1f)), "4156.1");
    EXPECT_EQ (juce::JSON::toString (PatchFormat::tidyNumber (0.062f)), "0.062");
    // Reading the tidied 1/3 back as a float must give the same float, so the shortest decimal
    // never loses the value.
    EXPECT_EQ ((float) (double) PatchFormat::tidyNumber (1.0f / 3.0f), 1.0f / 3.0f);

    TembraAudioProcessor processor;
    const auto written = PatchFormat::parametersToVar (processor.apvts);
    // Whole-number parameters are written as integers, choices as their text and switches as
    // booleans.
    EXPECT_TRUE (written["osc1_pitch"].isInt()) << "whole-number parameters are written as integers";
    EXPECT_EQ (written["lfo_target"].toString(), "filter_cutoff");
    EXPECT_TRUE (written["dist_enabled"].isBool());
}
} // namespace
