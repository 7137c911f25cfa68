#pragma once

#include "visualizers/VisualizerFeed.h"

#include <atomic>

// Where a plugin's audio thread hands its blocks to the sound displays of a window that the host may close at any
// moment. The audio thread never waits: it marks the slot busy, takes whatever display is there and lets go.
// Closing the window empties the slot and waits (on the message thread) until no block is still being handed over.
class VisualizerFeedSlot
{
public:
    // Message thread.
    void attach (VisualizerFeed& feed, double sampleRate) noexcept
    {
        feed.setSampleRate (sampleRate);
        current.store (&feed);
    }

    void detach() noexcept
    {
        current.store (nullptr);
        // Sequentially consistent on both sides: once this sees the slot free, the audio thread has either finished
        // with the old display or will find the slot empty.
        while (busy.load())
            std::this_thread::yield();
    }

    // Audio thread.
    void push (const juce::AudioBuffer<float>& buffer, int numSamples, const VoiceModFrame& frame) noexcept
    {
        busy.store (true);
        if (auto* feed = current.load())
            feed->pushAudioBlock (buffer, 0, numSamples, frame);
        busy.store (false);
    }

    void setSampleRate (double sampleRate) noexcept
    {
        busy.store (true);
        if (auto* feed = current.load())
            feed->setSampleRate (sampleRate);
        busy.store (false);
    }

private:
    std::atomic<VisualizerFeed*> current{ nullptr };
    std::atomic<bool> busy{ false };
};
