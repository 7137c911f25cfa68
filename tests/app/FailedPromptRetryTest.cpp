/*
 * Tests FailedPromptRetry, which watches a ConversationRecord shown in a ChatPanel. Each sent
 * prompt is reported to it through promptSent, and an error that arrives before any reply gets a
 * Retry action and puts the prompt back in the input if the user has not typed since. The fixture
 * records every sent text, so a retry shows up as a second send.
 */
#include "app/FailedPromptRetry.h"
#include "chat/ChatFixture.h"
#include "support/MessagePump.h"

namespace
{
struct FailedPromptRetryTest : ChatFixture
{
    FailedPromptRetryTest()
    {
        panel.showConversation (record);
        // Records the text and reports it to retry, which is how retry learns the prompt a later
        // error refers to.
        panel.onSendMessage = [this] (const juce::String& text, const PromptOverrides&)
        {
            sent.add (text);
            retry.promptSent (text);
        };
    }

    int sendAndFail (const juce::String& prompt)
    {
        panel.getInputEditor().setText (prompt, false);
        panel.sendCurrentMessage();
        record.addMessage (ChatMessage::error ("Couldn't reach Ollama."));
        const int index = (int) record.messageList().size() - 1;
        // The Retry action is attached asynchronously, so this pumps until the error carries a
        // button; it returns the error's index in the record.
        pumpMessagesUntil ([&] { return record.actionFor (index).buttonText.isNotEmpty(); }, 1000);
        return index;
    }

    ConversationRecord record;
    ChatPanel panel;
    // Declared after record and panel so both already exist when retry is constructed with them.
    FailedPromptRetry retry{ record, panel };
    juce::StringArray sent;
};
} // namespace

TEST_F (FailedPromptRetryTest, AFailedPromptComesBackAndRetrySendsItAgain)
{
    const int error = sendAndFail ("warm pad");
    EXPECT_EQ (panel.getInputEditor().getText(), "warm pad") << "the prompt is not lost";
    auto action = record.actionFor (error);
    ASSERT_EQ (action.buttonText, FailedPromptRetry::retryButtonText);

    panel.getInputEditor().clear();
    action.run();
    EXPECT_EQ (sent, juce::StringArray ({ "warm pad", "warm pad" }));
    // After one run the action is removed, so clicking again cannot send the prompt a third time.
    EXPECT_TRUE (record.actionFor (error).buttonText.isEmpty()) << "one click, one retry";
}

TEST_F (FailedPromptRetryTest, OnlyAnErrorBeforeTheReplyIsOfferedAndNewTypingIsKept)
{
    // A reply came: a later error (a patch that failed to load) is not about the prompt.
    panel.getInputEditor().setText ("bright lead", false);
    panel.sendCurrentMessage();
    record.addMessage (ChatMessage::ai ("Here is a lead.", {}));
    record.addMessage (ChatMessage::error ("Could not load the patch."));
    const int unrelated = (int) record.messageList().size() - 1;
    // There is nothing to wait for here, so a fixed 50 ms gives any asynchronous attach time to
    // show before checking that none happened.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (record.actionFor (unrelated).buttonText.isEmpty());
    EXPECT_TRUE (panel.getInputEditor().isEmpty());

    // What the user typed while waiting stays; the Retry is still offered.
    panel.getInputEditor().setText ("pluck", false);
    panel.sendCurrentMessage();
    panel.getInputEditor().setText ("something new", false);
    record.addMessage (ChatMessage::error ("Couldn't reach Ollama."));
    const int error = (int) record.messageList().size() - 1;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return record.actionFor (error).buttonText.isNotEmpty(); }, 1000));
    EXPECT_EQ (panel.getInputEditor().getText(), "something new");
}
