/*
 * Checks the built-in demo pattern registry against a fixed table and against rules every pattern
 * must keep. The first test walks getAllSequences and getAllIds side by side with
 * expectedPatterns, comparing each entry's metadata, note count and pitch span. The second checks
 * the timing, velocity and same-pitch overlap of every note. The third pins a few patterns note
 * for note through notesOf. The last checks exact-match lookup and how getSequencesForClass splits
 * the library. The table is kept in registry order, so adding or moving a pattern means changing
 * the row at the same index.
 */
#include "engine/DemoSequenceLibrary.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
// One row per registry entry. The notes themselves are not listed; they are summarised by count
// and pitch span.
struct ExpectedPattern
{
    const char* id;
    const char* displayName;
    const char* soundClass;
    double bpm;
    // Loop length in bars. The second test treats a bar as 4 beats, so a 2-bar pattern must end by
    // beat 8.
    int bars;
    size_t noteCount;
    // MIDI note numbers of the lowest and highest pitch in the pattern. A single-note pattern such
    // as fx_riser_4bar has both at 60.
    int lowestNote;
    int highestNote;
};

// The library as the assistant, the keyboard strip and the patch files know it, in registry order.
// clang-format off
const ExpectedPattern expectedPatterns[] = {
    { "bass_sub_groove",      "Sub Bass Groove",        "bass",       125, 4, 19, 48, 63 },
    { "bass_funk",            "Syncopated Funk Bass",   "bass",       120, 4, 36, 48, 72 },
    { "bass_808",             "808 Sustain",            "bass",        75, 4,  7, 55, 60 },
    { "bass_driving",         "Driving Sixteenth Bass", "bass",       140, 2, 13, 58, 67 },
    { "bass_acid_walk",       "Acid Walk",              "bass",       133, 2, 16, 58, 67 },
    { "pad_slow_progression", "Slow Chord Progression", "pad",         80, 8, 16, 60, 82 },
    { "pad_ambient_drift",    "Ambient Drift",          "pad",         65, 8, 10, 64, 83 },
    { "pad_cinematic_swell",  "Cinematic Swell",        "pad",         70, 8,  6, 62, 84 },
    { "pad_trance",           "Ethereal Drift",         "pad",         68, 8, 20, 62, 88 },
    { "pad_dark_cluster",     "Dark Cluster",           "pad",         55, 8, 10, 56, 72 },
    { "lead_ascending",       "Synth-Pop Hook",         "lead",       126, 4, 24, 60, 79 },
    { "lead_call_response",   "Call and Response",      "lead",       130, 4, 23, 67, 84 },
    { "lead_power",           "Anthem Lead",            "lead",       118, 4, 13, 67, 79 },
    { "lead_acid",            "Acid Lead",              "lead",       135, 2, 17, 58, 67 },
    { "lead_trance",          "Trance Anthem",          "lead",       140, 4, 28, 70, 84 },
    { "pluck_ascending_arp",  "Tropical Pluck",         "pluck",      110, 4, 32, 65, 86 },
    { "pluck_broken_chord",   "Broken Chord Stabs",     "pluck",      125, 4, 36, 60, 76 },
    { "pluck_rhythmic",       "Rhythmic Pluck",         "pluck",      130, 2, 24, 69, 84 },
    { "pluck_marimba",        "Marimba Pattern",        "pluck",      120, 2, 18, 72, 86 },
    { "arp_classic_up",       "Berlin Sequence",        "arp",        130, 4, 64, 64, 79 },
    { "arp_up_down",          "Up-Down Arp",            "arp",        140, 2, 32, 60, 79 },
    { "arp_random_feel",      "Random Feel Arp",        "arp",        126, 2, 32, 60, 71 },
    { "arp_techno",           "Techno Arp",             "arp",        135, 2, 24, 69, 76 },
    { "keys_rhodes",          "Rhodes Voicings",        "keys",        95, 4, 20, 55, 81 },
    { "keys_pop_stabs",       "Neo-Soul Groove",        "keys",        88, 4, 32, 55, 77 },
    { "keys_ballad",          "Ballad Sustain",         "keys",        72, 4, 16, 53, 76 },
    { "fx_riser_4bar",        "4-Bar Riser",            "fx",         128, 4,  1, 60, 60 },
    { "fx_stab",              "FX Stab",                "fx",         120, 4,  2, 60, 60 },
    { "fx_pitch_rise",        "Pitch Rise",             "fx",         120, 4,  4, 60, 96 },
    { "fx_tension",           "Chromatic Tension",      "fx",         100, 4,  6, 59, 66 },
    { "perc_kick",            "Four on the Floor",      "percussion", 128, 2,  8, 60, 60 },
    { "perc_snare",           "Snare Backbeat",         "percussion", 125, 2, 11, 62, 62 },
    { "perc_hihat",           "Hi-Hat 16ths",           "percussion", 130, 2, 32, 60, 60 },
};
// clang-format on

std::vector<NoteEvent> notesOf (const char* id)
{
    // getSequence gives null for an unknown id, as the last test shows. Turning that into an empty
    // vector makes the caller's size assertion fail instead of dereferencing null.
    auto* sequence = DemoSequenceLibrary::getSequence (id);
    return sequence != nullptr ? sequence->notes : std::vector<NoteEvent>{};
}
} // namespace

TEST (DemoSequenceLibrary, RegistryHoldsEveryPatternInOrderWithItsTempoLengthCountAndRange)
{
    const auto& all = DemoSequenceLibrary::getAllSequences();
    // ASSERT stops the test on a count mismatch, so the loop below never indexes past the table,
    // the pointer list or the id list.
    ASSERT_EQ (all.size(), std::size (expectedPatterns));
    // getAllIds is indexed and sized with int, hence the casts here and below.
    ASSERT_EQ (DemoSequenceLibrary::getAllIds().size(), (int) std::size (expectedPatterns));

    for (size_t i = 0; i < all.size(); ++i)
    {
        const auto& expected = expectedPatterns[i];
        const auto& pattern = *all[i];
        // Tags every failure in this iteration with the pattern id.
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (pattern.id, expected.id);
        EXPECT_EQ (DemoSequenceLibrary::getAllIds()[(int) i], expected.id);
        EXPECT_EQ (pattern.displayName, expected.displayName);
        EXPECT_EQ (pattern.soundClass, expected.soundClass);
        // An exact double comparison is fine because every tempo in the table is a whole number.
        EXPECT_EQ (pattern.bpm, expected.bpm);
        EXPECT_EQ (pattern.bars, expected.bars);
        // ASSERT returns from the whole test, so a wrong count leaves later patterns unchecked
        // until it is corrected.
        ASSERT_EQ (pattern.notes.size(), expected.noteCount);

        // Starting at the two ends of the 0–127 MIDI range lets the first note replace both
        // values. For bass_808, pitches 60, 60, 58, 60, 55, 57 and 58 give 55 and 60.
        int lowest = 127, highest = 0;
        for (const auto& note : pattern.notes)
        {
            lowest = std::min (lowest, note.note);
            highest = std::max (highest, note.note);
        }
        EXPECT_EQ (lowest, expected.lowestNote);
        EXPECT_EQ (highest, expected.highestNote);
    }
}

TEST (DemoSequenceLibrary, EveryNoteStartsAndEndsInsideItsLoopInOrderWithoutOverlappingItsOwnPitch)
{
    std::set<juce::String> ids;
    for (const auto* pattern : DemoSequenceLibrary::getAllSequences())
    {
        SCOPED_TRACE (pattern->id);
        // insert returns false in second when the id is already in the set, which flags a
        // duplicate.
        EXPECT_TRUE (ids.insert (pattern->id).second) << "duplicate id";

        // operator[] yields 0.0 for a pitch not yet seen, so the first note of any pitch passes
        // whenever its start is not negative.
        std::map<int, double> pitchFreeFrom; // a pitch struck again before it ends would cut itself short
        // Equal starts pass the GE check, so chords whose notes share a start beat are allowed.
        double previousStart = 0.0;
        for (const auto& note : pattern->notes)
        {
            EXPECT_GE (note.startBeat, previousStart) << "notes out of order";
            EXPECT_GE (note.startBeat, 0.0);
            EXPECT_GT (note.lengthBeats, 0.0);
            // The loop is 4 beats per bar. pad_cinematic_swell has 8 bars, which is 32 beats, and
            // its first note ends at 0 + 31 = 31.
            EXPECT_LE (note.startBeat + note.lengthBeats, 4.0 * pattern->bars);
            EXPECT_GT (note.velocity, 0.0f);
            EXPECT_LE (note.velocity, 1.0f);
            // GE lets a note start exactly where the previous same pitch ends. For perc_kick, the
            // first note frees pitch 60 at 0.4 and the next starts at 1.
            EXPECT_GE (note.startBeat, pitchFreeFrom[note.note]) << "note " << note.note << " overlaps itself";
            pitchFreeFrom[note.note] = note.startBeat + note.lengthBeats;
            previousStart = note.startBeat;
        }
    }
}

TEST (DemoSequenceLibrary, PatternsOthersRelyOnNoteForNote)
{
    struct Case
    {
        const char* id;
        std::vector<NoteEvent> notes;
    };
    // Each expected NoteEvent is written as note, velocity, startBeat, lengthBeats, matching the
    // field comparisons below. fx_riser_4bar's single note lasts 15.5 beats in a 16-beat loop.
    const Case cases[] = {
        { "fx_riser_4bar", { { 60, 0.8f, 0, 15.5 } } },
        { "fx_stab", { { 60, 0.95f, 0, 0.5 }, { 60, 0.9f, 8, 0.5 } } },
        { "fx_pitch_rise",
          { { 60, 0.7f, 0, 3.5 }, { 72, 0.75f, 4, 3.5 }, { 84, 0.82f, 8, 3.5 }, { 96, 0.9f, 12, 3.5 } } },
        { "bass_808",
          { { 60, 0.95f, 0, 3 },
            { 60, 0.75f, 3.5, 0.25 },
            { 58, 0.9f, 4, 3 },
            { 60, 0.7f, 7.5, 0.25 },
            { 55, 0.92f, 8, 3.5 },
            { 57, 0.88f, 12, 2 },
            { 58, 0.85f, 14, 1.5 } } },
        { "pad_cinematic_swell",
          { { 62, 0.55f, 0, 31 },
            { 69, 0.5f, 2, 29 },
            { 72, 0.52f, 4, 27 },
            { 77, 0.48f, 8, 23 },
            { 79, 0.45f, 12, 19 },
            { 84, 0.42f, 16, 15 } } },
        { "perc_kick",
          { { 60, 0.95f, 0, 0.4 },
            { 60, 0.8f, 1, 0.4 },
            { 60, 0.92f, 2, 0.4 },
            { 60, 0.78f, 3, 0.4 },
            { 60, 0.95f, 4, 0.4 },
            { 60, 0.8f, 5, 0.4 },
            { 60, 0.92f, 6, 0.4 },
            { 60, 0.78f, 7, 0.4 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto actual = notesOf (c.id);
        // Equal sizes keep the index loop in range for both vectors. A mismatch stops the test, so
        // later cases are skipped.
        ASSERT_EQ (actual.size(), c.notes.size());
        for (size_t i = 0; i < actual.size(); ++i)
        {
            EXPECT_EQ (actual[i].note, c.notes[i].note);
            // Velocities are floats and beat positions are doubles, so each is compared with the
            // matching ULP-tolerant macro.
            EXPECT_FLOAT_EQ (actual[i].velocity, c.notes[i].velocity);
            EXPECT_DOUBLE_EQ (actual[i].startBeat, c.notes[i].startBeat);
            EXPECT_DOUBLE_EQ (actual[i].lengthBeats, c.notes[i].lengthBeats);
        }
    }

    // The player's re-strike case: a note 60 ends exactly where the next note 60 begins.
    const auto groove = notesOf ("bass_sub_groove");
    // Guards the indexing of groove[1] below.
    ASSERT_GE (groove.size(), 2u);
    EXPECT_EQ (groove[0].note, 60);
    // The first note must end at start + length = 0.75, exactly where the second one starts.
    EXPECT_DOUBLE_EQ (groove[0].startBeat + groove[0].lengthBeats, 0.75);
    EXPECT_EQ (groove[1].note, 60);
    EXPECT_DOUBLE_EQ (groove[1].startBeat, 0.75);
}

TEST (DemoSequenceLibrary, LookupsMatchExactlyAndClassesPartitionTheLibrary)
{
    // Lookup is exact. Upper-case, mixed-case and empty ids all give null.
    ASSERT_NE (DemoSequenceLibrary::getSequence ("bass_808"), nullptr);
    EXPECT_EQ (DemoSequenceLibrary::getSequence ("bass_808")->id, "bass_808");
    EXPECT_EQ (DemoSequenceLibrary::getSequence ("BASS_808"), nullptr);
    EXPECT_EQ (DemoSequenceLibrary::getSequence ("Bass_808"), nullptr);
    EXPECT_EQ (DemoSequenceLibrary::getSequence (""), nullptr);
    // bass_808 is the third table row, so its id sits at index 2.
    EXPECT_EQ (DemoSequenceLibrary::getSequence ("bass_808")->id, DemoSequenceLibrary::getAllIds()[2]);

    // The whole list is compared, so classes must come back in the order they first appear in the
    // table.
    EXPECT_EQ (DemoSequenceLibrary::getSoundClasses(),
               juce::StringArray ({ "bass", "pad", "lead", "pluck", "arp", "keys", "fx", "percussion" }));
    // An unknown class name and a different-case spelling both give an empty list rather than a
    // fallback.
    EXPECT_TRUE (DemoSequenceLibrary::getSequencesForClass ("drums").empty());
    EXPECT_TRUE (DemoSequenceLibrary::getSequencesForClass ("Bass").empty());

    // Adds up the members of every class list. Matching the library size means the lists together
    // hold as many entries as the registry.
    size_t covered = 0;
    for (const auto& soundClass : DemoSequenceLibrary::getSoundClasses())
    {
        SCOPED_TRACE (soundClass);
        const auto members = DemoSequenceLibrary::getSequencesForClass (soundClass);
        EXPECT_FALSE (members.empty());
        // Members must keep registry order. For fx, the indexes are 26, 27, 28 and 29, each
        // strictly above the one before.
        for (size_t i = 1; i < members.size(); ++i)
            EXPECT_LT (DemoSequenceLibrary::getAllIds().indexOf (members[i - 1]->id),
                       DemoSequenceLibrary::getAllIds().indexOf (members[i]->id));
        covered += members.size();
    }
    EXPECT_EQ (covered, DemoSequenceLibrary::getAllSequences().size());
    // These counts match the fx and percussion rows in the table: four and three.
    EXPECT_EQ (DemoSequenceLibrary::getSequencesForClass ("fx").size(), 4u);
    EXPECT_EQ (DemoSequenceLibrary::getSequencesForClass ("percussion").size(), 3u);
}
