#pragma once

#include "core/ChatMessage.h"

#include <juce_core/juce_core.h>

// What the assistant needs of the conversation on screen: somewhere to put a bubble, and a way to show that a
// reply is on its way. The chat panel is one; a test can be another.
class ConversationView
{
public:
    virtual ~ConversationView() { masterReference.clear(); }

    virtual void addMessage (const ChatMessage& message) = 0;
    virtual void setLoading (bool isLoading) = 0;

private:
    // A reply may arrive after the view has gone; the assistant holds it weakly.
    JUCE_DECLARE_WEAK_REFERENCEABLE (ConversationView)
};
