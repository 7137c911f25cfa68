/*
 * Keeps a column of message bubbles plus an optional waiting bubble, and stacks them top to bottom
 * at the parent's width. Every change (add, replace, loading shown or hidden, new loading text,
 * clear) ends in layoutMessages. So do resized and parentSizeChanged. layoutMessages lays out at
 * the current width and repeats when setting the size changed that width, with the layingOut flag
 * cutting off the recursion that setSize would otherwise start.
 */
#include "chat/MessageListComponent.h"

namespace
{
// Gap above the first bubble and between bubbles; also taken off the parent's width.
constexpr int spacing = 4;
// Width used while the list has no parent, or its parent is still zero wide.
constexpr int widthWithoutParent = 400;
} // namespace

void MessageListComponent::addMessage (const ChatMessage& message)
{
    addAndMakeVisible (bubbles.add (new MessageBubbleComponent (message)));
    layoutMessages();
}

void MessageListComponent::replaceMessage (int index, const ChatMessage& message)
{
    // An out-of-range index does nothing; an index equal to the count does not append either.
    if (!juce::isPositiveAndBelow (index, bubbles.size()))
        return;
    // Passing true deletes the old bubble, which also takes it out of this component.
    addAndMakeVisible (bubbles.set (index, new MessageBubbleComponent (message), true));
    layoutMessages();
}

void MessageListComponent::showLoadingIndicator (bool shouldShow)
{
    // Already in the asked-for state: nothing is rebuilt or laid out again.
    if (shouldShow == (loadingBubble != nullptr))
        return;

    if (shouldShow)
    {
        ChatMessage pending;
        pending.role = ChatMessage::Role::AI;
        pending.text = "...";
        loadingBubble = std::make_unique<MessageBubbleComponent> (pending);
        addAndMakeVisible (*loadingBubble);
    }
    else
    {
        loadingBubble.reset();
    }
    layoutMessages();
}

void MessageListComponent::setLoadingText (const juce::String& text)
{
    if (loadingBubble == nullptr || loadingBubble->getMessage().text == text)
        return;
    ChatMessage pending;
    pending.role = ChatMessage::Role::AI;
    pending.text = text;
    // A bubble's message is const, so new text means a new bubble; the old one is destroyed on
    // assignment. The equality check above spares a rebuild and relayout when the text is
    // unchanged.
    loadingBubble = std::make_unique<MessageBubbleComponent> (pending);
    addAndMakeVisible (*loadingBubble);
    layoutMessages();
}

void MessageListComponent::clear()
{
    bubbles.clear();
    loadingBubble.reset();
    layoutMessages();
}

int MessageListComponent::layoutWidth() const
{
    const auto* parent = getParentComponent();
    // For example, a viewport content area 300 wide gives 296; no parent or a zero-wide parent
    // gives 400.
    return parent != nullptr && parent->getWidth() >= 1 ? parent->getWidth() - spacing : widthWithoutParent;
}

void MessageListComponent::layoutMessages()
{
    // Setting our own size calls resized(), and inside a viewport it may show or hide the scroll bar, which
    // changes the width we should have used. Nested calls are skipped; the width is checked again afterwards.
    if (layingOut)
        return;
    const juce::ScopedValueSetter<bool> guard (layingOut, true);

    // At most three passes: stops once the width after laying out equals the width just used. If
    // the scroll bar keeps toggling, the third layout stands.
    for (int pass = 0; pass < 3; ++pass)
    {
        const auto width = layoutWidth();
        layoutAtWidth (width);
        if (layoutWidth() == width)
            break;
    }
}

void MessageListComponent::layoutAtWidth (int width)
{
    // Each bubble takes its height plus spacing: heights 40 and 60 put bubbles at y 4 and 48 and
    // end with y 112.
    auto y = spacing;
    const auto place = [&] (MessageBubbleComponent& bubble)
    {
        const auto height = bubble.getRequiredHeight (width);
        bubble.setBounds (0, y, width, height);
        y += height + spacing;
    };

    for (auto* bubble : bubbles)
        place (*bubble);
    if (loadingBubble != nullptr)
        place (*loadingBubble);

    setSize (juce::jmax (0, width), juce::jmax (1, y));
}

void MessageListComponent::resized()
{
    layoutMessages();
}

void MessageListComponent::parentSizeChanged()
{
    layoutMessages();
}
