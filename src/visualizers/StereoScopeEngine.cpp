/*
 * Wraps a two-channel BlockHandOver so left and right samples move together, and rotates a stereo
 * pair into mid/side coordinates for plotting.
 */
#include "visualizers/StereoScopeEngine.h"

void StereoScopeEngine::pushSamples (const float* left, const float* right, int count) noexcept
{
    const float* channels[] = { left, right };
    handOver.push (channels, count);
}

bool StereoScopeEngine::getSnapshot (float* leftOutput, float* rightOutput) noexcept
{
    float* outputs[] = { leftOutput, rightOutput };
    return handOver.take (outputs);
}

juce::Point<float> StereoScopeEngine::toGoniometerPoint (float left, float right) noexcept
{
    // The factor is 1/sqrt(2). Left = right = 0.5 gives (0, 0.707), which is vertical; left = 0.5,
    // right = -0.5 gives (0.707, 0), which is horizontal.
    constexpr float rotation = 0.70710677f;
    return { (left - right) * rotation, (left + right) * rotation };
}
