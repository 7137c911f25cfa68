/*
 * Checks ValueFormatter against the parameter metadata from three sides: format turns a raw value
 * into panel text, parse reads typed text back into a raw value or nothing, and describeChange
 * turns a change record's before and after strings into one line. A sweep over every tree
 * parameter checks that format and parse agree at each parameter's start, default and end. Table
 * tests then pin exact strings for chosen values and typed inputs, including inputs parse must
 * reject. The helpers look parameters up by id and map each unit to the mark its text must carry.
 */
#include "engine/ValueFormatter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const ParameterDefinition& definition (const char* id)
{
    // Looks a parameter up by its string id; the id is streamed into the failure so a misspelt
    // table entry names itself.
    const auto* found = ParameterMetadata::findDefinition (id);
    EXPECT_NE (found, nullptr) << id;
    return *found;
}

// What a reader must find in a value's text to know what the number means.
juce::String unitMark (const ParameterDefinition& row)
{
    // Both percent kinds share "%"; "voice" matches both "1 voice" and "5 voices"; the octave
    // unit's mark is the note letter, as in "C3". A unit-less parameter falls through to an empty
    // mark.
    switch (ParameterMetadata::unitOf (row))
    {
        case ParameterUnit::percent:
        case ParameterUnit::signedPercent:
            return "%";
        case ParameterUnit::hertz:
            return "Hz";
        case ParameterUnit::seconds:
            return "s";
        case ParameterUnit::semitones:
            return "st";
        case ParameterUnit::cents:
            return "ct";
        case ParameterUnit::voices:
            return "voice";
        case ParameterUnit::octave:
            return "C";
        case ParameterUnit::none:
            break;
    }
    return {};
}

// Every parameter of the tree reads with its unit at both ends of its range and at its default, and the knob's
// typed-value path reads that text back to the same value, within what the text shows.
TEST (ValueFormatter, EveryParameterReadsWithItsUnitAndTypesBackAtItsEndsAndDefault)
{
    for (const auto* row : ParameterMetadata::treeDefinitions())
    {
        // Each parameter is tried at three points, its start, default and end, all widened to
        // double.
        for (const double value : { (double) row->start, (double) row->defaultValue, (double) row->end })
        {
            SCOPED_TRACE (juce::String (row->id) + " at " + juce::String (value));
            const auto text = ValueFormatter::format (*row, value);
            ASSERT_TRUE (text.isNotEmpty());
            // An underscore means a raw id such as "filter_cutoff" leaked into display text in
            // place of a label.
            EXPECT_FALSE (text.contains ("_")) << text << ": an identifier, not a label";

            // Toggles must read On or Off, and choices must equal the label of the choice name at
            // the rounded value's index. Every other kind must show its unit mark.
            if (row->kind == ParameterKind::toggle)
                EXPECT_TRUE (text == "On" || text == "Off") << text;
            else if (row->kind == ParameterKind::choice)
                EXPECT_EQ (text, ValueFormatter::choiceLabel (row->choiceNames()[juce::roundToInt (value)]));
            else
                EXPECT_TRUE (text.contains (unitMark (*row))) << text;

            const auto typedBack = ValueFormatter::parse (*row, text);
            ASSERT_TRUE (typedBack.has_value()) << text;
            // Text keeps about three significant digits, so the round trip may be off by 0.6 % of
            // the value or one step, whichever is larger: "20.0 kHz" must read back within 120 Hz
            // of 20000.
            const auto shownPrecision = std::max ((double) row->interval, 0.006 * std::abs (value));
            EXPECT_NEAR (*typedBack, value, shownPrecision) << text;
        }
    }
}

// One expected rendering: a parameter id, a raw value, and the exact text format must produce.
struct Shown
{
    const char* id;
    double value;
    const char* text;
};

TEST (ValueFormatter, ValuesReadAsOnThePanel)
{
    // Some rows pin rounding at a unit boundary: 999.9 Hz reads "1.00 kHz" and 0.9999 s reads "1
    // s", so the unit follows the rounded figure. Signed percent gets "+" above zero but zero
    // stays "0 %", and one voice is singular.
    const Shown table[] = {
        { "filter_cutoff", 8000.0, "8.00 kHz" },  { "filter_cutoff", 1310.0, "1.31 kHz" },
        { "filter_cutoff", 20000.0, "20.0 kHz" }, { "filter_cutoff", 440.0, "440 Hz" },
        { "filter_cutoff", 999.9, "1.00 kHz" },   { "master_tuning", 440.0, "440 Hz" },
        { "master_tuning", 440.5, "440.5 Hz" },   { "lfo_rate", 5.5, "5.50 Hz" },
        { "env_attack", 0.3, "300 ms" },          { "env_attack", 0.001, "1 ms" },
        { "env_attack", 0.9999, "1 s" },          { "env_attack", 1.8, "1.8 s" },
        { "env_release", 10.0, "10 s" },          { "osc_mix", 0.5, "50 %" },
        { "filter_env_amount", -0.5, "-50 %" },   { "filter_env_amount", 0.25, "+25 %" },
        { "filter_env_amount", 0.0, "0 %" },      { "osc2_pitch", 7.0, "+7 st" },
        { "osc1_pitch", -12.0, "-12 st" },        { "osc1_detune", -5.5, "-5.5 ct" },
        { "unison_detune", 0.0, "0 ct" },         { "polyphony", 1.0, "1 voice" },
        { "unison_voices", 5.0, "5 voices" },     { "keyboard_octave", 3.0, "C3" },
        { "lfo_target", 0.0, "Filter Cutoff" },   { "osc1_waveform", 2.0, "Saw" },
        { "reverb_enabled", 1.0, "On" },          { "dist_enabled", 0.0, "Off" },
    };
    for (const auto& row : table)
        EXPECT_EQ (ValueFormatter::format (definition (row.id), row.value), row.text) << row.id << " " << row.value;
}

// An empty value means parse must return nothing for that text.
struct Typed
{
    const char* id;
    const char* text;
    std::optional<double> value;
};

TEST (ValueFormatter, TypedTextReadsInTheUnitItNamesAndNothingElse)
{
    // Bare numbers are read in the unit the panel shows: "900" as Hz, "1.5" as seconds, "25" as
    // percent, giving 0.25. Suffixes match in any case around spaces, "k" alone scales by 1000,
    // and choices and switches accept names or an index.
    const Typed table[] = {
        { "filter_cutoff", "8 kHz", 8000.0 },
        { "filter_cutoff", "1.2k", 1200.0 },
        { "filter_cutoff", " 440 hz ", 440.0 },
        { "filter_cutoff", "900", 900.0 },
        { "env_attack", "300 ms", 0.3 },
        { "env_attack", "1.5", 1.5 },
        { "env_attack", "2 s", 2.0 },
        { "osc_mix", "50 %", 0.5 },
        { "osc_mix", "25", 0.25 },
        { "filter_env_amount", "-40%", -0.4 },
        { "osc2_pitch", "+7 st", 7.0 },
        { "keyboard_octave", "C2", 2.0 },
        { "keyboard_octave", "5", 5.0 },
        { "osc1_waveform", "square", 3.0 },
        { "lfo_target", "Pulse Width", 3.0 },
        { "filter_type", "1", 1.0 },
        { "reverb_enabled", "on", 1.0 },
        { "reverb_enabled", "false", 0.0 },
        // Text that names no value of the parameter changes nothing.
        { "filter_cutoff", "bright", std::nullopt },
        { "filter_cutoff", "5 parsecs", std::nullopt },
        { "env_attack", "10 kHz", std::nullopt },
        { "osc_mix", "1-2", std::nullopt },
        { "osc_mix", "", std::nullopt },
        { "osc1_waveform", "wobble", std::nullopt },
        { "filter_type", "7", std::nullopt },
        { "reverb_enabled", "maybe", std::nullopt },
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE (juce::String (row.id) + " <- \"" + row.text + "\"");
        const auto parsed = ValueFormatter::parse (definition (row.id), row.text);
        // Presence is asserted first, so the value below is only read when both sides hold one.
        ASSERT_EQ (parsed.has_value(), row.value.has_value());
        if (row.value.has_value())
        {
            // Typed text converts exactly, so the tolerance is only floating-point noise.
            EXPECT_NEAR (*parsed, *row.value, 1.0e-9);
        }
    }
}

// A change as the chat's change list carries it: the id and the before and after values as raw
// strings.
struct Change
{
    const char* id;
    const char* before;
    const char* after;
    const char* text;
};

// The chat's change list reads values as change records carry them: raw numbers, choice names, switch words.
TEST (ValueFormatter, ChangesReadWithNamesAndUnits)
{
    // Switches collapse to the name plus "on" or "off" with no before value. Choice names such as
    // "saw" become labels, and an empty before reads "None". Unreadable values and unknown ids
    // pass through verbatim.
    const Change table[] = {
        { "env_attack", "0.01", "1.80", "Amp Attack 10 ms \xe2\x86\x92 1.8 s" },
        { "filter_cutoff", "8000.00", "400.00", "Filter Cutoff 8.00 kHz \xe2\x86\x92 400 Hz" },
        { "reverb_enabled", "false", "true", "Reverb on" },
        { "dist_enabled", "true", "false", "Distortion off" },
        { "osc1_waveform", "saw", "square", "Osc 1 Waveform Saw \xe2\x86\x92 Square" },
        { "osc1_pitch", "0.00", "-12.00", "Osc 1 Pitch 0 st \xe2\x86\x92 -12 st" },
        { "demo_sequence", "", "bass_acid_walk", "Demo Pattern None \xe2\x86\x92 Acid Walk" },
        // Whatever cannot be read is shown as recorded rather than dropped or guessed.
        { "filter_resonance", "0.00", "loud", "Resonance 0 % \xe2\x86\x92 loud" },
        { "mystery_knob", "1", "2", "mystery_knob 1 \xe2\x86\x92 2" },
    };
    for (const auto& row : table)
        EXPECT_EQ (ValueFormatter::describeChange (row.id, row.before, row.after),
                   juce::String (juce::CharPointer_UTF8 (row.text)))
            << row.id;
}
} // namespace
