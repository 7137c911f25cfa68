/*
 * Runs each provider request on its own detached thread and keeps a process-wide count of running
 * workers, so shutdown can wait for them. The counter is raised before the thread is launched and
 * lowered after the thread has posted its response to the message thread. waitForProviderWorkers
 * sleeps on the condition variable until the count reaches zero or the timeout passes. A failed
 * launch lowers the count again and posts the fallback response, so the callback still runs once.
 */
#include "ai/ProviderWorker.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{
struct RunningWorkers
{
    std::mutex lock;
    std::condition_variable finished;
    int count = 0;
};

// Never destroyed: a worker may still finish while the program's statics are being torn down.
RunningWorkers& runningWorkers()
{
    static auto* workers = new RunningWorkers();
    return *workers;
}

void workerStarted()
{
    auto& workers = runningWorkers();
    const std::lock_guard<std::mutex> hold (workers.lock);
    ++workers.count;
}

void workerFinished()
{
    auto& workers = runningWorkers();
    {
        const std::lock_guard<std::mutex> hold (workers.lock);
        --workers.count;
    }
    workers.finished.notify_all();
}

void deliverOnMessageThread (AIResponseCallback callback, AIResponse response)
{
    juce::MessageManager::callAsync (
        [callback = std::move (callback), response = std::move (response)]
        {
            if (callback)
                callback (response);
        });
}
} // namespace

void runProviderWorker (const juce::String& threadName, std::function<AIResponse()> work, AIResponseCallback callback,
                        const AIResponse& responseIfNotStarted)
{
    // Held behind a shared pointer so the callback can be reached from the thread's lambda or,
    // when the launch fails, from this function.
    auto shared = std::make_shared<AIResponseCallback> (std::move (callback));
    // Counted before the launch, so a waiter cannot see zero between the launch and the thread's
    // first step.
    workerStarted();
    const bool launched = juce::Thread::launch (
        [threadName, work = std::move (work), shared]
        {
            // Linux keeps at most 15 characters of a thread name and refuses longer ones outright.
            juce::Thread::setCurrentThreadName (threadName.substring (0, 15));
            // The response is queued before the count drops, so a waiter that returns true may
            // still have a delivery pending on the message thread.
            deliverOnMessageThread (std::move (*shared), work());
            workerFinished();
        });

    if (!launched)
    {
        workerFinished();
        deliverOnMessageThread (std::move (*shared), responseIfNotStarted);
    }
}

bool waitForProviderWorkers (int timeoutMs)
{
    auto& workers = runningWorkers();
    std::unique_lock<std::mutex> hold (workers.lock);
    // The predicate is checked under the lock on every wake-up, so spurious wake-ups are ignored.
    // The result is false when the timeout ends with workers still counted.
    return workers.finished.wait_for (hold, std::chrono::milliseconds (timeoutMs), [&] { return workers.count == 0; });
}
