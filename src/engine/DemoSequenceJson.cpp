/*
 * Turns JSON text into demo patterns, checks every field, and records each fault as one labelled
 * line. parse walks the "patterns" list and gives each entry a Checker labelled with its position
 * and id. It keeps a pattern only if readPattern passes and the id is new. readPattern checks the
 * pattern's own fields first, then reads each note through readNote, moving the Checker's label to
 * that note and restoring it afterwards.
 */
#include "engine/DemoSequenceJson.h"

#include "core/JsonValue.h"

#include <cmath>
#include <set>

namespace DemoSequenceJson
{
namespace
{
// Only the var's int, 64-bit int and double kinds count; a number written as text does not.
bool isNumber (const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble();
}

// True for 3 and 3.0, false for 3.5.
bool isWholeNumber (const juce::var& value)
{
    return isNumber (value) && std::floor ((double) value) == (double) value;
}

// Collects the faults of one pattern, each prefixed with where it was found.
class Checker
{
public:
    explicit Checker (juce::String whereToStart) : where (std::move (whereToStart)) {}

    // Records the fault only when the condition fails and returns the condition, so checks can be
    // chained to report every fault, not just the first.
    bool check (bool condition, const juce::String& fault)
    {
        if (!condition)
            problems.add (where + ": " + fault);
        return condition;
    }

    juce::String where;
    juce::StringArray problems;
};

// The order and end checks run only once every field has a valid type and range.
bool readNote (const juce::var& json, double loopBeats, double previousStart, Checker& checker, NoteEvent& note)
{
    if (!checker.check (isJsonObject (json), "is not an object"))
        return false;

    const auto pitch = json["note"], velocity = json["velocity"], start = json["start_beat"],
               length = json["length_beats"];
    bool ok = checker.check (isWholeNumber (pitch) && (int) pitch >= 0 && (int) pitch <= 127,
                             "\"note\" must be a MIDI note number 0..127");
    // The check is written before "&& ok" so it still runs after an earlier field has failed; "ok
    // && check" would skip it.
    ok = checker.check (isNumber (velocity) && (double) velocity > 0.0 && (double) velocity <= 1.0,
                        "\"velocity\" must be a number above 0 and at most 1") &&
         ok;
    // A start equal to the loop length is rejected: with 2 bars the loop is 8 beats, and start 8
    // fails.
    ok = checker.check (isNumber (start) && (double) start >= 0.0 && (double) start < loopBeats,
                        "\"start_beat\" must lie inside the loop") &&
         ok;
    ok = checker.check (isNumber (length) && (double) length > 0.0, "\"length_beats\" must be above 0") && ok;
    if (!ok)
        return false;

    note = { (int) pitch, (float) (double) velocity, (double) start, (double) length };
    // With an 8-beat loop, start 7 with length 1 ends exactly at 8 and passes, while length 1.5
    // fails.
    ok = checker.check (note.startBeat + note.lengthBeats <= loopBeats, "ends after the loop");
    // This compares against the last note that was kept, so equal starts (a chord) pass, and after
    // a dropped note the next one is measured against the note before it.
    return checker.check (note.startBeat >= previousStart, "starts before the note above it") && ok;
}

bool readPattern (const juce::var& json, const juce::StringArray& knownSoundClasses, Checker& checker,
                  DemoSequence& pattern)
{
    if (!checker.check (isJsonObject (json), "is not an object"))
        return false;

    const auto id = json["id"], displayName = json["display_name"], soundClass = json["sound_class"], bpm = json["bpm"],
               bars = json["bars"], notes = json["notes"];
    bool ok = checker.check (id.isString() && id.toString().isNotEmpty(), "\"id\" must be a non-empty text");
    ok = checker.check (displayName.isString() && displayName.toString().isNotEmpty(),
                        "\"display_name\" must be a non-empty text") &&
         ok;
    ok = checker.check (soundClass.isString() && knownSoundClasses.contains (soundClass.toString()),
                        "\"sound_class\" must be one of " + knownSoundClasses.joinIntoString (", ")) &&
         ok;
    ok = checker.check (isNumber (bpm) && (double) bpm > 0.0, "\"bpm\" must be above 0") && ok;
    ok = checker.check (isWholeNumber (bars) && (int) bars >= 1, "\"bars\" must be a whole number from 1") && ok;
    ok = checker.check (notes.isArray() && notes.size() > 0, "\"notes\" must be a non-empty list") && ok;
    // Notes are read only when the pattern's fields are sound, because loopBeats depends on a
    // checked bars value.
    if (!ok)
        return false;

    pattern = { id.toString(), displayName.toString(), soundClass.toString(), (double) bpm, (int) bars, {} };
    // Saved so each note's label builds on the pattern's, and so the pattern label is back in
    // place for any duplicate-id fault that parse adds.
    const auto where = checker.where;
    for (int i = 0; i < notes.size(); ++i)
    {
        checker.where = where + ", note " + juce::String (i + 1);
        NoteEvent note;
        const auto previousStart = pattern.notes.empty() ? 0.0 : pattern.notes.back().startBeat;
        if (readNote (notes[i], pattern.loopBeats(), previousStart, checker, note))
            pattern.notes.push_back (note);
    }
    checker.where = where;
    // A faulty note fails the whole pattern, even though that note was already left out.
    return checker.problems.isEmpty();
}
} // namespace

Parsed parse (const juce::String& jsonText, const juce::StringArray& knownSoundClasses)
{
    Parsed parsed;
    juce::var json;
    const auto parseResult = juce::JSON::parse (jsonText, json);
    if (parseResult.failed())
    {
        parsed.problems.add ("not valid JSON: " + parseResult.getErrorMessage());
        return parsed;
    }
    const auto patterns = json["patterns"];
    if (!isJsonObject (json) || !patterns.isArray())
    {
        parsed.problems.add ("expected an object with a \"patterns\" list");
        return parsed;
    }

    std::set<juce::String> seenIds;
    for (int i = 0; i < patterns.size(); ++i)
    {
        // The raw id is used only for the label, before it is checked; a missing id leaves just
        // the position, as in "pattern 2".
        const auto id = patterns[i]["id"].toString();
        Checker checker ("pattern " + juce::String (i + 1) + (id.isNotEmpty() ? " (" + id + ")" : juce::String()));
        DemoSequence pattern;
        // The insert runs only after readPattern passes, so a faulty pattern does not claim its
        // id, and of two patterns sharing an id the first is kept.
        if (readPattern (patterns[i], knownSoundClasses, checker, pattern) &&
            checker.check (seenIds.insert (pattern.id).second, "\"id\" is used by an earlier pattern"))
            parsed.sequences.push_back (std::move (pattern));
        // Faults are copied whether or not the pattern was kept.
        parsed.problems.addArray (checker.problems);
    }
    return parsed;
}
} // namespace DemoSequenceJson
