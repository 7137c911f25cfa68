/*
 * Tests chat bubbles alone and stacked in a MessageListComponent. The tests cover heights from
 * wrapped text and the folded or unfolded change list, the changes button, scrolling to the
 * bottom, a single loading bubble, role colours, caching of the body layout and breaking of
 * overlong words. The helpers rebuild expected heights from getTextHeight with fixed offsets. Body
 * text wraps at 80 % of the list width minus 20 pixels, at 13 points. Each change line wraps at 80
 * % minus 30 pixels, at 11 points. click waits on the message loop until the button's text flips,
 * so the checks that follow see the relaid-out list.
 */
#include "ChatFixture.h"
#include "support/MessagePump.h"
#include "support/PaintedImage.h"

#include "chat/MessageBubbleComponent.h"
#include "chat/MessageListComponent.h"
#include "ui/Theme.h"

namespace
{
// Three changes give the button the label "Show changes (3)"; the third one carries text values
// rather than numbers.
const std::vector<ParameterChange> threeChanges{ { "filter_cutoff", "8000.00", "1200.00" },
                                                 { "filter_resonance", "0.00", "0.35" },
                                                 { "lfo_target", "filter_cutoff", "pitch" } };

// Long enough to wrap onto several lines at a 400-pixel list, which the tests rely on.
const juce::String longText = "A warm pad starts with two detuned saws, a low-pass filter that takes the edge off "
                              "and a slow attack so every note swells in rather than striking.";

int bodyHeightAt (const juce::String& text, int listWidth)
{
    // For a 400-pixel list the wrap width is (int)(400 × 0.8) − 20 = 300 pixels.
    return MessageBubbleComponent::getTextHeight (text, (int) (listWidth * 0.8) - 20, 13.0f);
}

int expandedHeightAt (const juce::String& text, const std::vector<ParameterChange>& changes, int listWidth)
{
    // 62 pixels sit above the first change line, each change line adds its height plus 2, and 16
    // close the bubble. With three one-line changes of height h, the result is body + 62 + 3(h +
    // 2) + 16.
    auto height = bodyHeightAt (text, listWidth) + 62;
    for (const auto& change : changes)
        height += MessageBubbleComponent::getTextHeight (MessageBubbleComponent::describeChange (change),
                                                         (int) (listWidth * 0.8) - 30, 11.0f) +
                  2;
    return height + 16;
}

void click (juce::Button& button)
{
    // The text before the click is kept so the wait ends when it switches between "Show changes
    // (3)" and "Hide changes".
    const auto expandedBefore = button.getButtonText();
    button.triggerClick(); // delivered through the message loop, as a real click is
    // The wait gives up after 2000 ms without failing, so a lost click shows up only in the checks
    // that follow.
    pumpMessagesUntil ([&] { return button.getButtonText() != expandedBefore; }, 2000);
}

juce::Colour colourNear (const juce::Image& image, int x, int y)
{
    // Reads the single pixel at (x, y); no neighbouring pixels are sampled.
    return image.getPixelAt (x, y);
}

class MessageBubbleTest : public ChatFixture
{
};
} // namespace

TEST_F (MessageBubbleTest, HeightFollowsTheTextAndTheChangeList)
{
    constexpr int width = 400;
    const struct
    {
        const char* name;
        ChatMessage message;
        int expectedHeight;
    } cases[] = {
        { "plain reply", ChatMessage::ai (longText, {}), bodyHeightAt (longText, width) + 44 },
        { "empty text", ChatMessage::user (""), bodyHeightAt ("", width) + 44 },
        { "collapsed changes", ChatMessage::ai (longText, threeChanges), bodyHeightAt (longText, width) + 72 },
    };

    for (const auto& c : cases)
    {
        MessageBubbleComponent bubble (c.message);
        EXPECT_EQ (bubble.getRequiredHeight (width), c.expectedHeight) << c.name;
        // The changes button exists exactly when the message has at least one change.
        EXPECT_EQ (bubble.getChangesButton() != nullptr, !c.message.changes.empty()) << c.name;
    }
    EXPECT_GT (bodyHeightAt (longText, width), 2 * bodyHeightAt ("one line", width)) << "long text wraps";
    EXPECT_GT (bodyHeightAt (longText, 200), bodyHeightAt (longText, width)) << "narrower wraps more";
}

TEST_F (MessageBubbleTest, ChangeListUnfoldsAndFoldsAgain)
{
    juce::Component parent;
    // A parent 404 wide gives the list a width of 400, the same 4-pixel difference the 300 → 296
    // check shows further down.
    parent.setSize (404, 600);
    MessageListComponent list;
    parent.addAndMakeVisible (list);
    list.addMessage (ChatMessage::ai (longText, threeChanges));
    auto& bubble = *list.getBubble (0);
    auto& button = *bubble.getChangesButton();

    const auto collapsed = bodyHeightAt (longText, 400) + 72;
    EXPECT_EQ (button.getButtonText(), "Show changes (3)");
    // The button sits 16 pixels in (the 6-pixel bubble margin plus 10) and 32 below the body's top
    // edge, and measures 150 by 22.
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (6 + 10, bodyHeightAt (longText, 400) + 32, 150, 22));
    EXPECT_EQ (bubble.getHeight(), collapsed);

    click (button);
    EXPECT_TRUE (bubble.isExpanded());
    EXPECT_EQ (button.getButtonText(), "Hide changes");
    EXPECT_EQ (bubble.getHeight(), expandedHeightAt (longText, threeChanges, 400)) << "the list laid out again";
    EXPECT_GT (bubble.getHeight(), collapsed);
    // The list adds 4 pixels above and 4 below its only bubble.
    EXPECT_EQ (list.getHeight(), 4 + bubble.getHeight() + 4);

    click (button);
    EXPECT_FALSE (bubble.isExpanded());
    EXPECT_EQ (button.getButtonText(), "Show changes (3)");
    EXPECT_EQ (bubble.getHeight(), collapsed);
}

TEST_F (MessageBubbleTest, UnfoldingScrollsTheChatToTheBottom)
{
    juce::Viewport viewport;
    viewport.setScrollBarsShown (true, false);
    // Five long messages in a 200-pixel view overflow it, so the list can scroll.
    viewport.setSize (320, 200);
    MessageListComponent list;
    viewport.setViewedComponent (&list, false);
    for (int i = 0; i < 4; ++i)
        list.addMessage (ChatMessage::user (longText));
    list.addMessage (ChatMessage::ai (longText, threeChanges));
    // Starting at the top makes any scroll caused by unfolding visible.
    viewport.setViewPosition (0, 0);

    click (*list.getBubble (4)->getChangesButton());

    const auto bottom = [&] { return list.getHeight() - viewport.getViewHeight(); };
    EXPECT_TRUE (pumpMessagesUntil ([&] { return viewport.getViewPositionY() == bottom(); }, 2000))
        << viewport.getViewPositionY() << " vs " << bottom();
    EXPECT_GT (bottom(), 0);
    // The list is declared after the viewport and is destroyed first, so it is detached before the
    // viewport is left holding it.
    viewport.setViewedComponent (nullptr, false);
}

TEST_F (MessageBubbleTest, ListStacksBubblesWithOneLoadingBubbleBelow)
{
    MessageListComponent list; // no parent: lays out at 400
    list.addMessage (ChatMessage::user ("warm pad"));
    list.addMessage (ChatMessage::ai (longText, {}));

    const auto first = list.getBubble (0)->getBounds();
    const auto second = list.getBubble (1)->getBounds();
    // The first bubble starts 4 pixels down and spans the full 400-pixel width.
    EXPECT_EQ (first, juce::Rectangle<int> (0, 4, 400, list.getBubble (0)->getRequiredHeight (400)));
    EXPECT_EQ (second.getY(), first.getBottom() + 4);
    const auto heightWithoutLoading = second.getBottom() + 4;
    EXPECT_EQ (list.getHeight(), heightWithoutLoading);

    list.showLoadingIndicator (true);
    auto* loading = list.getLoadingBubble();
    list.showLoadingIndicator (true);
    ASSERT_NE (loading, nullptr);
    // A second request while a loading bubble exists keeps the same pointer.
    EXPECT_EQ (list.getLoadingBubble(), loading) << "a second request makes no second bubble";
    EXPECT_EQ (loading->getMessage().text, "...");
    EXPECT_EQ (loading->getMessage().role, ChatMessage::Role::AI);
    EXPECT_EQ (loading->getY(), second.getBottom() + 4);

    list.addMessage (ChatMessage::error ("late"));
    // A message added while loading goes above the loading bubble, which is laid out again below
    // it.
    EXPECT_GT (list.getLoadingBubble()->getY(), list.getBubble (2)->getY()) << "stays below the real messages";

    list.showLoadingIndicator (false);
    list.showLoadingIndicator (false);
    EXPECT_EQ (list.getLoadingBubble(), nullptr);
    // After hiding, only the three message bubbles remain as children, and a repeated hide does
    // nothing.
    EXPECT_EQ (list.getNumChildComponents(), 3);

    list.showLoadingIndicator (true);
    list.clear();
    EXPECT_EQ (list.getNumBubbles(), 0);
    EXPECT_EQ (list.getLoadingBubble(), nullptr);
    // Clearing also drops the loading bubble, leaving just the 4-pixel top gap.
    EXPECT_EQ (list.getHeight(), 4);

    juce::Component parent;
    parent.setSize (300, 100);
    parent.addAndMakeVisible (list);
    list.addMessage (ChatMessage::user ("x"));
    EXPECT_EQ (list.getWidth(), 296);
}

TEST_F (MessageBubbleTest, BubblesPaintInTheirRoleColoursOnTheirSide)
{
    juce::Component parent;
    parent.setSize (404, 900);
    MessageListComponent list;
    parent.addAndMakeVisible (list);
    list.addMessage (ChatMessage::user ("Make me a warm pad, please."));
    list.addMessage (ChatMessage::ai (longText, threeChanges));
    list.addMessage (ChatMessage::error ("Rate limit reached. You can send another message in about 1 minute."));
    list.addMessage (ChatMessage::system ("Welcome to Tembra!"));
    list.showLoadingIndicator (true);
    click (*list.getBubble (1)->getChangesButton());

    const auto image = PaintedImage::paint (list);
    PaintedImage::writePng (image, imageFile ("chat-bubbles.png"));

    // Bubble width is 400 × 0.8 = 320, so the user's right-aligned bubble starts at 400 − 320 − 6
    // = 74.
    const int bubbleWidth = 320;
    const struct
    {
        int index;
        int bubbleX;
        juce::Colour stripe;
        juce::Colour background;
    } cases[] = {
        { 0, 400 - bubbleWidth - 6, Theme::accentGreen, Theme::userMsg },
        { 1, 6, Theme::accentViolet, Theme::aiMsg },
        { 2, 6, Theme::error, Theme::panelDark },
        { 3, 6, Theme::accentCyan, Theme::aiMsg },
    };
    for (const auto& c : cases)
    {
        const auto bounds = list.getBubble (c.index)->getBounds();
        const auto middle = bounds.getCentreY();
        // One pixel in from the bubble's left edge lies on its coloured stripe. Three pixels in
        // from the right edge lies on its background.
        EXPECT_TRUE (sameColour (colourNear (image, c.bubbleX + 1, middle), c.stripe)) << "stripe of " << c.index;
        EXPECT_TRUE (sameColour (colourNear (image, c.bubbleX + bubbleWidth - 3, middle), c.background))
            << "background of " << c.index;
        // The empty side is checked: x = 3 for the right-aligned user bubble, x = 397 for bubbles
        // on the left.
        const auto outside = c.bubbleX > 6 ? 3 : 400 - 3;
        EXPECT_TRUE (sameColour (colourNear (image, outside, middle), Theme::background)) << "outside " << c.index;
    }

    // The error text itself is red; the unfolded change lines are drawn below the button.
    const auto errorBubble = list.getBubble (2)->getBounds();
    // Skipping the top 30 and left 12 pixels keeps the stripe out of the count, so red pixels
    // there come from the text.
    EXPECT_GT (PaintedImage::countHue (image, Theme::error, errorBubble.withTrimmedTop (30).withTrimmedLeft (12)), 20);
    const auto reply = list.getBubble (1)->getBounds();
    const auto changeArea =
        reply.withTrimmedTop (bodyHeightAt (longText, 400) + 62).withTrimmedLeft (26).withWidth (200);
    int lightPixels = 0;
    for (int y = changeArea.getY(); y < changeArea.getBottom(); ++y)
        for (int x = changeArea.getX(); x < changeArea.getRight(); ++x)
            lightPixels += image.getPixelAt (x, y).getBrightness() > 0.45f ? 1 : 0;
    EXPECT_GT (lightPixels, 50);
}

TEST_F (MessageBubbleTest, ALongBodyIsLaidOutOncePerWidth)
{
    // A runaway reply: laying it out on every paint froze the window.
    MessageBubbleComponent bubble (ChatMessage::ai (juce::String::repeatedString (longText + " ", 200), {}));
    bubble.setSize (400, bubble.getRequiredHeight (400));
    const auto height = bubble.getRequiredHeight (400);
    for (int i = 0; i < 3; ++i)
        PaintedImage::paint (bubble);
    EXPECT_EQ (bubble.getRequiredHeight (400), height);
    // Three paints and every getRequiredHeight call at 400 pixels reuse one body layout.
    EXPECT_EQ (bubble.getBodyLayoutCount(), 1);

    EXPECT_GT (bubble.getRequiredHeight (300), height) << "a narrower bubble is taller";
    // A new width forces exactly one more layout.
    EXPECT_EQ (bubble.getBodyLayoutCount(), 2);
}

TEST_F (MessageBubbleTest, AWordWiderThanTheBubbleBreaksInsideIt)
{
    constexpr int width = 300;
    const auto link = "https://example.com/" + juce::String::repeatedString ("averyveryverylongpathsegment", 8);
    const auto text = "See " + link + " for more.";
    // More than four single-line heights shows the link was broken across lines, not left on one
    // overflowing line.
    EXPECT_GT (bodyHeightAt (text, width), 4 * bodyHeightAt ("one line", width)) << "the word takes several lines";

    MessageBubbleComponent bubble (ChatMessage::ai (text, {}));
    bubble.setSize (width, bubble.getRequiredHeight (width));
    juce::Image image (juce::Image::ARGB, width, bubble.getHeight(), true);
    {
        juce::Graphics g (image);
        bubble.paintEntireComponent (g, true);
    }
    // The assistant's bubble is the left 80 % (plus its 6 px margin): nothing is drawn to its right.
    const int bubbleRight = 6 + (int) (width * 0.8);
    int drawnOutside = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = bubbleRight + 1; x < width; ++x)
            drawnOutside += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_EQ (drawnOutside, 0);

    // Words that fit are never broken, and the text itself is unchanged.
    EXPECT_EQ (bodyHeightAt ("short words only", width), bodyHeightAt ("one line", width));
    EXPECT_EQ (bubble.getMessage().text, text);
}
