#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

class BugReportUploader;
class SessionLogger;

// The one-time upload of logs that never reached the developers: the old single prompt log and the session logs of
// earlier runs. The pass uploads them one after another, pausing between uploads, and reports whether every one
// went through; the caller remembers success so that the pass never runs again.
//
// Message thread only: every step is a direct call, a scheduled call or an upload's posted completion.
namespace LegacyLogBackfill
{
struct Item
{
    juce::File file;
    juce::String label; // sent as the upload's session header
};

// Calls `step` after `delayMs`. Tests pass their own, so the pause between uploads needs no waiting.
using Scheduler = std::function<void (int delayMs, std::function<void()> step)>;
Scheduler timerScheduler();

constexpr int pauseBetweenUploadsMs = 2000;
constexpr juce::int64 sizeCapBytes = 5000000;

// Every older log in the data folder, the current session's log excluded.
std::vector<Item> collectItems (const juce::File& dataFolder, const juce::File& currentLogFile,
                                const juce::String& installId);

// Starts the pass and returns at once. `onDone` (may be empty) gets whether every upload succeeded; empty and
// oversized files are skipped with a logged reason and do not count as failures. A pass whose uploader goes away
// stops without calling `onDone`.
void run (BugReportUploader& uploader, SessionLogger* logger, std::vector<Item> items,
          std::function<void (bool allSucceeded)> onDone, int pauseMs, juce::int64 capBytes,
          Scheduler schedule = timerScheduler());
} // namespace LegacyLogBackfill
