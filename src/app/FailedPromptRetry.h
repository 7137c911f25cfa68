#pragma once

#include "chat/ChatPanel.h"
#include "instrument/ConversationRecord.h"

// When the assistant answers a prompt with an error (no network, a refused key, a busy service), the prompt is
// not lost: it goes back into the chat box, and the error offers a Retry button that sends it again.
class FailedPromptRetry : private ConversationRecord::Listener
{
public:
    FailedPromptRetry (ConversationRecord&, ChatPanel&);
    ~FailedPromptRetry() override;

    // A prompt has just been sent; an error before the reply belongs to it.
    void promptSent (const juce::String& text) { pending = text; }

    static constexpr const char* retryButtonText = "Retry";

private:
    void conversationReplaced() override { pending.clear(); }
    void messageAdded (int index) override;
    void messageChanged (int) override {}
    void loadingChanged() override {}
    void offerRetry (const ChatMessage& error, const juce::String& prompt);
    void retry (const juce::String& text);

    ConversationRecord& record;
    ChatPanel& chatPanel;
    juce::String pending;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FailedPromptRetry)
};
