#include "EditorFixture.h"
#include "support/PaintedImage.h"

#include "editor/ADSRDisplay.h"
#include "editor/SegmentedButtons.h"
#include "ui/Theme.h"

TEST_F (EditorFixture, SegmentRowsJoinOnlyTheirInnerEdgesAndNeverShareARadioGroup)
{
    const auto edgesOf = [] (SegmentedButtons& row)
    {
        juce::StringArray edges;
        for (int i = 0; i < row.getNumButtons(); ++i)
        {
            const auto flags = row.getButton (i).getConnectedEdgeFlags();
            edges.add (juce::String ((flags & juce::Button::ConnectedOnLeft) != 0 ? "L" : "-") +
                       ((flags & juce::Button::ConnectedOnRight) != 0 ? "R" : "-"));
        }
        return edges.joinIntoString (" ");
    };

    SegmentedButtons single ({ "ONE" });
    SegmentedButtons pair ({ "A", "B" });
    SegmentedButtons four ({ "SIN", "TRI", "SAW", "SQR" });
    EXPECT_EQ (edgesOf (single), "--");
    EXPECT_EQ (edgesOf (pair), "-R L-");
    EXPECT_EQ (edgesOf (four), "-R LR LR L-");

    EXPECT_EQ (four.getSelectedIndex(), 0);
    EXPECT_NE (pair.getButton (0).getRadioGroupId(), four.getButton (0).getRadioGroupId());

    // Width is shared out in whole pixels; what is left over stays empty on the right.
    four.setSize (103, 20);
    EXPECT_EQ (four.getButton (3).getBounds(), juce::Rectangle<int> (75, 0, 25, 20));
}

TEST_F (EditorFixture, EnvelopeDrawingColoursEachStageByItsOwnerAndSurvivesAllZeros)
{
    ADSRDisplay display;
    display.setStateManager (&manager);
    display.setSize (200, 60);
    display.setValues (1.0f, 1.0f, 0.5f, 1.0f);
    setByUser ("env_release", 2.0f);

    const auto image = PaintedImage::paint (display);
    // Time units: attack 1, decay 1, plateau 0.3, release 1 of 3.3; the release is the right 30 %.
    EXPECT_EQ (PaintedImage::countHue (image, Theme::accentGreen, { 0, 0, 130, 60 }), 0);
    EXPECT_GT (PaintedImage::countHue (image, Theme::accentGreen, { 142, 0, 58, 60 }), 50);
    EXPECT_GT (PaintedImage::countHue (image, Theme::accentCyan, { 0, 0, 130, 60 }), 50);

    // With every stage at zero the plateau spans the whole width, at the bottom.
    display.setValues (0.0f, 0.0f, 0.0f, 0.0f);
    const auto flat = PaintedImage::paint (display);
    EXPECT_GT (PaintedImage::countHue (flat, Theme::accentCyan, { 0, 50, 200, 10 }), 150);
}
