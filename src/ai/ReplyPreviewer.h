#pragma once

#include "render/PatchPreview.h"

#include <juce_core/juce_core.h>

#include <deque>
#include <functional>
#include <vector>

// Renders and measures the sound before and after an assistant's change, one change after another, on its own
// thread: the chat shows the lesson at once and the measures follow a moment later. Nothing here touches the
// audio thread's processor; each preview runs through an engine of its own.
class ReplyPreviewer : private juce::Thread
{
public:
    struct Job
    {
        std::vector<ParameterAssignment> before, after;
        int note = 60;
        double sampleRate = 48000.0;
        // Called on the message thread once both previews are measured; not at all when the previewer is
        // destroyed first.
        std::function<void (const PatchPreview::Result& before, const PatchPreview::Result& after)> onMeasured;
    };

    ReplyPreviewer();
    // Waits for the preview under way (at most about a second of rendering) and drops those not started.
    ~ReplyPreviewer() override;

    // Message thread. Queues the job and returns at once.
    void measure (Job job);

private:
    void run() override;
    bool takeNextJob (Job& job);

    juce::CriticalSection queueLock;
    std::deque<Job> queue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReplyPreviewer)
};
