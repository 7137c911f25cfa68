#include "editor/TembraLookAndFeel.h"

#include <gtest/gtest.h>

// The framework's alert box puts its icon at a negative offset, so the top of the icon is cut off by the box's
// edge. An alert window cannot be built without a screen, so the placement is checked over the sizes boxes take.
TEST (TembraLookAndFeel, AlertIconsSitInsideTheBoxLeftOfTheMessage)
{
    for (const auto& box : { juce::Rectangle<int> (0, 0, 420, 160), juce::Rectangle<int> (0, 0, 300, 110),
                             juce::Rectangle<int> (0, 0, 600, 300), juce::Rectangle<int> (0, 0, 200, 60) })
    {
        SCOPED_TRACE (box.toString());
        const auto icon = TembraLookAndFeel::alertIconArea (box);
        EXPECT_TRUE (box.toFloat().reduced (8.0f).contains (icon)) << icon.toString();
        EXPECT_LE (icon.getRight(), 80.0f) << "the message starts 80 px in";
        if (box.getHeight() >= 110)
        {
            EXPECT_GE (icon.getHeight(), 32.0f) << "big enough to see";
        }
    }
}

// A combo box as tall as the demo strip's selector still lists its items at the normal height, so most of the 33
// patterns fit on screen; a short box keeps its own height.
TEST (TembraLookAndFeel, ComboBoxListsUseTheNormalItemHeight)
{
    TembraLookAndFeel lookAndFeel;
    juce::ComboBox box;
    juce::Label label;
    for (const auto& [labelHeight, itemHeight] :
         { std::pair{ 56, TembraLookAndFeel::popupItemHeight }, std::pair{ 16, 16 } })
    {
        label.setSize (200, labelHeight);
        const auto options = lookAndFeel.getOptionsForComboBoxPopupMenu (box, label);
        EXPECT_EQ (options.getStandardItemHeight(), itemHeight);
        EXPECT_EQ (options.getMaximumNumColumns(), 1);
    }
}
