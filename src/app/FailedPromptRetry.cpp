/*
 * Holds the text of the last sent prompt in `pending` until the conversation settles it. An AI
 * message or a replaced conversation drops the prompt, and an Error message takes it. On an error,
 * the prompt is moved out of `pending` and handled on a later message-loop turn. It is put back
 * into the chat box if that box is empty, and it is attached to the error as a Retry action that
 * sends it again through the chat panel. Both deferred callbacks hold a weak reference, so they do
 * nothing once this object is gone.
 */
#include "app/FailedPromptRetry.h"

FailedPromptRetry::FailedPromptRetry (ConversationRecord& recordToWatch, ChatPanel& panel) :
    record (recordToWatch), chatPanel (panel)
{
    record.addListener (this);
}

FailedPromptRetry::~FailedPromptRetry()
{
    record.removeListener (this);
}

void FailedPromptRetry::messageAdded (int index)
{
    const auto& messages = record.messageList();
    // Nothing to do when no prompt waits, or when the index falls outside the current list.
    if (pending.isEmpty() || !juce::isPositiveAndBelow (index, (int) messages.size()))
        return;
    // Taken by value, since the deferred lambda below keeps the message after the list may have
    // changed.
    const auto message = messages[(size_t) index];
    if (message.role == ChatMessage::Role::AI)
    {
        pending.clear();
        return;
    }
    if (message.role != ChatMessage::Role::Error)
        return;

    // After every view has shown the error itself: the line and the button are added to it.
    juce::MessageManager::callAsync (
        [weakThis = juce::WeakReference<FailedPromptRetry> (this), message, prompt = std::exchange (pending, {})]
        {
            if (weakThis != nullptr)
                weakThis->offerRetry (message, prompt);
        });
}

void FailedPromptRetry::offerRetry (const ChatMessage& error, const juce::String& prompt)
{
    // Whatever the user has started typing since is theirs; the failed prompt only fills an empty box.
    auto& box = chatPanel.getInputEditor();
    if (box.getText().trim().isEmpty())
        box.setText (prompt, false);
    record.appendToMessage (error, "Your message is back in the chat box.",
                            { retryButtonText, [weakThis = juce::WeakReference<FailedPromptRetry> (this), prompt]
                              {
                                  if (weakThis != nullptr)
                                      weakThis->retry (prompt);
                              } });
}

void FailedPromptRetry::retry (const juce::String& text)
{
    // While a request is still loading, a Retry click is ignored rather than queued.
    if (chatPanel.isLoading())
        return;
    chatPanel.getInputEditor().setText (text, false);
    chatPanel.sendCurrentMessage();
}
