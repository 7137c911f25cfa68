#pragma once

#include "match/TargetAnalysis.h"
#include "render/SoundMeasurement.h"

// The measured line under a match: how close the found sound came to the target in the figures a musician
// reads ("Matched: brightness within 4 %, attack 12 ms (target 10 ms), release 0.8 s (target 0.9 s)").
namespace MatchedLine
{
// The target's figures, measured like a preview: its note-off is where the analysis found the release.
SoundFigures targetFigures (const TargetAnalysis::Target& target);

juce::String describe (const SoundFigures& target, const SoundFigures& matched);
} // namespace MatchedLine
