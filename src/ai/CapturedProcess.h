#pragma once

#include <juce_core/juce_core.h>

// What a child process printed and how it ended.
struct CapturedProcessResult
{
    bool started = false; // false when the program could not be run at all (missing, not executable)
    bool killed = false;  // it outlived its time limit and was stopped
    int exitCode = -1;    // valid when it ended by itself
    juce::String output;  // standard output and standard error, in the order written
};

// Runs a program found through PATH with the given arguments (the first one is the program name) and collects
// everything it prints until it ends. Output is drained while the process runs, so a long reply cannot fill the
// pipe and stall it. A process still running when `timeLimitMs` is over is killed, so the caller never waits
// longer than that.
CapturedProcessResult runCapturedProcess (const juce::StringArray& arguments, int timeLimitMs);
