#include "chat/MessageListComponent.h"

namespace
{
constexpr int spacing = 4;
constexpr int widthWithoutParent = 400;
} // namespace

void MessageListComponent::addMessage (const ChatMessage& message)
{
    addAndMakeVisible (bubbles.add (new MessageBubbleComponent (message)));
    layoutMessages();
}

void MessageListComponent::showLoadingIndicator (bool shouldShow)
{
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

void MessageListComponent::clear()
{
    bubbles.clear();
    loadingBubble.reset();
    layoutMessages();
}

void MessageListComponent::layoutMessages()
{
    // Setting our own size below calls resized(), which would lay everything out a second time.
    if (layingOut)
        return;
    const juce::ScopedValueSetter<bool> guard (layingOut, true);

    const auto* parent = getParentComponent();
    const auto width = parent != nullptr && parent->getWidth() >= 1 ? parent->getWidth() - spacing : widthWithoutParent;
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
