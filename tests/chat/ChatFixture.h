#pragma once

#include "editor/TembraLookAndFeel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Colours compared channel by channel, allowing for blending at the edges of shapes.
inline bool sameColour (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    const auto close = [tolerance] (juce::uint8 p, juce::uint8 q) { return std::abs ((int) p - (int) q) <= tolerance; };
    return close (a.getRed(), b.getRed()) && close (a.getGreen(), b.getGreen()) && close (a.getBlue(), b.getBlue());
}

// Tembra's look and feel installed as the process-wide default, as the main component does, so chat components
// made in a test are drawn as the user sees them.
class ChatFixture : public ::testing::Test
{
protected:
    ChatFixture() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }

    ~ChatFixture() override
    {
        // Deliver the scrolls the components queued; they find their targets gone and do nothing.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    static juce::File imageFile (const juce::String& name)
    {
        return juce::File (TEMBRA_BINARY_DIR).getChildFile (name);
    }

    TembraLookAndFeel lookAndFeel;
};
