#pragma once

#include <juce_core/juce_core.h>

#include <vector>

struct HostOptions
{
    juce::String command; // measure, two-instances, alloc, churn, choices, values or steps
    juce::File plugin;    // a .vst3 or .lv2 bundle
    juce::File state;     // state: a saved plugin state to restore
    std::vector<double> rates;
    int blockSize = 512;
    double seconds = 1.0;
    int cycles = 200; // churn: instances made and ended
};

// Runs one command and returns its report: what was measured, and a "failures" list that is empty when every
// check passed.
juce::var runHostCommand (const HostOptions& options);

// The report's failures (an empty list when there are none).
const juce::Array<juce::var>& failuresOf (const juce::var& report);
