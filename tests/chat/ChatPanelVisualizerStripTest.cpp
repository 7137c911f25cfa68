/*
 * Checks how ChatPanel shows one visualizer display in a strip, pops the active display out into a
 * window when the strip's click catcher is clicked, and docks it again. Each test drives the panel
 * through setVisualizerMode, the catcher's onClick, the pop-out's mode box or its close button. It
 * then reads which displays are visible, which component parents them and their bounds. The
 * fixture switches popOutOnDesktop off and fixes the panel's size before any test runs.
 */
#include "ChatFixture.h"
#include "support/PaintedImage.h"

#include "chat/ChatPanel.h"

#include <vector>

namespace
{
class ChatPanelVisualizerStripTest : public ChatFixture
{
protected:
    ChatPanelVisualizerStripTest()
    {
        panel.popOutOnDesktop = false;
        // A fixed size gives getStripBounds one definite rectangle for the bounds comparisons
        // below.
        panel.setSize (313, 670);
    }

    // Which of the five displays are visible, by index.
    std::vector<int> visibleDisplays()
    {
        std::vector<int> visible;
        // Indices come out in ascending order, so comparing with a one-element vector checks that
        // exactly that display is visible and no other.
        for (int i = 0; i < VisualizerBank::numDisplays; ++i)
            if (panel.getVisualizers().displayForIndex (i).isVisible())
                visible.push_back (i);
        return visible;
    }

    ChatPanel panel;
};
} // namespace

TEST_F (ChatPanelVisualizerStripTest, ShowsExactlyTheChosenDisplayInTheStrip)
{
    EXPECT_EQ (visibleDisplays(), std::vector<int>{ 0 }) << "the waveform starts visible";
    // The visible display is laid out to fill the whole strip, not just placed inside it.
    EXPECT_EQ (panel.getVisualizers().waveform.getBounds(), panel.getStripBounds());
    EXPECT_TRUE (panel.getStripClickCatcher().isVisible());

    panel.setVisualizerMode (true, "scope");
    EXPECT_EQ (visibleDisplays(), std::vector<int>{ 2 });
    EXPECT_EQ (panel.getVisualizers().scope.getBounds(), panel.getStripBounds());

    // An unknown key falls back to display 0, the waveform, rather than leaving the strip empty.
    panel.setVisualizerMode (true, "no such display");
    EXPECT_EQ (visibleDisplays(), std::vector<int>{ 0 });

    // With the strip off, no display shows whatever key is given, and the click catcher hides too.
    panel.setVisualizerMode (false, "spectrum");
    EXPECT_TRUE (visibleDisplays().empty());
    EXPECT_FALSE (panel.getStripClickCatcher().isVisible());
}

TEST_F (ChatPanelVisualizerStripTest, PopOutHostsTheActiveDisplayAndClosingReturnsItWithItsData)
{
    panel.setVisualizerMode (true, "spectrum");
    auto& spectrum = panel.getVisualizers().spectrum;
    std::vector<float> tone (2048);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) i / 48000.0);
    spectrum.engine.pushSamples (tone.data(), 2048);
    // Calling timerCallback directly turns the pushed samples into levels without waiting for a
    // real timer tick.
    spectrum.timerCallback();
    const auto levelsBefore = spectrum.getLevels();

    panel.getStripClickCatcher().onClick();
    ASSERT_NE (panel.getExpandedWindow(), nullptr);
    EXPECT_TRUE (panel.isVisualizerExpanded());
    auto& content = panel.getExpandedWindow()->getContent();
    EXPECT_EQ (content.getHostedDisplay(), &spectrum);
    EXPECT_EQ (spectrum.getParentComponent(), &content);
    // Mode box ids run one above the display index: spectrum, index 1, is id 2, and id 3 in the
    // next test selects the scope at index 2.
    EXPECT_EQ (content.getModeBox().getSelectedId(), 2);
    EXPECT_TRUE (spectrum.isVisible());
    EXPECT_GT (spectrum.getWidth(), 500) << "drawn at the window's size";

    // The strip shows the note where the display was.
    const auto image = PaintedImage::paint (panel);
    // A pixel 20 in from the left at the strip's centre height shows the placeholder colour, since
    // the display itself has moved into the window.
    EXPECT_TRUE (sameColour (image.getPixelAt (20, panel.getStripBounds().getCentreY()), Theme::panelDark));

    panel.getExpandedWindow()->closeButtonPressed();
    EXPECT_EQ (panel.getExpandedWindow(), nullptr);
    EXPECT_FALSE (panel.isVisualizerExpanded());
    EXPECT_EQ (spectrum.getParentComponent(), &panel);
    EXPECT_EQ (spectrum.getBounds(), panel.getStripBounds());
    EXPECT_TRUE (spectrum.isVisible());
    // Reparenting moves the same component and does not rebuild it, so levels taken before the
    // pop-out still match.
    EXPECT_EQ (spectrum.getLevels(), levelsBefore) << "the display keeps its engine data";
}

TEST_F (ChatPanelVisualizerStripTest, ModeBoxInThePopOutSwitchesTheHostedDisplay)
{
    std::vector<juce::String> reported;
    panel.getStripClickCatcher().onClick();
    ASSERT_NE (panel.getExpandedWindow(), nullptr);
    auto& content = panel.getExpandedWindow()->getContent();

    // Without a listener the panel switches itself.
    content.getModeBox().setSelectedId (3, juce::sendNotificationSync);
    // Id 3 maps to index 2, so the scope replaces the waveform in the window and the waveform goes
    // back to the panel.
    EXPECT_EQ (panel.getActiveDisplayIndex(), 2);
    EXPECT_EQ (content.getHostedDisplay(), &panel.getVisualizers().scope);
    EXPECT_EQ (panel.getVisualizers().waveform.getParentComponent(), &panel);
    EXPECT_TRUE (visibleDisplays() == std::vector<int>{ 2 }) << "only the hosted display shows";

    // With one, the key goes to it (the main window saves it and sets the mode).
    panel.onVisualizerTypeChanged = [&] (const juce::String& key) { reported.push_back (key); };
    content.getModeBox().setSelectedId (5, juce::sendNotificationSync);
    // Id 5 reports the key "stereo"; with a listener set, the panel only reports it.
    EXPECT_EQ (reported, std::vector<juce::String>{ "stereo" });

    // Clicking the strip again docks the display.
    panel.getStripClickCatcher().onClick();
    EXPECT_EQ (panel.getExpandedWindow(), nullptr);
    // Index 2 stays shown, not 4: the listener took the stereo key without switching, and docking
    // keeps the scope.
    EXPECT_EQ (visibleDisplays(), std::vector<int>{ 2 });
}

TEST_F (ChatPanelVisualizerStripTest, SwitchingTheStripOffWhilePoppedOutClosesTheWindow)
{
    panel.setVisualizerMode (true, "stereo");
    panel.getStripClickCatcher().onClick();
    ASSERT_NE (panel.getExpandedWindow(), nullptr);
    const auto chatHeightWithStrip = panel.getChatViewport().getHeight();

    panel.setVisualizerMode (false, "stereo");
    EXPECT_EQ (panel.getExpandedWindow(), nullptr);
    EXPECT_TRUE (visibleDisplays().empty());
    EXPECT_EQ (panel.getVisualizers().stereo.getParentComponent(), &panel);
    // Hiding the strip returns its height plus a further 4 pixels to the chat viewport.
    EXPECT_EQ (panel.getChatViewport().getHeight(), chatHeightWithStrip + ChatPanel::stripHeight + 4);

    panel.getStripClickCatcher().onClick();
    // With the strip off, the catcher's onClick opens no window.
    EXPECT_EQ (panel.getExpandedWindow(), nullptr) << "no pop-out while the strip is off";
}
