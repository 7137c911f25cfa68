#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Keeps the sessions folder from growing without end: every instrument that opens a log (the app, each plugin
// instance a host makes) trims the folder to the newest logs within a count and a size. Logs still waiting for an
// upload are kept ahead of the others, so pruning never takes a log the diagnostics service has not had yet while
// an older, already sent one stays.
namespace SessionLogPruning
{
struct Limits
{
    int maxFiles = 200;
    juce::int64 maxBytes = 50 * 1024 * 1024;
};

// Deletes the session logs ("session_*.jsonl") of `folder` beyond the limits, oldest first; `current` (the log
// being written) is never deleted and counts towards the limits. Returns how many were deleted.
int prune (const juce::File& folder, const juce::File& current, Limits limits,
           const std::function<bool (const juce::File&)>& isWaitingForUpload = {});
} // namespace SessionLogPruning
