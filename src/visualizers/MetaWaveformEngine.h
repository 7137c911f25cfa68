#pragma once

#include "engine/VoiceModFrame.h"

#include <array>
#include <atomic>
#include <cstdint>

// Summarises the sound into one slot per 256 samples (its lowest and highest sample plus what the voice was
// doing), kept in a ring of 512 slots that the scrolling waveform reads.
class MetaWaveformEngine
{
public:
    static constexpr int samplesPerSlot = 256;
    static constexpr int ringSize = 512;

    struct Slot
    {
        float minSample = 0.0f;
        float maxSample = 0.0f;
        float lfoAmount = 0.0f;
        float glideAmount = 0.0f;
        std::uint8_t ampStage = 0;
        std::uint8_t tailKind = 0;
    };

    // Audio thread.
    void pushSamples (const float* samples, int count, const VoiceModFrame& frame) noexcept;

    // Message thread: the most recent min(wanted, ringSize) slots, oldest first; slots older than the first
    // completed one read as zero. Returns the number written.
    int readRecent (Slot* output, int wanted) const noexcept;

    // Message thread: forgets the history (the write counter keeps counting).
    void clear() noexcept;

    // Which effect tail is sounding while the dry signal is silent: 0 none, bit 0 delay, bit 1 reverb.
    static std::uint8_t effectTailKind (const VoiceModFrame& frame) noexcept;

private:
    std::array<Slot, ringSize> ring{};
    Slot accumulating{};
    int samplesInSlot = 0;
    std::atomic<std::int32_t> writeCounter{ 0 };
};
