#pragma once

#include "engine/ParameterAssignments.h"
#include "match/SoundDirections.h"
#include "render/SoundMeasurement.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <vector>

// The heavy half of matching a sound and of steering one by ear: what the instrument's match runner hands to a
// worker thread. Everything here runs off the message thread, renders on its own offline engines and never touches
// the live tree, so the sound the user hears only changes when the runner applies a result.
class SoundMatchWork
{
public:
    virtual ~SoundMatchWork() = default;

    // Called from the worker with the fraction done (0 to 1); cheap, any thread.
    using ProgressCallback = std::function<void (double fraction)>;
    using CancelFlag = std::atomic<bool>;

    struct Outcome
    {
        // Non-empty: nothing was found, and this says why in the user's words.
        juce::String error;
        // Something the user should know about a result that was found ("no stable pitch: matched at note 60").
        juce::String notice;
        bool cancelled = false;
        // The whole sound found, every tree parameter; locked ones at the values they started with.
        std::vector<ParameterAssignment> sound;
        // How the aim and the result measure, on the same note for the same time.
        SoundFigures aimed;
        SoundFigures reached;
        // The distance from the start and from the result to the aim (the matcher's own scale).
        double distanceBefore = 0.0;
        double distanceAfter = 0.0;
        int note = 60;
    };

    struct MatchRequest
    {
        juce::File target;
        std::vector<ParameterAssignment> start; // the sound as it stands
        std::set<juce::String> locked;          // never moved
        double sampleRate = 48000.0;
    };

    // Reads the target file and searches for the sound closest to it.
    virtual Outcome match (const MatchRequest&, const CancelFlag& cancel, const ProgressCallback& progress) = 0;

    struct SteerRequest
    {
        std::vector<ParameterAssignment> start;
        std::vector<juce::String> searched; // the only parameters that may move
        SoundDirection direction;           // the measure to move, and which way
        // The sound before the reply that missed: the measure must move away from here. None: from `start`.
        std::optional<SoundFigures> askedFrom;
        int note = 60;
        double sampleRate = 48000.0;
    };

    // Looks for a sound that moves the asked measure the asked way while the others hold. `aimed` in the outcome is
    // the start's figures.
    virtual Outcome steer (const SteerRequest&, const CancelFlag& cancel, const ProgressCallback& progress) = 0;
};
