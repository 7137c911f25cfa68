#pragma once

#include "engine/DemoSequenceLibrary.h"

#include <vector>

// Reads the demo patterns from their JSON form (resources/demo-sequences.json):
//   { "patterns": [ { "id", "display_name", "sound_class", "bpm", "bars",
//                     "notes": [ { "note", "velocity", "start_beat", "length_beats" }, ... ] }, ... ] }
// Every value is checked against what the player can play. A pattern with a fault is left out and the fault is
// described, so a broken file is caught by the tests and never reaches the audio thread.
namespace DemoSequenceJson
{
struct Parsed
{
    std::vector<DemoSequence> sequences; // in file order
    juce::StringArray problems;          // one line per fault, naming the pattern and the note
};

Parsed parse (const juce::String& jsonText, const juce::StringArray& knownSoundClasses);
} // namespace DemoSequenceJson
