/*
 * Wraps a one-channel BlockHandOver: the audio thread pushes blocks in, and the display passes on
 * take's result when it asks for a snapshot.
 */
#include "visualizers/ScopeEngine.h"

void ScopeEngine::pushSamples (const float* samples, int count) noexcept
{
    const float* channels[] = { samples };
    handOver.push (channels, count);
}

bool ScopeEngine::getSnapshot (float* output) noexcept
{
    float* outputs[] = { output };
    return handOver.take (outputs);
}

int ScopeEngine::findTriggerOffset (const float* data, int numSamples, int maxSearch) noexcept
{
    const int n = std::min (numSamples, maxSearch);
    // Starts at 1 because each test compares a sample with the one before it.
    for (int i = 1; i < n; ++i)
        if (data[i - 1] < 0.0f && data[i] >= 0.0f)
            return i;
    return 0;
}
