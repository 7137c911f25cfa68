/*
 * Draws one chat message as a rounded bubble with a role label, a timestamp, the wrapped body text
 * and up to two buttons: a "Show changes" toggle that unfolds one line per parameter change, and
 * an action button attached later through setAction. getRequiredHeight gives the parent list the
 * bubble's height. paint and resized place things with the same geometryFor and bodyLayout, so the
 * measured height and the drawn content agree. Both buttons ask the parent to lay out again when
 * they change the bubble's height.
 */
#include "chat/MessageBubbleComponent.h"

#include "engine/ValueFormatter.h"
#include "ui/FontFallback.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

#include <cmath>
#include <utility>

namespace
{
constexpr float bodyFontHeight = 13.0f;
constexpr float changeFontHeight = 11.0f;
constexpr int bodyTop = 30;
constexpr int chromeHeight = 44;          // label row, margins and the space under the body
constexpr int collapsedChangesExtra = 28; // the button row below the body
constexpr int changeListTop = 62;         // first change line, measured from the body's top edge
constexpr int buttonRowHeight = 26;       // a second button row, when a bubble has both buttons
constexpr int buttonWidth = 150;
constexpr int changeLineGap = 2;
constexpr int changeListBottom = 16;

struct RoleStyle
{
    juce::String label;
    juce::Colour stripe;
    juce::Colour background;
    juce::Colour body;
};

// Each role picks its label, stripe colour, background and body text colour; the assistant's role
// falls through the switch to the code below it.
RoleStyle styleFor (const ChatMessage& message)
{
    switch (message.role)
    {
        case ChatMessage::Role::User:
            return { "You", Theme::accentGreen, Theme::userMsg, Theme::textPrimary };
        case ChatMessage::Role::Error:
            return { "Error", Theme::error, Theme::panelDark, Theme::error };
        case ChatMessage::Role::System:
            return { "System", Theme::accentCyan, Theme::aiMsg, Theme::textPrimary };
        case ChatMessage::Role::AI:
            break;
    }
    // A role from a newer or damaged source is shown as an assistant message rather than dropped.
    if (message.fromBuiltInAssistant)
        return { juce::String::fromUTF8 ("Built-in assistant \xe2\x80\x94 no model"), Theme::accentCyan, Theme::aiMsg,
                 Theme::textPrimary };
    return { "Tembra", Theme::accentViolet, Theme::aiMsg, Theme::textPrimary };
}

// The layout wraps only between words, so a word wider than the bubble (a link, a long path) would run past its
// edge and be cut off there: such a word gets line breaks where the edge would cut it.
juce::String breakLongWords (const juce::String& text, const juce::Font& font, float width)
{
    // Whitespace ends a word and is kept. A character that would push the current word past the
    // width first flushes the word with a newline. The word-not-empty check means a single glyph
    // wider than the width still goes on a line of its own, and never leaves an empty line behind.
    juce::String result, word;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto character = juce::String::charToString (p.getAndAdvance());
        if (juce::CharacterFunctions::isWhitespace (character[0]))
        {
            result << word << character;
            word.clear();
            continue;
        }
        if (word.isNotEmpty() && font.getStringWidthFloat (word + character) > width)
        {
            result << word << "\n";
            word.clear();
        }
        word << character;
    }
    return result + word;
}

juce::TextLayout layoutText (const juce::String& text, int width, float fontHeight, juce::Colour colour)
{
    juce::AttributedString attributed;
    attributed.setWordWrap (juce::AttributedString::byWord);
    const auto font = Fonts::plain (fontHeight);
    // Words are broken one pixel under the layout width. jmax keeps both widths at least 1 while
    // the component has no width yet.
    FontFallback::appendWithFallback (attributed, breakLongWords (text, font, (float) juce::jmax (1, width) - 1.0f),
                                      font, colour);

    juce::TextLayout layout;
    layout.createLayout (attributed, (float) juce::jmax (1, width));
    return layout;
}

int roundedUp (float height)
{
    return (int) std::ceil (height);
}
} // namespace

MessageBubbleComponent::MessageBubbleComponent (const ChatMessage& messageToShow) : message (messageToShow)
{
    // A message with no changes gets no changes button, so its height uses only the body and the
    // chrome.
    if (message.changes.empty())
        return;

    changesButton = std::make_unique<juce::TextButton> (collapsedButtonText());
    changesButton->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    changesButton->setColour (juce::TextButton::textColourOffId, Theme::accentCyan);
    changesButton->onClick = [this] { toggleChanges(); };
    addAndMakeVisible (*changesButton);
}

juce::String MessageBubbleComponent::collapsedButtonText() const
{
    return "Show changes (" + juce::String ((int) message.changes.size()) + ")";
}

juce::String MessageBubbleComponent::describeChange (const ParameterChange& change)
{
    return ValueFormatter::describeChange (change.paramName, change.oldValue, change.newValue);
}

int MessageBubbleComponent::getTextHeight (const juce::String& text, int width, float fontHeight)
{
    return roundedUp (layoutText (text, width, fontHeight, Theme::textPrimary).getHeight());
}

MessageBubbleComponent::Geometry MessageBubbleComponent::geometryFor (int width) const
{
    // For example, a 500-pixel list gives a 400-pixel bubble, at x 94 for the user and at x 6 for
    // every other role.
    const auto bubbleWidth = (int) (width * 0.8);
    const auto bubbleX = message.role == ChatMessage::Role::User ? width - bubbleWidth - 6 : 6;
    return { bubbleX, bubbleWidth };
}

// The cache is keyed on width alone, so paint and repeated height queries reuse one layout.
// bodyLayoutCount counts the rebuilds.
const juce::TextLayout& MessageBubbleComponent::bodyLayout (int textWidth) const
{
    if (textWidth != cachedBodyWidth)
    {
        cachedBody = layoutText (message.text, textWidth, bodyFontHeight, styleFor (message).body);
        cachedBodyWidth = textWidth;
        ++bodyLayoutCount;
    }
    return cachedBody;
}

int MessageBubbleComponent::bodyHeight (int bubbleWidth) const
{
    // The text is 20 pixels narrower than the bubble, matching the 10-pixel insets that paint
    // uses.
    return roundedUp (bodyLayout (bubbleWidth - 20).getHeight());
}

// For example, with a 40-pixel body: no buttons gives 84. Folded changes give 40 + 44 + 28 = 112,
// plus 26 when an action button sits under them. Unfolded changes give 40 + 62, plus each line and
// a 2-pixel gap, plus 16.
int MessageBubbleComponent::getRequiredHeight (int listWidth) const
{
    const auto bubbleWidth = geometryFor (listWidth).bubbleWidth;
    const auto body = bodyHeight (bubbleWidth);

    if (!hasButtonRow())
        return body + chromeHeight;
    // A button row with no changes means the bubble has only the action button, which is sized
    // like the folded case.
    if (!expanded || message.changes.empty())
        return body + chromeHeight + collapsedChangesExtra + secondButtonRow();

    auto height = body + changeListTop + secondButtonRow();
    for (const auto& change : message.changes)
        height += getTextHeight (describeChange (change), bubbleWidth - 30, changeFontHeight) + changeLineGap;
    return height + changeListBottom;
}

void MessageBubbleComponent::paint (juce::Graphics& g)
{
    const auto [bubbleX, bubbleWidth] = geometryFor (getWidth());
    const auto style = styleFor (message);
    const auto height = getHeight();

    g.setColour (style.background);
    g.fillRoundedRectangle ((float) bubbleX, 2.0f, (float) bubbleWidth, (float) (height - 4), 8.0f);

    g.setColour (style.stripe);
    g.fillRoundedRectangle ((float) bubbleX, 6.0f, 3.0f, (float) juce::jmax (0, height - 12), 1.5f);

    g.setFont (Fonts::bold (11.0f));
    g.drawText (style.label, bubbleX + 10, 12, bubbleWidth - 60, 14, juce::Justification::centredLeft, true);

    g.setColour (Theme::textSecondary);
    g.setFont (Fonts::plain (10.0f));
    g.drawText (message.timestamp, bubbleX + 10, 12, bubbleWidth - 20, 14, juce::Justification::centredRight, true);

    const auto& body = bodyLayout (bubbleWidth - 20);
    body.draw (g, { (float) (bubbleX + 10), (float) bodyTop, (float) (bubbleWidth - 20), body.getHeight() });

    if (!expanded || message.changes.empty())
        return;

    // The change lines start under the body, the button row and any second row, the same offsets
    // that getRequiredHeight adds.
    auto y = (float) (roundedUp (body.getHeight()) + changeListTop + secondButtonRow());
    for (const auto& change : message.changes)
    {
        const auto line =
            layoutText (describeChange (change), bubbleWidth - 30, changeFontHeight, Theme::textSecondary);
        line.draw (g, { (float) (bubbleX + 20), y, (float) (bubbleWidth - 30), line.getHeight() });
        y += (float) (roundedUp (line.getHeight()) + changeLineGap);
    }
}

void MessageBubbleComponent::resized()
{
    if (!hasButtonRow())
        return;

    const auto [bubbleX, bubbleWidth] = geometryFor (getWidth());
    // The first button row starts 2 pixels below the body's bottom, since the body begins at
    // bodyTop (30).
    auto rowTop = bodyHeight (bubbleWidth) + 32;
    const auto width = juce::jmin (buttonWidth, bubbleWidth - 20);
    if (changesButton != nullptr)
    {
        changesButton->setBounds (bubbleX + 10, rowTop, width, 22);
        rowTop += secondButtonRow();
    }
    if (actionButton != nullptr)
        actionButton->setBounds (bubbleX + 10, rowTop, width, 22);
}

int MessageBubbleComponent::secondButtonRow() const noexcept
{
    // Only a bubble with both buttons stacks them, the action button one 26-pixel row lower.
    return changesButton != nullptr && actionButton != nullptr ? buttonRowHeight : 0;
}

void MessageBubbleComponent::setAction (const juce::String& buttonText, std::function<void()> onClick)
{
    action = std::move (onClick);
    actionButton = std::make_unique<juce::TextButton> (buttonText);
    actionButton->setColour (juce::TextButton::buttonColourId, Theme::panelDark);
    actionButton->setColour (juce::TextButton::textColourOffId, Theme::lockGold);
    actionButton->onClick = [this] { runAction(); };
    addAndMakeVisible (*actionButton);
    // The list lays out again so it measures this bubble with its new button row.
    if (auto* list = getParentComponent())
        list->resized();
    resized();
}

void MessageBubbleComponent::runAction()
{
    // One click: the button goes before the action runs, so a second click cannot repeat it.
    auto toRun = std::exchange (action, nullptr);
    actionButton->setEnabled (false);
    // The button stays hidden for good; the bubble's height still counts its row.
    actionButton->setVisible (false);
    if (toRun)
        toRun();
}

void MessageBubbleComponent::toggleChanges()
{
    expanded = !expanded;
    // This is reached only from changesButton, which exists only when the message has changes.
    changesButton->setButtonText (expanded ? juce::String ("Hide changes") : collapsedButtonText());

    if (auto* list = getParentComponent())
        list->resized();

    // The unfolded list usually reaches below the visible part of the chat; bring it into view once the
    // list has its new height.
    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
    {
        // Scrolling waits for a later message-loop turn, after the list has its new height. The
        // SafePointer skips the scroll if the viewport is gone by then, and jmax keeps the
        // position at 0 when the content is shorter than the view.
        juce::Component::SafePointer<juce::Viewport> safeViewport (viewport);
        juce::MessageManager::callAsync (
            [safeViewport]
            {
                if (safeViewport == nullptr)
                    return;
                if (auto* content = safeViewport->getViewedComponent())
                    safeViewport->setViewPosition (
                        0, juce::jmax (0, content->getHeight() - safeViewport->getViewHeight()));
            });
    }
}
