#pragma once

#include <algorithm>
#include <array>
#include <atomic>

// One channel's hand-over from the audio thread to the message thread: samples are collected into a fixed buffer;
// each full buffer is copied to the reader's side when the reader has taken the previous one, otherwise dropped.
// The ready flag is the only synchronisation, so the audio thread never waits, allocates or locks.
template <int Size, int Channels>
class BlockHandOver
{
public:
    static constexpr int size = Size;

    // Audio thread. `channels` holds one pointer per channel; a count of 0 or less does nothing.
    void push (const float* const* channels, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            for (int c = 0; c < Channels; ++c)
                collecting[(size_t) c][(size_t) writeIndex] = channels[c][i];
            if (++writeIndex < Size)
                continue;
            writeIndex = 0;
            // The reader has not collected the last block: this one is dropped rather than overwriting it.
            if (ready.load())
                continue;
            for (int c = 0; c < Channels; ++c)
                published[(size_t) c] = collecting[(size_t) c];
            ready.store (true);
        }
    }

    // Message thread: copies the published block out and frees the slot; false when nothing new was ready.
    bool take (float* const* outputs) noexcept
    {
        if (!ready.load())
            return false;
        for (int c = 0; c < Channels; ++c)
            std::copy (published[(size_t) c].begin(), published[(size_t) c].end(), outputs[c]);
        ready.store (false);
        return true;
    }

private:
    std::array<std::array<float, Size>, Channels> collecting{};
    std::array<std::array<float, Size>, Channels> published{};
    int writeIndex = 0; // audio thread only
    std::atomic<bool> ready{ false };
};
