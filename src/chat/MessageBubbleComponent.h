#pragma once

#include "core/ChatMessage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// One message of the chat: a rounded bubble with a coloured stripe, the sender, the time and the text. The
// user's own messages hug the right edge, everything else the left. An assistant reply that changed parameters
// gets a button that unfolds the list of changes, so the lesson stays short unless the user wants the detail.
class MessageBubbleComponent : public juce::Component
{
public:
    explicit MessageBubbleComponent (const ChatMessage& message);

    // Height the bubble needs when the list is `listWidth` wide.
    int getRequiredHeight (int listWidth) const;

    // Height of `text` word-wrapped at `width` in the plain font of `fontHeight`, rounded up.
    static int getTextHeight (const juce::String& text, int width, float fontHeight);

    // "Amp Attack 10 ms → 1.8 s", one line per change in the unfolded list.
    static juce::String describeChange (const ParameterChange&);

    // A one-click button beside the list of changes (a fix the measures suggest); it runs `onClick` once and goes.
    void setAction (const juce::String& buttonText, std::function<void()> onClick);
    juce::TextButton* getActionButton() const noexcept { return actionButton.get(); }

    const ChatMessage& getMessage() const noexcept { return message; }
    bool isExpanded() const noexcept { return expanded; }
    juce::TextButton* getChangesButton() const noexcept { return changesButton.get(); }
    // How many times the body text has been laid out: once per width, however often it is painted.
    int getBodyLayoutCount() const noexcept { return bodyLayoutCount; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    struct Geometry
    {
        int bubbleX;
        int bubbleWidth;
    };

    Geometry geometryFor (int width) const;
    int bodyHeight (int bubbleWidth) const;
    // The body laid out at a text width; kept until the width changes, since a long reply takes long to lay out
    // and both layout passes and every paint need it.
    const juce::TextLayout& bodyLayout (int textWidth) const;
    void toggleChanges();
    void runAction();
    bool hasButtonRow() const noexcept { return changesButton != nullptr || actionButton != nullptr; }
    // The fix button sits under the changes button, so neither is squeezed in a narrow chat.
    int secondButtonRow() const noexcept;
    juce::String collapsedButtonText() const;

    const ChatMessage message;
    bool expanded = false;
    std::unique_ptr<juce::TextButton> changesButton;
    std::unique_ptr<juce::TextButton> actionButton;
    std::function<void()> action;

    mutable juce::TextLayout cachedBody;
    mutable int cachedBodyWidth = -1;
    mutable int bodyLayoutCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageBubbleComponent)
};
