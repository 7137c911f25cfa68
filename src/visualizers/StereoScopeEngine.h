#pragma once

#include "visualizers/BlockHandOver.h"

#include <juce_graphics/juce_graphics.h>

// Hands 1024-sample snapshots of both channels, taken at the same instants, to the goniometer.
class StereoScopeEngine
{
public:
    static constexpr int snapshotSize = 1024;

    void pushSamples (const float* left, const float* right, int count) noexcept;
    bool getSnapshot (float* leftOutput, float* rightOutput) noexcept;

    // Mid/side rotation by 45 degrees: mono sound stands vertical, anti-phase lies horizontal.
    static juce::Point<float> toGoniometerPoint (float left, float right) noexcept;

private:
    BlockHandOver<snapshotSize, 2> handOver;
};
