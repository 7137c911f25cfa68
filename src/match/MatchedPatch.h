#pragma once

#include "engine/ParameterAssignments.h"

#include <juce_core/juce_core.h>

#include <vector>

// The patch file a match writes: the starting patch's values with the found ones over them, the found values
// owned by the assistant (the starting patch keeps its own owners and locks for the rest), and a conversation of
// one line that names the target.
namespace MatchedPatch
{
struct Contents
{
    std::vector<ParameterAssignment> sound; // every value, the found ones last
    std::vector<ParameterAssignment> found; // the searched values (owned by the assistant)
    juce::var startingPatch;                // the --from patch as read, or void
    juce::String targetName;                // the target's file name
    juce::String line;                      // the conversation's one line
};

juce::var toVar (const Contents& contents);

// The line the patch's conversation holds: "Matched to the sound in “kick.wav” (note 36, distance 0.41 → 0.06)."
juce::String conversationLine (const juce::String& targetName, int note, bool pitched, double before, double after);
} // namespace MatchedPatch
