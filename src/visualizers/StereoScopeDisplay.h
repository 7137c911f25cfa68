#pragma once

#include "visualizers/StereoScopeEngine.h"
#include "visualizers/VisualizerDisplay.h"

#include <array>

// The stereo image as a goniometer: mono stands upright, width leans sideways. Striped by the owners' shares and
// tinted towards the stereo-width owner as the sound widens.
class StereoScopeDisplay : public VisualizerDisplay
{
public:
    StereoScopeEngine engine;

    void setColours (juce::Colour background, juce::Colour trace);

    void timerCallback() override;
    void paint (juce::Graphics&) override;

private:
    std::array<float, StereoScopeEngine::snapshotSize> left{}, right{};
    juce::Colour backgroundColour = Theme::panel;
    juce::Colour traceColour = Theme::accentCyan;
};
