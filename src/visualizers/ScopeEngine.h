#pragma once

#include "visualizers/BlockHandOver.h"

// Hands 1024-sample snapshots of one channel to the oscilloscope.
class ScopeEngine
{
public:
    static constexpr int snapshotSize = 1024;

    void pushSamples (const float* samples, int count) noexcept;
    bool getSnapshot (float* output) noexcept;

    // The first rising zero crossing within the first maxSearch samples (index i with data[i-1] < 0 <= data[i]),
    // or 0 when there is none: the oscilloscope starts its trace there so a steady wave stands still.
    static int findTriggerOffset (const float* data, int numSamples, int maxSearch) noexcept;

private:
    BlockHandOver<snapshotSize, 1> handOver;
};
