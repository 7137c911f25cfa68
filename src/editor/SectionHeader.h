#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The title strip of a panel section.
class SectionHeader : public juce::Component
{
public:
    explicit SectionHeader (const juce::String& titleText) : title (titleText) {}

    void paint (juce::Graphics&) override;

private:
    juce::String title;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionHeader)
};
