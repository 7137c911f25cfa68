#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The key to the colours every control is drawn in: who set its value (the default, Tembra, you) and the gold of a
// lock. A hover explains it in a sentence.
class OwnerColourKey : public juce::Component, public juce::SettableTooltipClient
{
public:
    OwnerColourKey();

    struct Entry
    {
        juce::Colour colour;
        juce::String word;
    };
    static const std::vector<Entry>& entries();

    // The width in which every entry reads whole.
    static int preferredWidth();

    void paint (juce::Graphics&) override;
};
