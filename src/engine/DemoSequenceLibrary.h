#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One note of a demo pattern, written for keyboard octave 4 (middle C = 60); the player transposes it.
struct NoteEvent
{
    int note = 60;
    float velocity = 0.8f;  // 0..1
    double startBeat = 0.0; // quarter notes from the start of the loop
    double lengthBeats = 1.0;
};

// A short looping pattern that lets a sound be heard in a musical context.
struct DemoSequence
{
    juce::String id;
    juce::String displayName;
    juce::String soundClass;
    double bpm = 120.0;
    int bars = 1;                 // 4/4 bars: the loop is bars * 4 beats long
    std::vector<NoteEvent> notes; // sorted by start beat

    double loopBeats() const noexcept { return bars >= 1 ? 4.0 * bars : 4.0; }
    double tempo() const noexcept { return bpm > 0.0 ? bpm : 120.0; }
};

// The fixed library of demo patterns, a few per sound class. Built once on first use and never changed, so
// the pointers it hands out stay valid for the life of the program and may be read from any thread.
class DemoSequenceLibrary
{
public:
    struct Registry
    {
        std::vector<DemoSequence> sequences;
        std::vector<const DemoSequence*> pointers;
        juce::StringArray ids;
    };

    static const Registry& getRegistry();

    // Exact, case-sensitive match; null when there is no such pattern.
    static const DemoSequence* getSequence (const juce::String& id);

    static const std::vector<const DemoSequence*>& getAllSequences();
    static const juce::StringArray& getAllIds();

    // Registry order; empty for a class word Tembra does not know.
    static std::vector<const DemoSequence*> getSequencesForClass (const juce::String& soundClass);

    static const juce::StringArray& getSoundClasses();

    DemoSequenceLibrary() = delete;
};
