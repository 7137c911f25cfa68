#pragma once

#include "visualizers/AttributionSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What the five displays share: the ownership colours they paint with and a 30 Hz refresh that runs only while
// the display is on screen (a hidden display has nothing new to show, and idle timers cost CPU).
class VisualizerDisplay : public juce::Component, public juce::Timer
{
public:
    static constexpr int refreshHz = 30;

    VisualizerDisplay();

    AttributionSnapshot snapshot;

    void visibilityChanged() override { updateRefresh(); }
    void parentHierarchyChanged() override { updateRefresh(); }

protected:
    // The plot area: the bounds less one pixel all round; empty when there is nothing to draw into.
    juce::Rectangle<float> plotArea() const { return getLocalBounds().toFloat().reduced (1.0f); }
    static bool isEmpty (juce::Rectangle<float> area) { return area.getWidth() <= 0.0f || area.getHeight() <= 0.0f; }

private:
    void updateRefresh();
};
