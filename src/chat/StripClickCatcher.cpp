/*
 * A transparent click target. It takes clicks itself but not for children, shows a hand cursor on
 * entering, and runs onClick on any mouse-down. Its paint draws two corner brackets in the
 * top-right.
 */
#include "chat/StripClickCatcher.h"

#include "ui/Theme.h"

StripClickCatcher::StripClickCatcher()
{
    // Children never receive clicks, so the whole area reaches mouseDown.
    setInterceptsMouseClicks (true, false);
}

void StripClickCatcher::mouseEnter (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void StripClickCatcher::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void StripClickCatcher::paint (juce::Graphics& g)
{
    // The mark fits a corner of at most 15 px, inset 3 px. For a 200×40 strip: box at x 188, y 3,
    // 9×9, arms about 3.8 px.
    const auto corner = juce::jmin (getWidth(), 15);
    const auto box =
        juce::Rectangle<float> ((float) (getWidth() - corner + 3), 3.0f, (float) juce::jmax (0, corner - 6),
                                (float) juce::jmax (0, juce::jmin (getHeight(), 15) - 6));
    const auto arm = 0.42f * juce::jmin (box.getWidth(), box.getHeight());

    g.setColour (Theme::textSecondary.withAlpha (0.65f));
    constexpr float thickness = 1.4f;
    // These two lines draw the top-right bracket; the last two draw the bottom-left one.
    g.drawLine (box.getRight() - arm, box.getY(), box.getRight(), box.getY(), thickness);
    g.drawLine (box.getRight(), box.getY(), box.getRight(), box.getY() + arm, thickness);
    g.drawLine (box.getX(), box.getBottom() - arm, box.getX(), box.getBottom(), thickness);
    g.drawLine (box.getX(), box.getBottom(), box.getX() + arm, box.getBottom(), thickness);
}
