#pragma once

#include "chat/ChatPanel.h"
#include "patches/PatchConversation.h"

// The conversation of the main window, as patches store it: the chat panel's messages.
class ChatPanelConversation : public PatchConversation
{
public:
    explicit ChatPanelConversation (ChatPanel& panel) : chatPanel (panel) {}

    std::vector<ChatMessage> getMessages() const override { return chatPanel.getMessages(); }

    void restore (const std::vector<ChatMessage>& messages, const std::vector<AIMessage>&) override
    {
        chatPanel.clear();
        chatPanel.setMessages (messages);
    }

    void startNew() override
    {
        chatPanel.clear();
        chatPanel.addMessage (ChatPanel::createWelcomeMessage());
    }

private:
    ChatPanel& chatPanel;
};
