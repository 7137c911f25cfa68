#pragma once

#include "ai/AIProvider.h"

// Runs `work` on a new thread called `threadName` and hands its response to `callback` on the message thread.
// Nobody holds or waits for the thread; it disposes of itself when done. If no thread can be started, the
// callback still gets `responseIfNotStarted`, so every request is answered exactly once.
void runProviderWorker (const juce::String& threadName, std::function<AIResponse()> work, AIResponseCallback callback,
                        const AIResponse& responseIfNotStarted);
