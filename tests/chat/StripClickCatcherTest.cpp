#include "ChatFixture.h"
#include "support/PaintedImage.h"

#include "chat/StripClickCatcher.h"
#include "ui/Theme.h"

namespace
{
class StripClickCatcherTest : public ChatFixture
{
};
} // namespace

TEST_F (StripClickCatcherTest, DrawsItsMarkInTheCornerAndTakesClicks)
{
    StripClickCatcher catcher;
    catcher.setSize (297, 44);

    juce::Image image (juce::Image::ARGB, 297, 44, true);
    {
        juce::Graphics g (image);
        catcher.paint (g);
    }
    // The mark sits in the 15-pixel corner box at the top right; the rest of the strip is left to the display.
    int markPixels = 0;
    int elsewhere = 0;
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 297; ++x)
        {
            const auto painted = image.getPixelAt (x, y).getAlpha() > 0;
            const auto inCorner = x >= 297 - 15 && y < 15;
            (inCorner ? markPixels : elsewhere) += painted ? 1 : 0;
        }
    EXPECT_GT (markPixels, 10);
    EXPECT_EQ (elsewhere, 0);

    int clicks = 0;
    catcher.onClick = [&] { ++clicks; };
    const auto position = juce::Point<float> (100.0f, 20.0f);
    const auto now = juce::Time::getCurrentTime();
    catcher.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                                         juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &catcher,
                                         &catcher, now, position, now, 1, false));
    EXPECT_EQ (clicks, 1);

    // A tiny strip still paints without trouble.
    catcher.setSize (4, 3);
    juce::Image tiny (juce::Image::ARGB, 4, 3, true);
    juce::Graphics g (tiny);
    EXPECT_NO_FATAL_FAILURE (catcher.paint (g));
}
