#pragma once

#include "core/ChatMessage.h"

#include <juce_core/juce_core.h>

#include <functional>

// What the assistant needs of the conversation it writes to: somewhere to put a bubble, and a way to show that a
// reply is on its way. The instrument's conversation record is one (a chat panel shows it); a test can be another.
class ConversationView
{
public:
    virtual ~ConversationView() { masterReference.clear(); }

    virtual void addMessage (const ChatMessage& message) = 0;
    virtual void setLoading (bool isLoading) = 0;

    // A button offered with a line; `run` is called at most once, on the message thread. No text: no button.
    struct Action
    {
        juce::String buttonText;
        std::function<void()> run;
    };

    // Adds `line` under a bubble shown earlier (the newest one equal to `message`), with the button of `action`;
    // nothing when that bubble is no longer shown. The line is part of the conversation from then on.
    virtual void appendToMessage (const ChatMessage& message, const juce::String& line, const Action& action) = 0;

private:
    // A reply may arrive after the view has gone; the assistant holds it weakly.
    JUCE_DECLARE_WEAK_REFERENCEABLE (ConversationView)
};
