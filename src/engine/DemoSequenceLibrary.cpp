#include "engine/DemoSequenceLibrary.h"

#include <algorithm>

namespace
{
using Notes = std::vector<NoteEvent>;

// A place in a bar's rhythm: where the note starts (beats from the bar's start), how long it lasts, how hard.
struct Hit
{
    double offset;
    double length;
    float velocity;
};
using Rhythm = std::vector<Hit>;

// Every pitch gets the next slot of the rhythm; the rhythm is laid over the bar starting at barStart.
void addOnRhythm (Notes& notes, double barStart, const Rhythm& rhythm, std::initializer_list<int> pitches)
{
    jassert (pitches.size() == rhythm.size());
    size_t slot = 0;
    for (int pitch : pitches)
    {
        const auto& hit = rhythm[slot++];
        notes.push_back ({ pitch, hit.velocity, barStart + hit.offset, hit.length });
    }
}

// Evenly spaced notes (sixteenths, eighths...) with velocities cycling through an accent pattern.
void addRun (Notes& notes, double start, double step, double length, std::initializer_list<int> pitches,
             std::initializer_list<float> accents)
{
    const std::vector<float> velocities (accents);
    size_t index = 0;
    for (int pitch : pitches)
    {
        notes.push_back ({ pitch, velocities[index % velocities.size()], start + step * (double) index, length });
        ++index;
    }
}

void addChord (Notes& notes, double start, double length, float velocity, std::initializer_list<int> pitches)
{
    for (int pitch : pitches)
        notes.push_back ({ pitch, velocity, start, length });
}

DemoSequence makePattern (const char* id, const char* displayName, const char* soundClass, double bpm, int bars,
                          Notes notes)
{
    // Chord tones share a start beat; a stable sort keeps them in the order they were written.
    std::stable_sort (notes.begin(), notes.end(),
                      [] (const NoteEvent& a, const NoteEvent& b) { return a.startBeat < b.startBeat; });
    return { id, displayName, soundClass, bpm, bars, std::move (notes) };
}

// ---------------------------------------------------------------------------------------------------------------
// Bass

DemoSequence subGroove()
{
    // Repeated roots that re-strike on the very beat the previous note lets go.
    return makePattern (
        "bass_sub_groove", "Sub Bass Groove", "bass", 125, 4,
        {
            { 60, 0.95f, 0.0, 0.75 }, { 60, 0.7f, 0.75, 0.5 },  { 48, 0.85f, 1.5, 0.5 },   { 55, 0.8f, 2.5, 0.5 },
            { 58, 0.75f, 3.0, 0.75 }, { 51, 0.9f, 4.0, 0.75 },  { 51, 0.7f, 4.75, 0.5 },   { 63, 0.8f, 5.5, 0.5 },
            { 55, 0.8f, 6.5, 0.5 },   { 53, 0.75f, 7.0, 0.75 }, { 53, 0.9f, 8.0, 0.75 },   { 53, 0.7f, 8.75, 0.5 },
            { 48, 0.85f, 9.5, 0.5 },  { 60, 0.8f, 10.5, 0.5 },  { 58, 0.75f, 11.0, 0.75 }, { 55, 0.92f, 12.0, 1.5 },
            { 58, 0.8f, 14.0, 0.5 },  { 62, 0.78f, 14.5, 0.5 }, { 63, 0.85f, 15.0, 0.75 },
        });
}

DemoSequence funkBass()
{
    // Root, octave pop, ghost, then a walk: the same nine-slot sixteenth rhythm in every bar.
    const Rhythm funk{ { 0.0, 0.5, 0.95f }, { 0.75, 0.25, 0.6f }, { 1.0, 0.25, 0.5f },
                       { 1.5, 0.5, 0.85f }, { 2.25, 0.25, 0.6f }, { 2.5, 0.25, 0.75f },
                       { 3.0, 0.25, 0.9f }, { 3.5, 0.25, 0.7f },  { 3.75, 0.25, 0.65f } };
    Notes notes;
    addOnRhythm (notes, 0, funk, { 48, 60, 48, 58, 60, 55, 53, 51, 53 });
    addOnRhythm (notes, 4, funk, { 53, 65, 53, 63, 65, 60, 58, 55, 58 });
    addOnRhythm (notes, 8, funk, { 55, 67, 55, 65, 67, 62, 63, 60, 58 });
    addOnRhythm (notes, 12, funk, { 48, 60, 72, 70, 67, 63, 60, 58, 55 });
    return makePattern ("bass_funk", "Syncopated Funk Bass", "bass", 120, 4, std::move (notes));
}

DemoSequence bass808()
{
    return makePattern ("bass_808", "808 Sustain", "bass", 75, 4,
                        {
                            { 60, 0.95f, 0.0, 3.0 },
                            { 60, 0.75f, 3.5, 0.25 },
                            { 58, 0.9f, 4.0, 3.0 },
                            { 60, 0.7f, 7.5, 0.25 },
                            { 55, 0.92f, 8.0, 3.5 },
                            { 57, 0.88f, 12.0, 2.0 },
                            { 58, 0.85f, 14.0, 1.5 },
                        });
}

DemoSequence drivingBass()
{
    return makePattern ("bass_driving", "Driving Sixteenth Bass", "bass", 140, 2,
                        {
                            { 58, 0.95f, 0.0, 0.4 },
                            { 58, 0.7f, 0.5, 0.4 },
                            { 58, 0.85f, 1.0, 0.4 },
                            { 65, 0.75f, 1.5, 0.25 },
                            { 58, 0.9f, 2.0, 0.4 },
                            { 58, 0.7f, 2.5, 0.4 },
                            { 63, 0.8f, 3.0, 0.25 },
                            { 65, 0.75f, 3.5, 0.25 },
                            { 60, 0.95f, 4.0, 0.4 },
                            { 60, 0.7f, 4.5, 0.4 },
                            { 67, 0.85f, 5.0, 0.25 },
                            { 65, 0.75f, 5.5, 0.4 },
                            { 62, 0.88f, 6.0, 1.5 },
                        });
}

DemoSequence acidWalk()
{
    Notes notes;
    addRun (notes, 0.0, 0.5, 0.3, { 58, 58, 65, 58, 63, 58, 67, 65, 58, 60, 58, 63, 65, 58, 61, 62 },
            { 0.95f, 0.6f, 0.8f, 0.6f, 0.9f, 0.6f, 0.85f, 0.7f });
    return makePattern ("bass_acid_walk", "Acid Walk", "bass", 133, 2, std::move (notes));
}

// ---------------------------------------------------------------------------------------------------------------
// Pads

DemoSequence slowProgression()
{
    // C, Am7, Fmaj7, Gm7: two bars each, released a half beat early so each change breathes.
    Notes notes;
    addChord (notes, 0, 7.5, 0.6f, { 60, 64, 67, 71 });
    addChord (notes, 8, 7.5, 0.58f, { 64, 69, 72, 76 });
    addChord (notes, 16, 7.5, 0.6f, { 65, 69, 72, 77 });
    addChord (notes, 24, 7.5, 0.62f, { 67, 74, 77, 82 });
    return makePattern ("pad_slow_progression", "Slow Chord Progression", "pad", 80, 8, std::move (notes));
}

DemoSequence ambientDrift()
{
    return makePattern ("pad_ambient_drift", "Ambient Drift", "pad", 65, 8,
                        {
                            { 64, 0.5f, 0.0, 15.5 },
                            { 71, 0.45f, 0.0, 15.5 },
                            { 76, 0.42f, 2.0, 13.5 },
                            { 78, 0.4f, 4.0, 11.5 },
                            { 83, 0.35f, 8.0, 7.5 },
                            { 67, 0.5f, 16.0, 15.5 },
                            { 74, 0.45f, 16.0, 15.5 },
                            { 78, 0.42f, 18.0, 13.5 },
                            { 81, 0.4f, 20.0, 11.5 },
                            { 83, 0.35f, 24.0, 7.5 },
                        });
}

DemoSequence cinematicSwell()
{
    // Voices enter one after another and are all released together at beat 31.
    return makePattern ("pad_cinematic_swell", "Cinematic Swell", "pad", 70, 8,
                        {
                            { 62, 0.55f, 0.0, 31.0 },
                            { 69, 0.5f, 2.0, 29.0 },
                            { 72, 0.52f, 4.0, 27.0 },
                            { 77, 0.48f, 8.0, 23.0 },
                            { 79, 0.45f, 12.0, 19.0 },
                            { 84, 0.42f, 16.0, 15.0 },
                        });
}

DemoSequence etherealDrift()
{
    // Dm, Bb, F, C in wide five-note voicings.
    Notes notes;
    addChord (notes, 0, 7.5, 0.55f, { 62, 69, 74, 77, 81 });
    addChord (notes, 8, 7.5, 0.55f, { 65, 70, 74, 77, 82 });
    addChord (notes, 16, 7.5, 0.58f, { 65, 72, 77, 81, 84 });
    addChord (notes, 24, 7.5, 0.6f, { 67, 72, 76, 79, 88 });
    return makePattern ("pad_trance", "Ethereal Drift", "pad", 68, 8, std::move (notes));
}

DemoSequence darkCluster()
{
    Notes notes;
    addChord (notes, 0, 15.5, 0.5f, { 56, 59, 60, 63, 67 });
    addChord (notes, 16, 15.5, 0.5f, { 57, 60, 61, 64, 72 });
    return makePattern ("pad_dark_cluster", "Dark Cluster", "pad", 55, 8, std::move (notes));
}

// ---------------------------------------------------------------------------------------------------------------
// Leads

DemoSequence synthPopHook()
{
    // One arpeggiated hook, climbing a step every bar.
    const Rhythm hook{ { 0.0, 0.5, 0.85f }, { 0.5, 0.5, 0.75f }, { 1.0, 0.5, 0.8f },
                       { 1.5, 1.0, 0.95f }, { 2.5, 0.5, 0.75f }, { 3.0, 1.0, 0.85f } };
    Notes notes;
    addOnRhythm (notes, 0, hook, { 60, 64, 67, 72, 71, 67 });
    addOnRhythm (notes, 4, hook, { 62, 65, 69, 74, 72, 69 });
    addOnRhythm (notes, 8, hook, { 64, 67, 71, 76, 74, 72 });
    addOnRhythm (notes, 12, hook, { 67, 72, 76, 79, 77, 76 });
    return makePattern ("lead_ascending", "Synth-Pop Hook", "lead", 126, 4, std::move (notes));
}

DemoSequence callAndResponse()
{
    return makePattern ("lead_call_response", "Call and Response", "lead", 130, 4,
                        {
                            // call
                            { 72, 0.85f, 0.0, 0.5 },
                            { 74, 0.75f, 0.5, 0.5 },
                            { 76, 0.9f, 1.0, 0.75 },
                            { 79, 0.85f, 2.0, 0.5 },
                            { 76, 0.75f, 2.5, 0.5 },
                            { 74, 0.8f, 3.0, 1.0 },
                            { 72, 0.85f, 4.0, 0.5 },
                            { 67, 0.7f, 4.5, 0.5 },
                            { 69, 0.75f, 5.0, 0.5 },
                            { 72, 0.85f, 5.5, 1.5 },
                            { 74, 0.7f, 7.0, 0.25 },
                            { 76, 0.8f, 7.5, 0.5 },
                            // response, an octave of answer above
                            { 84, 0.95f, 8.0, 0.5 },
                            { 83, 0.8f, 8.5, 0.5 },
                            { 79, 0.85f, 9.0, 0.75 },
                            { 81, 0.85f, 10.0, 0.5 },
                            { 79, 0.75f, 10.5, 0.5 },
                            { 76, 0.8f, 11.0, 1.0 },
                            { 77, 0.85f, 12.0, 0.5 },
                            { 76, 0.75f, 12.5, 0.5 },
                            { 74, 0.8f, 13.0, 0.5 },
                            { 71, 0.75f, 13.5, 0.5 },
                            { 72, 0.9f, 14.0, 2.0 },
                        });
}

DemoSequence anthemLead()
{
    return makePattern ("lead_power", "Anthem Lead", "lead", 118, 4,
                        {
                            { 67, 0.9f, 0.0, 1.5 },
                            { 72, 0.8f, 1.5, 0.5 },
                            { 74, 0.9f, 2.0, 2.0 },
                            { 76, 0.95f, 4.0, 1.5 },
                            { 74, 0.8f, 5.5, 0.5 },
                            { 72, 0.9f, 6.0, 2.0 },
                            { 79, 1.0f, 8.0, 1.5 },
                            { 77, 0.85f, 9.5, 0.5 },
                            { 76, 0.9f, 10.0, 1.0 },
                            { 74, 0.85f, 11.0, 1.0 },
                            { 72, 0.9f, 12.0, 1.0 },
                            { 74, 0.85f, 13.0, 1.0 },
                            { 72, 0.95f, 14.0, 2.0 },
                        });
}

DemoSequence acidLead()
{
    return makePattern ("lead_acid", "Acid Lead", "lead", 135, 2,
                        {
                            { 58, 0.95f, 0.0, 0.25 },
                            { 65, 0.8f, 0.5, 0.25 },
                            { 58, 0.6f, 0.75, 0.25 },
                            { 63, 0.85f, 1.25, 0.25 },
                            { 58, 0.6f, 1.5, 0.4 },
                            { 67, 0.95f, 2.0, 0.4 },
                            { 58, 0.65f, 2.5, 0.25 },
                            { 61, 0.8f, 3.0, 0.4 },
                            { 62, 0.85f, 3.5, 0.4 },
                            { 58, 0.95f, 4.0, 0.25 },
                            { 58, 0.6f, 4.25, 0.25 },
                            { 65, 0.85f, 4.75, 0.5 },
                            { 63, 0.8f, 5.5, 0.4 },
                            { 60, 0.7f, 6.0, 0.4 },
                            { 58, 0.65f, 6.5, 0.25 },
                            { 63, 0.85f, 7.0, 0.4 },
                            { 65, 0.9f, 7.5, 0.4 },
                        });
}

DemoSequence tranceAnthem()
{
    // A gated figure in B-flat minor that steps down a chord each bar and lifts at the end.
    const Rhythm gate{ { 0.0, 0.5, 0.95f }, { 0.75, 0.5, 0.75f }, { 1.5, 0.5, 0.8f }, { 2.0, 0.5, 0.85f },
                       { 2.5, 0.5, 0.9f },  { 3.0, 0.5, 0.75f },  { 3.5, 0.5, 0.8f } };
    Notes notes;
    addOnRhythm (notes, 0, gate, { 82, 77, 73, 77, 82, 80, 77 });
    addOnRhythm (notes, 4, gate, { 80, 75, 72, 75, 80, 78, 75 });
    addOnRhythm (notes, 8, gate, { 78, 73, 70, 73, 78, 77, 73 });
    addOnRhythm (notes, 12, gate, { 77, 72, 77, 80, 84, 82, 80 });
    return makePattern ("lead_trance", "Trance Anthem", "lead", 140, 4, std::move (notes));
}

// ---------------------------------------------------------------------------------------------------------------
// Plucks

DemoSequence tropicalPluck()
{
    const std::initializer_list<float> lilt{ 0.9f, 0.65f, 0.75f, 0.7f, 0.85f, 0.65f, 0.75f, 0.8f };
    Notes notes;
    addRun (notes, 0, 0.5, 0.35, { 65, 69, 72, 77, 69, 72, 77, 81 }, lilt);  // F
    addRun (notes, 4, 0.5, 0.35, { 69, 72, 76, 81, 72, 76, 81, 84 }, lilt);  // Am
    addRun (notes, 8, 0.5, 0.35, { 69, 74, 77, 81, 74, 77, 81, 86 }, lilt);  // Dm
    addRun (notes, 12, 0.5, 0.35, { 67, 72, 76, 79, 72, 76, 79, 84 }, lilt); // C
    return makePattern ("pluck_ascending_arp", "Tropical Pluck", "pluck", 110, 4, std::move (notes));
}

DemoSequence brokenChordStabs()
{
    // A three-note stab on the downbeat, then the chord broken over the rest of the bar.
    const Rhythm bar{ { 0.0, 0.25, 0.95f }, { 0.0, 0.25, 0.9f },  { 0.0, 0.25, 0.9f },
                      { 0.75, 0.25, 0.7f }, { 1.5, 0.25, 0.8f },  { 2.0, 0.25, 0.75f },
                      { 2.75, 0.25, 0.7f }, { 3.25, 0.25, 0.8f }, { 3.5, 0.25, 0.85f } };
    Notes notes;
    addOnRhythm (notes, 0, bar, { 60, 64, 67, 72, 67, 64, 67, 72, 76 });
    addOnRhythm (notes, 4, bar, { 60, 64, 69, 72, 69, 64, 69, 72, 76 });
    addOnRhythm (notes, 8, bar, { 60, 65, 69, 72, 69, 65, 69, 72, 74 });
    addOnRhythm (notes, 12, bar, { 62, 67, 71, 74, 71, 67, 71, 74, 76 });
    return makePattern ("pluck_broken_chord", "Broken Chord Stabs", "pluck", 125, 4, std::move (notes));
}

DemoSequence rhythmicPluck()
{
    // Twelve of every sixteen sixteenths, leaving holes that make the groove.
    const Rhythm groove{ { 0.0, 0.2, 0.95f }, { 0.25, 0.2, 0.6f }, { 0.5, 0.2, 0.75f },  { 1.0, 0.2, 0.85f },
                         { 1.25, 0.2, 0.6f }, { 1.5, 0.2, 0.75f }, { 2.0, 0.2, 0.9f },   { 2.25, 0.2, 0.6f },
                         { 2.5, 0.2, 0.75f }, { 3.0, 0.2, 0.85f }, { 3.25, 0.2, 0.65f }, { 3.75, 0.2, 0.8f } };
    Notes notes;
    addOnRhythm (notes, 0, groove, { 69, 76, 81, 69, 76, 79, 69, 76, 81, 72, 76, 84 });
    addOnRhythm (notes, 4, groove, { 69, 74, 79, 69, 74, 81, 72, 76, 79, 72, 76, 84 });
    return makePattern ("pluck_rhythmic", "Rhythmic Pluck", "pluck", 130, 2, std::move (notes));
}

DemoSequence marimbaPattern()
{
    const Rhythm mallets{ { 0.0, 0.25, 0.9f }, { 0.5, 0.25, 0.7f },  { 1.0, 0.25, 0.8f },
                          { 1.5, 0.25, 0.7f }, { 2.0, 0.25, 0.85f }, { 2.5, 0.25, 0.7f },
                          { 3.0, 0.25, 0.8f }, { 3.25, 0.25, 0.6f }, { 3.5, 0.25, 0.75f } };
    Notes notes;
    addOnRhythm (notes, 0, mallets, { 72, 76, 79, 84, 79, 76, 72, 74, 76 });
    addOnRhythm (notes, 4, mallets, { 77, 81, 84, 86, 84, 81, 77, 79, 81 });
    return makePattern ("pluck_marimba", "Marimba Pattern", "pluck", 120, 2, std::move (notes));
}

// ---------------------------------------------------------------------------------------------------------------
// Arpeggios: continuous sixteenths

const std::initializer_list<float> sixteenthAccents{ 0.9f, 0.6f, 0.7f, 0.6f };

DemoSequence berlinSequence()
{
    Notes notes;
    const auto bar = [&notes] (double start, int a, int b, int c, int d) {
        addRun (notes, start, 0.25, 0.2, { a, b, c, d, a, b, c, d, a, b, c, d, a, b, c, d }, sixteenthAccents);
    };
    bar (0, 64, 67, 71, 76);  // Em
    bar (4, 64, 67, 72, 76);  // C
    bar (8, 64, 69, 72, 76);  // Am
    bar (12, 67, 71, 74, 79); // G
    return makePattern ("arp_classic_up", "Berlin Sequence", "arp", 130, 4, std::move (notes));
}

DemoSequence upDownArp()
{
    Notes notes;
    addRun (notes, 0, 0.25, 0.2, { 60, 64, 67, 72, 76, 79, 76, 72, 67, 64, 60, 64, 67, 72, 67, 64 }, sixteenthAccents);
    addRun (notes, 4, 0.25, 0.2, { 60, 65, 69, 72, 77, 72, 69, 65, 60, 65, 69, 72, 77, 72, 69, 65 }, sixteenthAccents);
    return makePattern ("arp_up_down", "Up-Down Arp", "arp", 140, 2, std::move (notes));
}

DemoSequence randomFeelArp()
{
    Notes notes;
    addRun (notes, 0, 0.25, 0.2, { 60, 67, 63, 70, 65, 60, 71, 67, 63, 62, 70, 65, 67, 60, 68, 63,
                                   62, 70, 65, 60, 71, 67, 63, 68, 60, 65, 70, 62, 67, 63, 71, 60 },
            { 0.9f, 0.55f, 0.7f, 0.6f, 0.8f, 0.5f, 0.75f, 0.65f, 0.85f, 0.6f, 0.7f });
    return makePattern ("arp_random_feel", "Random Feel Arp", "arp", 126, 2, std::move (notes));
}

DemoSequence technoArp()
{
    const Rhythm stutter{ { 0.0, 0.2, 0.95f },  { 0.25, 0.2, 0.6f }, { 0.5, 0.2, 0.8f }, { 1.0, 0.2, 0.85f },
                          { 1.25, 0.2, 0.6f },  { 1.75, 0.2, 0.8f }, { 2.0, 0.2, 0.9f }, { 2.5, 0.2, 0.7f },
                          { 2.75, 0.2, 0.75f }, { 3.0, 0.2, 0.85f }, { 3.5, 0.2, 0.8f }, { 3.75, 0.2, 0.65f } };
    Notes notes;
    addOnRhythm (notes, 0, stutter, { 69, 69, 76, 72, 69, 76, 69, 74, 72, 69, 76, 71 });
    addOnRhythm (notes, 4, stutter, { 69, 69, 76, 74, 69, 76, 69, 72, 74, 69, 76, 72 });
    return makePattern ("arp_techno", "Techno Arp", "arp", 135, 2, std::move (notes));
}

// ---------------------------------------------------------------------------------------------------------------
// Keys

DemoSequence rhodesVoicings()
{
    // Am9, Dm9, G13, C6/9 with the major seventh: one voicing per bar.
    Notes notes;
    addChord (notes, 0, 3.5, 0.7f, { 57, 60, 64, 67, 71 });
    addChord (notes, 4, 3.5, 0.68f, { 62, 65, 69, 72, 76 });
    addChord (notes, 8, 3.5, 0.72f, { 55, 65, 69, 71, 76 });
    addChord (notes, 12, 3.5, 0.7f, { 60, 67, 71, 74, 81 });
    return makePattern ("keys_rhodes", "Rhodes Voicings", "keys", 95, 4, std::move (notes));
}

DemoSequence neoSoulGroove()
{
    // Two stabs a bar: one on the downbeat, one pushed a sixteenth ahead of beat three.
    Notes notes;
    const auto bar = [&notes] (double start, std::initializer_list<int> first, std::initializer_list<int> second)
    {
        addChord (notes, start, 1.25, 0.75f, first);
        addChord (notes, start + 1.75, 1.5, 0.65f, second);
    };
    bar (0, { 57, 60, 64, 65 }, { 60, 64, 65, 69 });  // Dm9
    bar (4, { 55, 59, 62, 65 }, { 59, 62, 65, 69 });  // G9
    bar (8, { 59, 62, 64, 67 }, { 62, 64, 67, 71 });  // Cmaj9
    bar (12, { 61, 64, 67, 70 }, { 67, 70, 73, 77 }); // A7(b9)
    return makePattern ("keys_pop_stabs", "Neo-Soul Groove", "keys", 88, 4, std::move (notes));
}

DemoSequence balladSustain()
{
    Notes notes;
    addChord (notes, 0, 3.75, 0.6f, { 53, 60, 65, 69 });   // F
    addChord (notes, 4, 3.75, 0.58f, { 57, 60, 64, 69 });  // Am
    addChord (notes, 8, 3.75, 0.6f, { 58, 62, 65, 70 });   // Bb
    addChord (notes, 12, 3.75, 0.65f, { 60, 64, 67, 76 }); // C
    return makePattern ("keys_ballad", "Ballad Sustain", "keys", 72, 4, std::move (notes));
}

// ---------------------------------------------------------------------------------------------------------------
// Effects

DemoSequence riser()
{
    return makePattern ("fx_riser_4bar", "4-Bar Riser", "fx", 128, 4, { { 60, 0.8f, 0.0, 15.5 } });
}

DemoSequence stab()
{
    return makePattern ("fx_stab", "FX Stab", "fx", 120, 4, { { 60, 0.95f, 0.0, 0.5 }, { 60, 0.9f, 8.0, 0.5 } });
}

DemoSequence pitchRise()
{
    return makePattern ("fx_pitch_rise", "Pitch Rise", "fx", 120, 4,
                        {
                            { 60, 0.7f, 0.0, 3.5 },
                            { 72, 0.75f, 4.0, 3.5 },
                            { 84, 0.82f, 8.0, 3.5 },
                            { 96, 0.9f, 12.0, 3.5 },
                        });
}

DemoSequence chromaticTension()
{
    // A cluster that grows a semitone at a time, then a tritone above the root for the last bar.
    return makePattern ("fx_tension", "Chromatic Tension", "fx", 100, 4,
                        {
                            { 59, 0.6f, 0.0, 15.5 },
                            { 60, 0.62f, 2.0, 13.5 },
                            { 61, 0.65f, 4.0, 11.5 },
                            { 62, 0.7f, 6.0, 9.5 },
                            { 63, 0.75f, 8.0, 7.5 },
                            { 66, 0.85f, 12.0, 3.5 },
                        });
}

// ---------------------------------------------------------------------------------------------------------------
// Percussion

DemoSequence fourOnTheFloor()
{
    Notes notes;
    addRun (notes, 0, 1.0, 0.4, { 60, 60, 60, 60, 60, 60, 60, 60 }, { 0.95f, 0.8f, 0.92f, 0.78f });
    return makePattern ("perc_kick", "Four on the Floor", "percussion", 128, 2, std::move (notes));
}

DemoSequence snareBackbeat()
{
    return makePattern ("perc_snare", "Snare Backbeat", "percussion", 125, 2,
                        {
                            { 62, 0.3f, 0.75, 0.1 },
                            { 62, 0.95f, 1.0, 0.3 },
                            { 62, 0.25f, 2.25, 0.1 },
                            { 62, 0.95f, 3.0, 0.3 },
                            { 62, 0.3f, 3.5, 0.1 },
                            { 62, 0.35f, 3.75, 0.1 },
                            { 62, 0.3f, 4.75, 0.1 },
                            { 62, 0.95f, 5.0, 0.3 },
                            { 62, 0.25f, 6.25, 0.1 },
                            { 62, 0.95f, 7.0, 0.3 },
                            { 62, 0.4f, 7.75, 0.1 },
                        });
}

DemoSequence hiHatSixteenths()
{
    Notes notes;
    addRun (notes, 0, 0.25, 0.125, { 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60,
                                     60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60 },
            { 0.85f, 0.35f, 0.6f, 0.35f });
    return makePattern ("perc_hihat", "Hi-Hat 16ths", "percussion", 130, 2, std::move (notes));
}

DemoSequenceLibrary::Registry buildRegistry()
{
    DemoSequenceLibrary::Registry registry;
    registry.sequences = {
        subGroove(),      funkBass(),       bass808(),         drivingBass(),   acidWalk(),         slowProgression(),
        ambientDrift(),   cinematicSwell(), etherealDrift(),   darkCluster(),   synthPopHook(),     callAndResponse(),
        anthemLead(),     acidLead(),       tranceAnthem(),    tropicalPluck(), brokenChordStabs(), rhythmicPluck(),
        marimbaPattern(), berlinSequence(), upDownArp(),       randomFeelArp(), technoArp(),        rhodesVoicings(),
        neoSoulGroove(),  balladSustain(),  riser(),           stab(),          pitchRise(),        chromaticTension(),
        fourOnTheFloor(), snareBackbeat(),  hiHatSixteenths(),
    };
    for (const auto& sequence : registry.sequences)
    {
        registry.pointers.push_back (&sequence);
        registry.ids.add (sequence.id);
    }
    return registry;
}
} // namespace

const DemoSequenceLibrary::Registry& DemoSequenceLibrary::getRegistry()
{
    static const Registry registry = buildRegistry();
    return registry;
}

const DemoSequence* DemoSequenceLibrary::getSequence (const juce::String& id)
{
    for (const auto* sequence : getRegistry().pointers)
        if (sequence->id == id)
            return sequence;
    return nullptr;
}

const std::vector<const DemoSequence*>& DemoSequenceLibrary::getAllSequences()
{
    return getRegistry().pointers;
}

const juce::StringArray& DemoSequenceLibrary::getAllIds()
{
    return getRegistry().ids;
}

std::vector<const DemoSequence*> DemoSequenceLibrary::getSequencesForClass (const juce::String& soundClass)
{
    std::vector<const DemoSequence*> matches;
    for (const auto* sequence : getRegistry().pointers)
        if (sequence->soundClass == soundClass)
            matches.push_back (sequence);
    return matches;
}

const juce::StringArray& DemoSequenceLibrary::getSoundClasses()
{
    static const juce::StringArray classes{ "bass", "pad", "lead", "pluck", "arp", "keys", "fx", "percussion" };
    return classes;
}
