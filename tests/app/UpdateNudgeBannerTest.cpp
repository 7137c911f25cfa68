#include "app/UpdateNudgeBanner.h"
#include "support/PaintedImage.h"

#include <gtest/gtest.h>

TEST (UpdateNudgeBanner, LaysOutMessageLinkAndCloseButtonFromItsSize)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> label, link, close;
    };
    // For width 900 the close button starts at 870, so c = 870 - 16 = 854. The label takes
    // round(0.55 x 854) + 80 = 550 and ends at 562, and the link runs from there to 866, four
    // pixels short of the close button. At width 20, c is negative, so the label and the link both
    // shrink to zero width at x 12 and the close button starts at -10.
    const Case cases[] = {
        // c = 1220 - 16 = 1204; the label takes min(c, round(0.55 c) + 80) = 742.
        { 1250, 30, { 12, 0, 742, 30 }, { 754, 0, 462, 30 }, { 1220, 0, 30, 30 } },
        { 900, 30, { 12, 0, 550, 30 }, { 562, 0, 304, 30 }, { 870, 0, 30, 30 } },
        // Narrow: the label gets all the room there is, the link none.
        { 150, 30, { 12, 0, 104, 30 }, { 116, 0, 0, 30 }, { 120, 0, 30, 30 } },
        { 20, 30, { 12, 0, 0, 30 }, { 12, 0, 0, 30 }, { -10, 0, 30, 30 } },
    };
    for (const auto& c : cases)
    {
        // Layout comes only from setSize below: the close button sits at the right edge and the
        // label starts 12 pixels in. The link gets whatever width the label leaves.
        UpdateNudgeBanner banner ("1.0.3", "https://tembra.example.com/download", [] {});
        banner.setSize (c.width, c.height);
        EXPECT_EQ (banner.getMessageLabel().getBounds(), c.label) << c.width;
        EXPECT_EQ (banner.getLink().getBounds(), c.link) << c.width;
        EXPECT_EQ (banner.getCloseButton().getBounds(), c.close) << c.width;
    }
}

TEST (UpdateNudgeBanner, SaysWhatIsNewAndLinksOnlyToAnHttpsPage)
{
    int dismissed = 0;
    // The callback counts dismissals, so the test can check that one click on the close button
    // calls it exactly once.
    UpdateNudgeBanner banner ("1.0.3", "https://tembra.example.com/download", [&] { ++dismissed; });
    EXPECT_EQ (banner.getMessageLabel().getText(), "A newer version of Tembra is available (1.0.3).");
    // With an empty version the parenthesised part is dropped completely.
    EXPECT_EQ (UpdateNudgeBanner::messageFor (""), "A newer version of Tembra is available.");
    EXPECT_EQ (banner.getLink().getButtonText(), "Get the update");
    EXPECT_EQ (banner.getLink().getURL().toString (false), "https://tembra.example.com/download");
    EXPECT_EQ (banner.getLink().getTooltip(), "Open the Tembra download page in your browser.");
    EXPECT_EQ (banner.getCloseButton().getButtonText(), juce::String (juce::CharPointer_UTF8 ("\xc3\x97")));
    EXPECT_EQ (banner.getCloseButton().getTooltip(), "Hide this notice for the rest of this session.");

    // triggerClick delivers the click asynchronously, so the dispatch loop runs for 50 ms before
    // the count is checked.
    banner.getCloseButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (dismissed, 1);

    // A file address is refused when the banner is built, and the link is left with an empty URL.
    UpdateNudgeBanner unsafe ("1.0.3", "file:///tmp/not-a-download", [] {});
    EXPECT_TRUE (unsafe.getLink().getURL().isEmpty()) << "anything but https is never opened";
}

TEST (UpdateNudgeBanner, PaintsItsBackgroundAccentStripAndBottomLine)
{
    UpdateNudgeBanner banner ("1.0.3", "https://tembra.example.com/download", [] {});
    banner.setSize (400, 30);
    const auto image = PaintedImage::paint (banner);

    // Pixels at x 1 and 2 are accent and x 3 is background, which fixes the strip's right edge at
    // three pixels.
    EXPECT_EQ (image.getPixelAt (1, 5), UpdateNudgeBanner::accent) << "the strip at the left edge";
    EXPECT_EQ (image.getPixelAt (2, 25), UpdateNudgeBanner::accent);
    EXPECT_EQ (image.getPixelAt (3, 5), UpdateNudgeBanner::background) << "three pixels wide";
    // The expected bottom line is the background with 35 % black laid over it. Only brightness is
    // compared, within 0.02, to allow for blending.
    const auto line = UpdateNudgeBanner::background.overlaidWith (juce::Colours::black.withAlpha (0.35f));
    const auto bottom = image.getPixelAt (200, 29);
    EXPECT_NEAR (bottom.getBrightness(), line.getBrightness(), 0.02f) << "a dark line along the bottom";
    // Row 27 lies above the line, so the bottom row must be darker than the banner just above it.
    EXPECT_LT (bottom.getBrightness(), image.getPixelAt (200, 27).getBrightness());
    // At width 400 the layout rule puts the label at x 12 to 287 and the link from 287 to 366.
    // This region covers the end of the label and most of the link, and more than 20 accent pixels
    // are expected in it.
    EXPECT_GT (PaintedImage::countHue (image, UpdateNudgeBanner::accent, { 200, 0, 150, 30 }), 20)
        << "the link, in the accent colour";
}
