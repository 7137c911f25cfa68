/*
 * Checks the demo-sequence JSON reader, which returns the patterns it could read together with a
 * list of problem strings. The shipped resource must read with no problem and yield as many
 * patterns as the library holds. A good two-bar pattern must read field by field, and single-fault
 * copies of it must each be left out with a problem naming pattern 1 and the field or note.
 * File-level faults (broken JSON, the wrong top-level shape, a non-object entry, a repeated id)
 * must each give exactly one problem.
 */
#include "engine/DemoSequenceJson.h"

#include "core/EmbeddedResources.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The expected "must be one of bass, pad" message lists these classes in this order.
const juce::StringArray soundClasses{ "bass", "pad" };

// One good two-bar pattern; each case below breaks one thing in it.
const char* goodPattern = R"({
    "id": "bass_test", "display_name": "Test Bass", "sound_class": "bass", "bpm": 120, "bars": 2,
    "notes": [ { "note": 48, "velocity": 0.9, "start_beat": 0, "length_beats": 1.5 },
               { "note": 55, "velocity": 0.7, "start_beat": 4, "length_beats": 4 } ] })";

// A `juce::var` holding an object shares it, so setting a property on the returned note changes
// the pattern itself.
juce::var note (const juce::var& pattern, int index)
{
    return pattern["notes"][index];
}

juce::String libraryOf (const juce::var& pattern)
{
    // Wraps one pattern in the library's top-level `patterns` list, written on one line.
    return "{ \"patterns\": [ " + juce::JSON::toString (pattern, true) + " ] }";
}
} // namespace

TEST (DemoSequenceJson, ShippedPatternsReadWithoutAFault)
{
    const auto parsed = DemoSequenceJson::parse (EmbeddedResources::getText ("demo-sequences.json"),
                                                 DemoSequenceLibrary::getSoundClasses());
    EXPECT_EQ (parsed.problems.joinIntoString ("\n"), "");
    EXPECT_FALSE (parsed.sequences.empty());
    // Equal counts mean every shipped pattern was read, not just some.
    EXPECT_EQ (parsed.sequences.size(), DemoSequenceLibrary::getAllSequences().size());
}

TEST (DemoSequenceJson, GoodPatternReadsExactly)
{
    const auto parsed = DemoSequenceJson::parse (libraryOf (juce::JSON::parse (goodPattern)), soundClasses);
    ASSERT_TRUE (parsed.problems.isEmpty()) << parsed.problems.joinIntoString ("\n");
    ASSERT_EQ (parsed.sequences.size(), 1u);
    const auto& pattern = parsed.sequences.front();
    EXPECT_EQ (pattern.id, "bass_test");
    EXPECT_EQ (pattern.displayName, "Test Bass");
    EXPECT_EQ (pattern.soundClass, "bass");
    EXPECT_EQ (pattern.bpm, 120.0);
    EXPECT_EQ (pattern.bars, 2);
    ASSERT_EQ (pattern.notes.size(), 2u);
    EXPECT_EQ (pattern.notes[1].note, 55);
    EXPECT_EQ (pattern.notes[1].velocity, 0.7f);
    EXPECT_EQ (pattern.notes[1].startBeat, 4.0);
    EXPECT_EQ (pattern.notes[1].lengthBeats, 4.0);
}

TEST (DemoSequenceJson, EachFaultIsNamedAndItsPatternLeftOut)
{
    struct Case
    {
        const char* fault;
        std::function<void (juce::var&)> breakIt;
        const char* problem;
    };
    // Problems number patterns and notes from 1. With 2 bars the loop is 8 beats: note 2 at beat 4
    // lasting 4 ends exactly at 8 and is accepted, while 4.5 or a start at 8 is rejected. Moving
    // note 1 to beat 5 puts it after note 2, so the fault is reported at note 2.
    const Case cases[] = {
        { "no id", [] (juce::var& p) { p.getDynamicObject()->removeProperty ("id"); }, "\"id\"" },
        { "unknown class", [] (juce::var& p) { p.getDynamicObject()->setProperty ("sound_class", "drums"); },
          "must be one of bass, pad" },
        { "no tempo", [] (juce::var& p) { p.getDynamicObject()->setProperty ("bpm", 0); }, "\"bpm\"" },
        { "half a bar", [] (juce::var& p) { p.getDynamicObject()->setProperty ("bars", 1.5); }, "\"bars\"" },
        { "no notes", [] (juce::var& p) { p.getDynamicObject()->setProperty ("notes", juce::Array<juce::var>()); },
          "\"notes\"" },
        { "note above MIDI", [] (juce::var& p) { note (p, 0).getDynamicObject()->setProperty ("note", 128); },
          "note 1: \"note\"" },
        { "silent note", [] (juce::var& p) { note (p, 1).getDynamicObject()->setProperty ("velocity", 0); },
          "note 2: \"velocity\"" },
        { "velocity above 1", [] (juce::var& p) { note (p, 0).getDynamicObject()->setProperty ("velocity", 1.5); },
          "note 1: \"velocity\"" },
        { "velocity as text", [] (juce::var& p) { note (p, 0).getDynamicObject()->setProperty ("velocity", "0.5"); },
          "note 1: \"velocity\"" },
        { "starts after the loop", [] (juce::var& p) { note (p, 1).getDynamicObject()->setProperty ("start_beat", 8); },
          "note 2: \"start_beat\"" },
        { "no length", [] (juce::var& p) { note (p, 0).getDynamicObject()->setProperty ("length_beats", 0); },
          "note 1: \"length_beats\"" },
        { "rings past the loop",
          [] (juce::var& p) { note (p, 1).getDynamicObject()->setProperty ("length_beats", 4.5); },
          "note 2: ends after the loop" },
        { "out of order", [] (juce::var& p) { note (p, 0).getDynamicObject()->setProperty ("start_beat", 5); },
          "note 2: starts before" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fault);
        auto pattern = juce::JSON::parse (goodPattern);
        c.breakIt (pattern);
        const auto parsed = DemoSequenceJson::parse (libraryOf (pattern), soundClasses);
        EXPECT_TRUE (parsed.sequences.empty());
        ASSERT_FALSE (parsed.problems.isEmpty());
        EXPECT_TRUE (parsed.problems.joinIntoString ("\n").contains (c.problem))
            << parsed.problems.joinIntoString ("\n");
        // Every problem for a single broken pattern is expected to start with that pattern's
        // number.
        EXPECT_TRUE (parsed.problems[0].startsWith ("pattern 1")) << parsed.problems[0];
    }
}

TEST (DemoSequenceJson, BrokenFileOrRepeatedIdIsNamed)
{
    struct Case
    {
        juce::String text;
        size_t readable;
        const char* problem;
    };
    const auto good = libraryOf (juce::JSON::parse (goodPattern));
    // Replaces the closing `] }` to append a second copy of the good pattern, giving two patterns
    // with the same id.
    const auto twice =
        good.replace ("] }", ", " + juce::JSON::toString (juce::JSON::parse (goodPattern), true) + " ] }");
    const Case cases[] = {
        { "{ \"patterns\": [", 0, "not valid JSON" },
        { "[]", 0, "expected an object with a \"patterns\" list" },
        { "{ \"patterns\": [ 7 ] }", 0, "pattern 1: is not an object" },
        { twice, 1, "pattern 2 (bass_test): \"id\" is used by an earlier pattern" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto parsed = DemoSequenceJson::parse (c.text, soundClasses);
        EXPECT_EQ (parsed.sequences.size(), c.readable);
        // Each fault must be reported exactly once, not repeated or followed by further problems.
        EXPECT_EQ (parsed.problems.size(), 1);
        EXPECT_TRUE (parsed.problems.joinIntoString ("\n").contains (c.problem))
            << parsed.problems.joinIntoString ("\n");
    }
}
