#pragma once

#include "match/ParameterSearch.h"
#include "match/SoundDirections.h"

#include <optional>

// "Fix it": when a change missed the direction the user asked for ("brighter" came out no brighter), search only
// the parameters that change set for values that do move the asked measure past the direction table's threshold,
// while every other measure stays within ±10 % of the sound as it is. The candidates are the assistant's own
// previews (PatchPreview's note and length), rendered on all cores below the audio thread's priority.
//
// Blocks the calling thread (a worker of the app, never the audio thread); `progress` comes on that thread and
// cancel works as for ParameterSearch.
namespace SoundSteering
{
constexpr double heldWithin = 0.10; // the other measures may move this much (relative), and no more

struct Request
{
    std::vector<ParameterAssignment> sound;          // the whole sound as it is now (over defaults)
    std::vector<const ParameterDefinition*> changed; // the parameters the reply changed: unlocked, the assistant's
    SoundDirection direction;                        // the asked direction, a row of the direction table
    // The figures the asked measure must move away from: the sound before the reply, whose direction missed.
    // None: the sound as it is now.
    std::optional<SoundFigures> askedFrom;
    int note = 60;
    double sampleRate = 44100.0;
    int budget = 192;              // previews, the current sound's included
    double timeLimitSeconds = 4.0; // stops after the round that passes it (0: none)
    juce::int64 seed = 1;
    int workers = 0; // 0: one per core
};

struct Result
{
    bool found = false;
    juce::String message; // when not found: why, in words for the user ("Could not make it brighter ...")
    std::vector<ParameterAssignment> values; // when found: the new value of every changed parameter
    SoundFigures before;                     // the sound as it was
    SoundFigures after;                      // the sound with `values` (when found)
    SoundFigures askedFrom;
    int renders = 0;
    double elapsedSeconds = 0.0;
    bool cancelled = false;
};

Result steer (const Request& request, const ParameterSearch::Cancel& cancel,
              const ParameterSearch::ProgressCallback& progress = {});

// Whether `after` does what the steering promises: the asked measure moved the asked way from `askedFrom` by more
// than the table's threshold, and every other measure lies within `heldWithin` of `before`.
bool succeeded (const SoundDirection& direction, const SoundFigures& askedFrom, const SoundFigures& before,
                const SoundFigures& after);
} // namespace SoundSteering
