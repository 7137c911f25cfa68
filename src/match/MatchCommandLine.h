#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

// tembra-match: finds a patch that sounds like a recorded note.
//   tembra-match TARGET [-o patch.json] [--from patch.json] [--budget N | --seconds S] [--seed N] [--note auto|N]
//   tembra-match --bench [--budget N] [--seed N]
namespace MatchCommandLine
{
struct Command
{
    juce::File target;
    juce::File output; // default: TARGET's name with "-matched.json", in the current folder
    juce::File startingPatch;
    int budget = 0;       // 0: the default budget
    double seconds = 0.0; // 0: no time limit
    juce::int64 seed = 1;
    int note = -1; // -1: found in the target
    bool bench = false;
    bool showHelp = false;
    bool showVersion = false;
};

constexpr int defaultBudget = 1200;
constexpr int exitBadInput = 2;
constexpr int exitFailed = 1;

juce::Result parse (const juce::StringArray& arguments, Command& command);
juce::String usage();

// Runs a parsed command; progress goes to `err`, the summary to `out`. Returns the exit status.
int run (const Command& command, std::ostream& out, std::ostream& err);
} // namespace MatchCommandLine
