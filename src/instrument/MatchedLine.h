#pragma once

#include "render/SoundMeasurement.h"

#include <juce_core/juce_core.h>

// The line under a matched sound: how close the result came to the recording in the measures a musician hears,
// "Matched: brightness within 4 %, attack 12 ms (target 10 ms), release 0.8 s (target 0.9 s)".
namespace MatchedLine
{
juce::String describe (const SoundFigures& aimed, const SoundFigures& reached);
} // namespace MatchedLine
