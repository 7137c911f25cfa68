#pragma once

#include "visualizers/ScopeEngine.h"
#include "visualizers/VisualizerDisplay.h"

#include <array>
#include <atomic>

// The wave shape, held still by starting at a rising zero crossing, coloured by the envelope stage, the LFO and
// a sounding effect tail.
class ScopeDisplay : public VisualizerDisplay
{
public:
    ScopeEngine engine;
    // Written from each block's modulation frame on the audio thread.
    std::atomic<int> ampStage{ 0 };
    std::atomic<int> tailKind{ 0 };
    std::atomic<float> lfoAmount{ 0.0f };

    void setColours (juce::Colour background, juce::Colour trace);

    void timerCallback() override;
    void paint (juce::Graphics&) override;

private:
    std::array<float, ScopeEngine::snapshotSize> samples{};
    juce::Colour backgroundColour = Theme::panel;
    juce::Colour traceColour = Theme::accentCyan;
};
