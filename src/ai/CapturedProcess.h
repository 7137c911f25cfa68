#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <functional>

// What a child process printed and how it ended.
struct CapturedProcessResult
{
    bool started = false;    // false when the program could not be run at all (missing, not executable)
    bool killed = false;     // it outlived its time limit and was stopped
    bool overflowed = false; // it printed more than the caller would read and was stopped
    bool cancelled = false;  // the caller asked for it to stop, and it was stopped
    bool refused = false;    // the output reader wanted no more of it, and it was stopped
    int exitCode = -1;       // valid when it ended by itself
    juce::String output;     // standard output and standard error, in the order written
};

// Limits on one run. A process is killed as soon as any of them is reached, so the caller never waits longer than
// the time limit, never holds more than `maxOutputBytes` of its output, and gets control back within a few tens of
// milliseconds after `cancelled` turns true.
struct CapturedProcessLimits
{
    int timeLimitMs = 30000;
    size_t maxOutputBytes = 2 * 1024 * 1024;
    const std::atomic<bool>* cancelled = nullptr; // may be null: not cancellable
    // Sees the output as it arrives, before it is collected; returning false stops the process. May be empty.
    std::function<bool (const char* data, size_t size)> onOutput;
};

// Runs a program found through PATH with the given arguments (the first one is the program name) and collects
// everything it prints until it ends. Output is drained while the process runs, so a long reply cannot fill the
// pipe and stall it.
CapturedProcessResult runCapturedProcess (const juce::StringArray& arguments, const CapturedProcessLimits& limits);
