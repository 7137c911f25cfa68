/*
 * Measures patch changes off the message thread on one low-priority worker. measure queues a job,
 * starting the thread if needed, and wakes it. run takes jobs in arrival order, renders the before
 * and after patches, and posts both measurements to the message thread. The destructor empties the
 * queue before stopping the thread, so at most the job in progress finishes.
 */
#include "ai/ReplyPreviewer.h"

#include "core/DiagnosticLine.h"

#include <juce_events/juce_events.h>

namespace
{
constexpr int stopWaitMs = 10000;
} // namespace

ReplyPreviewer::ReplyPreviewer() : juce::Thread ("ReplyPreview") {}

ReplyPreviewer::~ReplyPreviewer()
{
    {
        // Cleared before stopThread, so the loop finds no further job once its current render
        // ends.
        const juce::ScopedLock locked (queueLock);
        queue.clear();
    }
    stopThread (stopWaitMs);
}

void ReplyPreviewer::measure (Job job)
{
    {
        const juce::ScopedLock locked (queueLock);
        queue.push_back (std::move (job));
    }
    // Below the audio device's thread where the system honours it: a preview must never make the sound stutter.
    if (!isThreadRunning() && !startThread (juce::Thread::Priority::low))
    {
        writeDiagnosticLine ("ReplyPreviewer: no thread for the previews; the change stays unmeasured");
        const juce::ScopedLock locked (queueLock);
        queue.clear();
        return;
    }
    // Wakes a thread sleeping in wait(-1); a thread started just now finds the job when it first
    // looks at the queue.
    notify();
}

bool ReplyPreviewer::takeNextJob (Job& job)
{
    const juce::ScopedLock locked (queueLock);
    if (queue.empty())
        return false;
    job = std::move (queue.front());
    queue.pop_front();
    return true;
}

void ReplyPreviewer::run()
{
    while (!threadShouldExit())
    {
        Job job;
        if (!takeNextJob (job))
        {
            // Sleeps until measure or stopThread calls notify.
            wait (-1);
            continue;
        }

        const auto before = PatchPreview::renderAndMeasure (job.before, job.note, job.sampleRate);
        // A failed render ends the whole thread and drops the job's callback. The next measure
        // call sees the thread stopped and starts it again.
        if (threadShouldExit() || !before.rendered)
            return;
        const auto after = PatchPreview::renderAndMeasure (job.after, job.note, job.sampleRate);
        if (threadShouldExit() || !after.rendered)
            return;

        juce::MessageManager::callAsync (
            [onMeasured = std::move (job.onMeasured), before, after]
            {
                if (onMeasured)
                    onMeasured (before, after);
            });
    }
}
