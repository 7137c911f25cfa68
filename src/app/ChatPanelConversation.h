#pragma once

#include "ai/AIService.h"
#include "chat/ChatPanel.h"
#include "patches/PatchConversation.h"

// The conversation of the main window, as patches store it: the chat panel's messages, and the AI service's
// memory of them (which a loaded or new patch replaces too).
class ChatPanelConversation : public PatchConversation
{
public:
    explicit ChatPanelConversation (ChatPanel& panel) : chatPanel (panel) {}

    void setAIService (AIService* service) noexcept { aiService = service; }

    std::vector<ChatMessage> getMessages() const override { return chatPanel.getMessages(); }

    void restore (const std::vector<ChatMessage>& messages, const std::vector<AIMessage>& assistantHistory) override
    {
        chatPanel.clear();
        if (aiService != nullptr)
            aiService->resetChatHistory();
        chatPanel.setMessages (messages);
        if (aiService != nullptr)
            aiService->loadChatHistory (assistantHistory);
    }

    void startNew() override
    {
        chatPanel.clear();
        if (aiService != nullptr)
            aiService->resetChatHistory();
        chatPanel.addMessage (ChatPanel::createWelcomeMessage());
    }

private:
    ChatPanel& chatPanel;
    AIService* aiService = nullptr;
};
