#pragma once

#include "ai/ConversationView.h"
#include "patches/PatchConversation.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

// The conversation of one instrument: every message, whether a reply is on its way, and the buttons still offered
// under lines. It outlives the windows that show it (a plugin's window comes and goes while the host keeps the
// instrument), so the assistant writes here and a chat panel only shows what is here. Message thread only.
class ConversationRecord : public ConversationView, public PatchConversation
{
public:
    // What a view of the record hears, after the record has changed.
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void conversationReplaced() = 0;
        virtual void messageAdded (int index) = 0;
        virtual void messageChanged (int index) = 0;
        virtual void loadingChanged() = 0;
    };

    // A fresh conversation opens with the welcome message.
    ConversationRecord();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // Called when a loaded or new patch replaces the conversation, with the turns the assistant should remember
    // from now on (none for a new patch); may be empty.
    std::function<void (const std::vector<AIMessage>& assistantHistory)> onAssistantHistoryReplaced;

    void addMessage (const ChatMessage& message) override;
    void setLoading (bool isLoading) override;
    void appendToMessage (const ChatMessage& message, const juce::String& line, const Action& action) override;

    std::vector<ChatMessage> getMessages() const override { return messages; }
    void restore (const std::vector<ChatMessage>& shown, const std::vector<AIMessage>& assistantHistory) override;
    void startNew() override;

    const std::vector<ChatMessage>& messageList() const noexcept { return messages; }
    bool isLoading() const noexcept { return loading; }

    // Replace what is shown without touching the assistant's memory.
    void clear();
    void setMessages (const std::vector<ChatMessage>& shown);

    // The button still on offer under message `index`, for a view that shows it again; no text once it was used.
    Action actionFor (int index) const;

    static ChatMessage welcomeMessage();

private:
    void replaceAll (const std::vector<ChatMessage>& shown);
    template <typename Call>
    void tellListeners (Call&& call);

    std::vector<ChatMessage> messages;
    // Shared with the wrapper a view runs, so a button used in one window is gone from the next.
    std::map<int, std::shared_ptr<Action>> offeredActions;
    bool loading = false;
    std::vector<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE (ConversationRecord)
};
