#pragma once

#include "ai/AIProvider.h"

// Runs `work` on a new thread called `threadName` and hands its response to `callback` on the message thread.
// Nobody holds or waits for the thread; it disposes of itself when done. If no thread can be started, the
// callback still gets `responseIfNotStarted`, so every request is answered exactly once.
void runProviderWorker (const juce::String& threadName, std::function<AIResponse()> work, AIResponseCallback callback,
                        const AIResponse& responseIfNotStarted);

// Waits up to `timeoutMs` for every worker started above to finish; true when none is left running. A worker still
// running when the program exits or the plugin is unloaded would run on in code and framework state that are gone.
bool waitForProviderWorkers (int timeoutMs);

// Waits for the workers when it goes: a member placed before the service that starts them outlives it.
struct ProviderWorkersWaitOnExit
{
    static constexpr int timeoutMs = 5000;
    ProviderWorkersWaitOnExit() = default;
    ProviderWorkersWaitOnExit (const ProviderWorkersWaitOnExit&) = delete;
    ProviderWorkersWaitOnExit& operator= (const ProviderWorkersWaitOnExit&) = delete;
    ~ProviderWorkersWaitOnExit() { waitForProviderWorkers (timeoutMs); }
};
