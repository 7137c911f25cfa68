#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A transparent layer over the visualizer strip: one click anywhere on it pops the visualizer out (or docks it
// again). It draws a small "expand" mark in its top-right corner so the strip reads as clickable.
class StripClickCatcher : public juce::Component, public juce::SettableTooltipClient
{
public:
    StripClickCatcher();

    std::function<void()> onClick;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StripClickCatcher)
};
