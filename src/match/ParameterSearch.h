#pragma once

#include "match/SearchMethods.h"
#include "match/SoundDistance.h"
#include "render/OfflineRenderer.h"

#include "engine/ParameterAssignments.h"

#include <atomic>
#include <functional>
#include <vector>

// Finds the values of some parameters that make one note sound like a target, by rendering candidates through
// the offline engine (never the audio device) on all cores, below the audio thread's priority.
//
// Use from any thread but the audio thread, typically a worker the app starts for it: run() blocks until the
// search ends and calls `progress` on that same thread after every round of renders. cancel() may come from any
// thread; a cancelled search returns no values, so the caller changes nothing.
namespace ParameterSearch
{
// The note every candidate plays: the target's pitch and timing.
struct Note
{
    int midiNote = 60;
    double holdSeconds = 1.0;   // note-off this long after the start
    double lengthSeconds = 2.0; // the whole render, release included
    float velocity = 0.8f;
    double sampleRate = 44100.0;
};

struct Request
{
    std::vector<ParameterAssignment> startingSound;   // the whole sound the search starts from (over defaults)
    std::vector<const ParameterDefinition*> searched; // the parameters it may move: the caller leaves out locked ones
    Note note;
    SoundDistance::Features target; // analysed with `options` at note.sampleRate
    SoundDistance::Options options;

    int budget = 1200;             // renders, the starting sound's included
    double timeLimitSeconds = 0.0; // 0: no limit; otherwise the search stops after the round that passes it
    juce::int64 seed = 1;          // the same seed and budget give the same result
    SearchMethodKind method = SearchMethodKind::cmaes;
    int workers = 0; // 0: one per core
};

struct Progress
{
    double fractionDone = 0.0; // of the budget, or of the time limit when that is nearer
    double bestDistance = 0.0;
    int renders = 0;
    double elapsedSeconds = 0.0;
};

enum class Outcome
{
    finished,  // the whole budget was spent
    timeLimit, // stopped at the time limit with the best found so far
    cancelled, // stopped by cancel(): `values` is empty
    failed     // nothing could be searched: see `error`
};

struct Result
{
    Outcome outcome = Outcome::failed;
    juce::String error;
    std::vector<ParameterAssignment> values; // the best value of every searched parameter, in `searched` order
    double startDistance = 0.0;              // of the starting sound
    double bestDistance = 0.0;
    int renders = 0;
    double elapsedSeconds = 0.0;

    bool hasValues() const noexcept { return outcome == Outcome::finished || outcome == Outcome::timeLimit; }
};

// A flag a caller holds to stop a running search.
struct Cancel
{
    std::atomic<bool> requested{ false };
    void cancel() noexcept { requested = true; }
};

using ProgressCallback = std::function<void (const Progress&)>;

Result run (const Request& request, const Cancel& cancel, const ProgressCallback& progress = {});

// The render request of one candidate.
RenderRequest renderRequestFor (const std::vector<ParameterAssignment>& sound, const Note& note);
} // namespace ParameterSearch
