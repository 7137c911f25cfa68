#include "app/DialogCentring.h"

#include <gtest/gtest.h>

// A dialog lands on the middle of the Tembra window, never off the screen, wherever the window stands.
TEST (DialogCentring, DialogsCentreOnTheWindowAndStayOnTheScreen)
{
    const juce::Rectangle<int> screen (0, 0, 1920, 1080);
    struct Case
    {
        juce::Rectangle<int> window;
        juce::Rectangle<int> expected;
    };
    const Case cases[] = {
        { { 100, 100, 1250, 700 }, { 525, 350, 400, 200 } },   // centred on the window
        { { 1500, 900, 1000, 600 }, { 1520, 880, 400, 200 } }, // window hangs off the bottom right: kept on screen
        { { -600, -300, 1000, 600 }, { 0, 0, 400, 200 } },     // and off the top left
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.window.toString());
        EXPECT_EQ (DialogCentring::centredOn ({ 0, 0, 400, 200 }, c.window, screen), c.expected);
    }
}
