#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

// tembra-match --bench: how well each search method matches a built-in set of targets at the same budget, and
// how often steering fixes a missed direction. Numbers to read, not a pass or fail: it always returns 0 unless
// it could not run.
//
// The targets: seeded random patches of every class of sound (plucks, pads, leads, basses, noise hits) at
// several notes, rendered by Tembra, plus sounds Tembra did not make, synthesised here (a Karplus-Strong
// plucked string, a two-operator FM bell, a band-passed noise hit), each matched from the init patch.
namespace MatchBenchmark
{
int run (int budget, juce::int64 seed, std::ostream& out, std::ostream& err);
} // namespace MatchBenchmark
