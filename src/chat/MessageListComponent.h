#pragma once

#include "chat/MessageBubbleComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The conversation as a column of bubbles, in arrival order, with a "..." bubble below them while a reply is
// pending. It sizes itself to its content; the chat panel shows it through a scrolling viewport.
class MessageListComponent : public juce::Component
{
public:
    MessageListComponent() = default;

    void addMessage (const ChatMessage& message);
    // Shows `message` in place of the bubble at `index`.
    void replaceMessage (int index, const ChatMessage& message);
    void showLoadingIndicator (bool shouldShow);
    // Replaces what the waiting bubble says (the seconds waited); nothing when none is shown.
    void setLoadingText (const juce::String& text);
    void clear();

    void layoutMessages();
    void resized() override;
    // The viewport narrows its content area when its scroll bar appears; the bubbles follow.
    void parentSizeChanged() override;

    int getNumBubbles() const noexcept { return bubbles.size(); }
    MessageBubbleComponent* getBubble (int index) const noexcept { return bubbles[index]; }
    MessageBubbleComponent* getLoadingBubble() const noexcept { return loadingBubble.get(); }

private:
    int layoutWidth() const;
    void layoutAtWidth (int width);

    juce::OwnedArray<MessageBubbleComponent> bubbles;
    std::unique_ptr<MessageBubbleComponent> loadingBubble;
    bool layingOut = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageListComponent)
};
