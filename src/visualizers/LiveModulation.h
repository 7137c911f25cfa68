#pragma once

#include "engine/VoiceModFrame.h"
#include "visualizers/AttributionSnapshot.h"

#include <atomic>

// What the sounding voice does right now, copied from every block's modulation frame on the audio thread and read
// by painting on the message thread. Separate single-word atomics: a paint may mix values from two blocks, which
// tints the colours wrongly for at most one frame, and nobody ever waits.
struct LiveModulation
{
    std::atomic<float> liveCutoffHz{ 0.0f };
    std::atomic<float> baseCutoffHz{ 0.0f };
    std::atomic<float> noteFrequencyHz{ 0.0f };
    std::atomic<float> lfoAmount{ 0.0f };
    std::atomic<int> lfoTarget{ 0 };
    std::atomic<bool> voiceActive{ false };
    std::atomic<bool> lfoOnFilter{ false };

    // Audio thread.
    void storeFrom (const VoiceModFrame& frame, bool withNoteFrequency) noexcept;

    // The stored ownership colours bent by the live modulation: a swept cutoff moves the filter border and tints
    // it towards whoever sweeps it; an LFO on the source tints the source.
    AttributionSnapshot apply (const AttributionSnapshot& snapshot) const;
};
