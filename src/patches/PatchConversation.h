#pragma once

#include "core/AIMessage.h"
#include "core/ChatMessage.h"

#include <vector>

// The conversation a patch carries, as the patch manager sees it: the messages on screen and the assistant's
// memory of the exchange. The main window joins it to the chat panel and the AI service; the patch manager never
// needs to know either of them.
class PatchConversation
{
public:
    virtual ~PatchConversation() = default;

    // Everything the chat shows, in order.
    virtual std::vector<ChatMessage> getMessages() const = 0;

    // A loaded patch: the chat shows exactly `messages`, the assistant remembers exactly `assistantHistory`.
    virtual void restore (const std::vector<ChatMessage>& messages, const std::vector<AIMessage>& assistantHistory) = 0;

    // A new patch: an empty conversation that opens with the welcome message.
    virtual void startNew() = 0;

    // A notice about the patch itself, added after everything shown so far.
    virtual void addMessage (const ChatMessage& message) = 0;
};
