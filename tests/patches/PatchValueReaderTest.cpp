/*
 * Table-driven checks of the patch value reader. `readValue` takes a parameter definition and a
 * JSON value, and either writes a raw value into a `ParameterAssignment` or fails with a message
 * that starts with the parameter id. `readObject` sorts a whole parameters object into read
 * values, unreadable ids and unknown ids, with one problem line for each failure. `parametersOf`
 * picks that object out of a patch. `readText` parses `id=value` command-line text by the same
 * rules, and `describeUnreadable` turns the unreadable ids into one notice sentence.
 */
#include "patches/PatchValueReader.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

TEST (PatchValueReader, EachKindTakesItsOwnFormsAndNothingElse)
{
    // Each case pairs a parameter id with a JSON value, so one loop covers every kind of parameter
    // and every accepted or rejected form.
    struct Case
    {
        const char* id;
        juce::var value;
        std::optional<float> expected; // none: cannot be read
    };
    // Worked rules from the table: for `osc1_waveform`, indexes 4 and -1 fall outside the list and
    // 1.5 is not a whole index. Text is trimmed and matched ignoring case, so " Square " reads as
    // 3. `filter_cutoff` clamps 1.0e9 to 20000 and -5 to 20, but NaN fails. Whole-number
    // parameters round, so 3.6 semitones becomes 4.
    const Case cases[] = {
        // choices: a name in any case, or an index inside the list
        { "osc1_waveform", "saw", 2.0f },
        { "osc1_waveform", "SAW", 2.0f },
        { "osc2_waveform", " Square ", 3.0f },
        { "osc1_waveform", 2, 2.0f },
        { "osc1_waveform", 0.0, 0.0f },
        { "osc1_waveform", "3", 3.0f },
        { "osc1_waveform", 4, std::nullopt },
        { "osc1_waveform", -1, std::nullopt },
        { "osc1_waveform", 1.5, std::nullopt },
        { "osc1_waveform", "sawtooth", std::nullopt },
        { "osc1_waveform", true, std::nullopt },
        { "osc1_waveform", juce::var(), std::nullopt },
        { "lfo_target", "Pulse_Width", 3.0f },
        { "lfo_target", "pitch", 2.0f },
        // switches: true/false, also as text in any case, or 0/1
        { "reverb_enabled", true, 1.0f },
        { "reverb_enabled", "FALSE", 0.0f },
        { "reverb_enabled", 1, 1.0f },
        { "reverb_enabled", 0, 0.0f },
        { "reverb_enabled", "yes", std::nullopt },
        { "reverb_enabled", 0.7, std::nullopt },
        { "reverb_enabled", 2, std::nullopt },
        // numbers: clamped and snapped into the range
        { "filter_cutoff", 1200.0, 1200.0f },
        { "filter_cutoff", "900", 900.0f },
        { "filter_cutoff", 1.0e9, 20000.0f },
        { "filter_cutoff", -5, 20.0f },
        { "filter_cutoff", std::numeric_limits<double>::infinity(), 20000.0f },
        { "filter_cutoff", std::numeric_limits<double>::quiet_NaN(), std::nullopt },
        { "filter_cutoff", "bright", std::nullopt },
        { "filter_cutoff", true, std::nullopt },
        { "osc1_pitch", 3.6, 4.0f },
        { "osc1_pitch", 100, 24.0f },
        { "keyboard_octave", 9, 7.0f },
        { "polyphony", 0, 1.0f },
    };
    for (const auto& c : cases)
    {
        // The framework's own formatting of a NaN or infinite number is undefined, so doubles are shown as doubles.
        auto shown = ::testing::Message() << c.id << " = ";
        if (c.value.isDouble())
            shown << (double) c.value;
        else
            shown << c.value.toString();
        SCOPED_TRACE (shown);
        ParameterAssignment assignment;
        // `findDefinition` is dereferenced without a check, so every id in the table must name a
        // known parameter.
        const auto read = PatchValueReader::readValue (*ParameterMetadata::findDefinition (c.id), c.value, assignment);
        // An ASSERT inside the loop ends the whole test at the first case whose success disagrees,
        // so a raw value is never compared after an unexpected failure; the streamed error message
        // shows why.
        ASSERT_EQ (read.wasOk(), c.expected.has_value()) << read.getErrorMessage();
        if (c.expected.has_value())
            EXPECT_FLOAT_EQ (assignment.rawValue, *c.expected);
        else
            EXPECT_TRUE (read.getErrorMessage().startsWith (juce::String (c.id) + ": ")) << read.getErrorMessage();
    }
}

TEST (PatchValueReader, AnObjectIsSortedIntoValuesUnreadableAndUnknown)
{
    // Two entries read, two known ids hold unusable values ("organ", "yes"), and two ids are not
    // synth parameters at all.
    const auto parameters = juce::JSON::parse (
        R"({"filter_cutoff": 500, "osc1_waveform": "organ", "cutoff": 3, "demo_sequence": "fx_stab",
            "reverb_enabled": "yes", "lfo_waveform": "Square"})");
    const auto reading = PatchValueReader::readObject (parameters);

    ASSERT_EQ (reading.values.size(), 2u);
    // Read values are checked by position, so their order is part of what is tested.
    EXPECT_STREQ (reading.values[0].definition->id, "filter_cutoff");
    EXPECT_STREQ (reading.values[1].definition->id, "lfo_waveform");
    EXPECT_EQ (reading.unreadable, juce::StringArray ({ "osc1_waveform", "reverb_enabled" }));
    EXPECT_EQ (reading.unknown, juce::StringArray ({ "cutoff", "demo_sequence" }));
    // There is one problem for each unreadable and each unknown id, and an unknown id is worded
    // differently depending on whether it names nothing or names something that is not a synth
    // parameter.
    EXPECT_EQ (reading.problems.size(), 4);
    EXPECT_TRUE (reading.problems.contains ("unknown parameter \"cutoff\""));
    EXPECT_TRUE (reading.problems.contains ("\"demo_sequence\" is not a synth parameter"));

    // A whole patch hands over its "parameters"; a plain object is its own parameters.
    const auto patch = juce::JSON::parse (R"({"version": 2, "parameters": {"filter_cutoff": 1}})");
    // `parametersOf` returns the nested "parameters" when there is one, the object itself
    // otherwise, and void for a non-object such as an array.
    EXPECT_EQ (PatchValueReader::parametersOf (patch), patch["parameters"]);
    EXPECT_EQ (PatchValueReader::parametersOf (parameters), parameters);
    EXPECT_TRUE (PatchValueReader::parametersOf (juce::JSON::parse ("[1, 2]")).isVoid());
}

TEST (PatchValueReader, CommandLineTextsAndTheNotice)
{
    // `message` is a prefix the error text must start with; it is empty for cases that must
    // succeed.
    struct Case
    {
        const char* text;
        std::optional<float> expected;
        const char* message;
    };
    // Spaces around id and value are trimmed. 1e999 overflows to infinity and clamps to 20000.
    // Trailing letters after a number make it unreadable. Text without '=' fails before any
    // parameter lookup.
    const Case cases[] = {
        { "osc1_waveform=SAW", 2.0f, "" },
        { "osc1_waveform=2", 2.0f, "" },
        { "chorus_enabled=TRUE", 1.0f, "" },
        { "chorus_enabled=0", 0.0f, "" },
        { " filter_cutoff = 1e999 ", 20000.0f, "" },
        { "filter_cutof=100", std::nullopt, "unknown parameter \"filter_cutof\"" },
        { "demo_sequence=fx_stab", std::nullopt, "\"demo_sequence\" is not a synth parameter" },
        { "osc1_waveform=sawtooth", std::nullopt, "osc1_waveform: \"sawtooth\" is not one of sine, triangle, saw" },
        { "reverb_enabled=maybe", std::nullopt, "reverb_enabled: expected true or false, got \"maybe\"" },
        { "filter_cutoff=1200abc", std::nullopt, "filter_cutoff: expected a number, got \"1200abc\"" },
        { "filter_cutoff=nan", std::nullopt, "filter_cutoff: expected a number" },
        { "filter_cutoff=", std::nullopt, "filter_cutoff: expected a number, got \"\"" },
        { "filter_cutoff", std::nullopt, "expected id=value, got \"filter_cutoff\"" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        ParameterAssignment assignment;
        const auto read = PatchValueReader::readText (c.text, assignment);
        ASSERT_EQ (read.wasOk(), c.expected.has_value()) << read.getErrorMessage();
        if (c.expected.has_value())
            EXPECT_FLOAT_EQ (assignment.rawValue, *c.expected);
        else
            EXPECT_TRUE (read.getErrorMessage().startsWith (c.message)) << read.getErrorMessage();
        // Checked on every case, passing or failing: no message may hold a line break, so each
        // stays on one line of command-line output.
        EXPECT_FALSE (read.getErrorMessage().containsAnyOf ("\r\n"));
    }

    // An empty list gives empty text; a count of one picks singular wording, and more ids are
    // listed comma-separated in the order given.
    EXPECT_EQ (PatchValueReader::describeUnreadable ({}), "");
    EXPECT_EQ (PatchValueReader::describeUnreadable ({ "lfo_rate" }),
               "1 value could not be read and was left as it was: lfo_rate");
    EXPECT_EQ (PatchValueReader::describeUnreadable ({ "osc1_waveform", "reverb_enabled" }),
               "2 values could not be read and were left as they were: osc1_waveform, reverb_enabled");
}
