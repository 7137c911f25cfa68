/*
 * Tests the chat panel as a user drives it. It covers layout at the panel's main-window size and
 * sending with trimming and a mode reset. It also covers parameter focus turning a message into a
 * question, key handling in the prompt, the pending-reply state with its Stop button and seconds
 * counter, the state with no provider, replacing the conversation, and lines appended to an
 * earlier bubble. The fixture records everything the panel emits through its two callbacks, so the
 * tests check those lists.
 */
#include "ChatFixture.h"
#include "support/MessagePump.h"
#include "support/PaintedImage.h"

#include "chat/ChatPanel.h"
#include "core/ChatMessageJson.h"
#include "ui/Theme.h"

namespace
{
using R = juce::Rectangle<int>;

// Return with no modifiers sends, while Shift+Return inserts a line break.
const juce::KeyPress returnKey (juce::KeyPress::returnKey);
const juce::KeyPress shiftReturn (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0);

// Builds the panel at one fixed size and records what it emits. sent and questions stay empty
// unless a send reaches the matching callback.
class ChatPanelTest : public ChatFixture
{
protected:
    ChatPanelTest()
    {
        // The chat panel's size in a 1250 x 700 window.
        panel.setSize (313, 670);
        // Plain messages arrive here together with the class and mode overrides that were current
        // when the message was sent.
        panel.onSendMessage = [this] (const juce::String& text, const PromptOverrides& overrides) {
            sent.push_back ({ text, overrides });
        };
        // Messages sent while parameters are focused arrive here instead, with the focused ids,
        // and do not appear in sent.
        panel.onParameterQuestion = [this] (const juce::StringArray& ids, const juce::String& text) {
            questions.push_back ({ ids, text });
        };
    }

    // Sets the prompt without sending a change notification.
    void type (const juce::String& text) { panel.getInputEditor().setText (text, false); }

    struct Sent
    {
        juce::String text;
        PromptOverrides overrides;
    };
    struct Question
    {
        juce::StringArray ids;
        juce::String text;
    };

    ChatPanel panel;
    std::vector<Sent> sent;
    std::vector<Question> questions;
};
} // namespace

TEST_F (ChatPanelTest, LaysOutItsRowsInTheMainWindowColumn)
{
    // The strip spans 297 of the panel's 313 pixels, leaving 8 on each side. The viewport starts
    // at 92, which is below the strip (44 to 88) plus a 4 pixel gap.
    EXPECT_EQ (panel.getStripBounds(), R (8, 44, 297, 44));
    // From the bottom up: the disclaimer fills 608 to 660, the prompt and send row 546 to 602, and
    // the menus 520 to 542. The viewport ends at 514, 6 pixels above the menus.
    EXPECT_EQ (panel.getDisclaimer().getBounds(), R (14, 608, 285, 52));
    EXPECT_EQ (panel.getSendButton().getBounds(), R (251, 548, 52, 52));
    EXPECT_EQ (panel.getInputEditor().getBounds(), R (6, 546, 241, 56));
    EXPECT_EQ (panel.getSoundClassBox().getBounds(), R (8, 520, 146, 22));
    EXPECT_EQ (panel.getModeBox().getBounds(), R (158, 520, 147, 22));
    EXPECT_EQ (panel.getChatViewport().getBounds(), R (6, 92, 301, 422));
    EXPECT_FALSE (panel.getFocusLabel().isVisible());

    panel.addParameterFocus ("filter_cutoff");
    // The focus bar fills 494 to 518, just above the menus, so the viewport loses 24 pixels: 422 -
    // 24 = 398.
    EXPECT_EQ (panel.getClearFocusButton().getBounds(), R (285, 496, 20, 20));
    EXPECT_EQ (panel.getFocusLabel().getBounds(), R (6, 494, 277, 24));
    EXPECT_EQ (panel.getChatViewport().getBounds(), R (6, 92, 301, 398)) << "the focus bar takes its row";

    // Without the strip the chat grows into its place; an unknown mode falls back to the waveform display.
    panel.setVisualizerMode (false, "waveform");
    EXPECT_FALSE (panel.isStripEnabled());
    EXPECT_TRUE (panel.getStripBounds().isEmpty());
    // The focus is still set, so the viewport still ends at 490. It now starts at 44, so its
    // height is 398 + 44 for the strip + 4 for the gap = 446.
    EXPECT_EQ (panel.getChatViewport().getBounds(), R (6, 44, 301, 446));
    panel.setVisualizerMode (true, "spectrogram");
    // "spectrogram" selects display 3. An unknown name falls back to display 0, and the strip
    // comes back with its first bounds.
    EXPECT_EQ (panel.getActiveDisplayIndex(), 3);
    panel.setVisualizerMode (true, "no such display");
    EXPECT_EQ (panel.getActiveDisplayIndex(), 0);
    EXPECT_EQ (panel.getStripBounds(), R (8, 44, 297, 44));

    // A silly size lays out without negative sizes.
    panel.setSize (20, 30);
    // At 20 x 30 the test asks only for non-negative sizes, not a usable layout, and painting must
    // finish without a fatal failure.
    for (auto* child : panel.getChildren())
        EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0);
    EXPECT_NO_FATAL_FAILURE (PaintedImage::paint (panel));
}

TEST_F (ChatPanelTest, SendingTrimsClearsAndResetsOnlyTheMode)
{
    // Text made only of whitespace is empty after trimming, so nothing is sent and no message is
    // added.
    type ("   \n  ");
    panel.sendCurrentMessage();
    EXPECT_TRUE (sent.empty());
    EXPECT_EQ (panel.getInputEditor().getText(), "   \n  ") << "nothing to send leaves the editor alone";
    EXPECT_EQ (panel.getMessages().size(), 1u) << "just the welcome";

    // Choosing a class while the mode is undecided picks Create.
    panel.getSoundClassBox().setSelectedId (2, juce::sendNotificationSync);
    // Class id 2 on an undecided mode sets Create, and the next send reports it as
    // PromptType::Creation with the class bass.
    EXPECT_EQ (panel.getModeBox().getText(), "Create");

    type ("  dark wobbly bass  ");
    // A send by Return trims the surrounding spaces, clears the editor and adds a user message,
    // which makes two bubbles counting the welcome.
    panel.getInputEditor().keyPressed (returnKey);

    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].text, "dark wobbly bass");
    EXPECT_EQ (sent[0].overrides.soundClass, "bass");
    EXPECT_EQ (sent[0].overrides.type, PromptType::Creation);
    EXPECT_TRUE (panel.getInputEditor().isEmpty());
    // After a send the mode goes back to automatic while the chosen class stays, so a class lasts
    // across messages but a mode applies to one message.
    EXPECT_EQ (panel.getModeBox().getText(), "Mode: Auto");
    EXPECT_EQ (panel.getSoundClassBox().getText(), "Bass");
    EXPECT_EQ (panel.getMessages().back(), ChatMessage::user ("dark wobbly bass"));
    EXPECT_EQ (panel.getMessageList().getNumBubbles(), 2);

    // A class chosen while a mode is set leaves the mode; the next message carries both.
    panel.getModeBox().setSelectedId (4, juce::sendNotificationSync);
    // Mode id 4 is Ask and class id 9 is percussion. Picking a class after a mode is set leaves
    // the mode as it is, unlike the undecided case above.
    panel.getSoundClassBox().setSelectedId (9, juce::sendNotificationSync);
    EXPECT_EQ (panel.getModeBox().getText(), "Ask");
    type ("why so punchy?");
    // triggerClick delivers the click asynchronously, so the test pumps messages for up to 2
    // seconds until the second send arrives.
    panel.getSendButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return sent.size() == 2; }, 2000));
    EXPECT_EQ (sent[1].overrides.soundClass, "percussion");
    EXPECT_EQ (sent[1].overrides.type, PromptType::Question);

    // Class id 1 goes back to automatic. Since the last send also reset the mode, currentOverrides
    // carries neither a class nor a type.
    panel.getSoundClassBox().setSelectedId (1, juce::sendNotificationSync);
    const auto automatic = panel.currentOverrides();
    EXPECT_TRUE (automatic.soundClass.isEmpty());
    EXPECT_FALSE (automatic.type.has_value());
}

TEST_F (ChatPanelTest, FocusedParametersTurnTheNextMessageIntoAQuestion)
{
    // Mode id 3 is Refine. It is set first so the test can show that a parameter question leaves
    // it in place.
    panel.getModeBox().setSelectedId (3, juce::sendNotificationSync);
    panel.addParameterFocus ("filter_cutoff");
    // The empty id is ignored and the repeated id is not added again, so the list keeps first-seen
    // order: filter_cutoff, lfo_rate.
    panel.addParameterFocus ("");
    panel.addParameterFocus ("lfo_rate");
    panel.addParameterFocus ("filter_cutoff");

    EXPECT_EQ (panel.getFocusedParameters(), (std::vector<juce::String>{ "filter_cutoff", "lfo_rate" }));
    EXPECT_TRUE (panel.getFocusLabel().isVisible());
    EXPECT_TRUE (panel.getClearFocusButton().isVisible());
    // Known ids are shown by their display names, joined by commas.
    EXPECT_EQ (panel.getFocusLabel().getText(), "Asking Tembra about: Filter Cutoff, LFO Rate");

    type ("what do these do?");
    panel.sendCurrentMessage();

    // With parameters focused, the message goes only to onParameterQuestion, and sent stays empty.
    EXPECT_TRUE (sent.empty());
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (questions[0].ids, juce::StringArray ("filter_cutoff", "lfo_rate"));
    EXPECT_EQ (questions[0].text, "what do these do?");
    EXPECT_EQ (panel.getModeBox().getText(), "Refine") << "a parameter question leaves the menus alone";
    // Sending a question clears the focus and hides its bar, and the viewport gets its 422 pixel
    // height back.
    EXPECT_TRUE (panel.getFocusedParameters().empty());
    EXPECT_FALSE (panel.getFocusLabel().isVisible());
    EXPECT_EQ (panel.getChatViewport().getHeight(), 422) << "the chat takes the focus row back";

    // The "x" ends the focus without sending; an id the catalogue does not know is shown as it is.
    panel.addParameterFocus ("mystery_knob");
    EXPECT_EQ (panel.getFocusLabel().getText(), "Asking Tembra about: mystery_knob");
    // The clear button's click arrives asynchronously, so the test pumps messages until the focus
    // list is empty.
    panel.getClearFocusButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return panel.getFocusedParameters().empty(); }, 2000));
    EXPECT_FALSE (panel.getClearFocusButton().isVisible());
}

TEST_F (ChatPanelTest, PromptKeysSendBreakLinesAndLeaveUndoToTheWindow)
{
    auto& editor = panel.getInputEditor();
    type ("first line");
    editor.moveCaretToEnd();
    // Shift+Return is handled by inserting a line break at the caret, and nothing is sent.
    EXPECT_TRUE (editor.keyPressed (shiftReturn));
    editor.insertTextAtCaret ("second line");
    EXPECT_EQ (editor.getText(), "first line\nsecond line");
    EXPECT_TRUE (sent.empty());

    // Undo belongs to the synth: the editor passes Cmd+Z (either case, with or without Shift) on, unhandled.
    for (const auto& key :
         { juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 'z'),
           juce::KeyPress ('Z', juce::ModifierKeys::commandModifier, 'Z'),
           juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 'Z') })
        EXPECT_FALSE (editor.keyPressed (key)) << key.getTextDescription();
    // None of the three undo or redo chords changed the text.
    EXPECT_EQ (editor.getText(), "first line\nsecond line");

    // Cmd+Return sends the multi-line text unchanged, line break included.
    EXPECT_TRUE (
        editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::commandModifier, 0)));
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].text, "first line\nsecond line");
}

TEST_F (ChatPanelTest, PendingReplyBlocksSendingAndShowsDots)
{
    // Turning loading on is what a pending request looks like to the panel: the button reads Stop,
    // a loading bubble appears and the editor stays enabled.
    panel.getConversation().setLoading (true);
    EXPECT_EQ (panel.getSendButton().getButtonText(), "Stop") << "while waiting, the button stops the request";
    EXPECT_TRUE (panel.getInputEditor().isEnabled()) << "the user may type the next message meanwhile";
    ASSERT_NE (panel.getMessageList().getLoadingBubble(), nullptr);

    type ("another one");
    // Both Return and a direct sendCurrentMessage are refused while loading, and the typed text
    // stays in the editor for later.
    panel.getInputEditor().keyPressed (returnKey);
    panel.sendCurrentMessage();
    EXPECT_TRUE (sent.empty());
    EXPECT_EQ (panel.getInputEditor().getText(), "another one");
    EXPECT_EQ (panel.getMessages().size(), 1u);

    panel.getConversation().addMessage (ChatMessage::ai ("Here you go.", { { "osc_mix", "0.50", "0.70" } }));
    // Ending the load removes the loading bubble, and the kept text goes out on the next Return.
    panel.getConversation().setLoading (false);
    EXPECT_EQ (panel.getMessageList().getLoadingBubble(), nullptr);
    EXPECT_TRUE (panel.getSendButton().isEnabled());
    panel.getInputEditor().keyPressed (returnKey);
    EXPECT_EQ (sent.size(), 1u);
}

TEST_F (ChatPanelTest, TheWaitCountsSecondsAndStopOrEscEndsIt)
{
    int stops = 0;
    panel.onStopRequest = [&stops] { ++stops; };
    bool midiLearnPending = false;
    // escapeTakenElsewhere is consulted before a pending reply is stopped, so a pending MIDI learn
    // can claim Escape.
    panel.escapeTakenElsewhere = [&midiLearnPending] { return midiLearnPending; };
    const juce::KeyPress escape (juce::KeyPress::escapeKey);

    // With nothing pending, handleEscape returns false and an Esc in the editor makes no stop
    // request.
    EXPECT_FALSE (panel.handleEscape()) << "with nothing pending, Esc is left to others";
    panel.getInputEditor().keyPressed (escape);
    EXPECT_EQ (stops, 0);

    panel.getConversation().setLoading (true);
    EXPECT_EQ (panel.getMessageList().getLoadingBubble()->getMessage().text, "...");
    // The loading bubble's text changes from "..." to "... 1 s" as the wait goes on, and the pump
    // allows up to 3 seconds for that.
    ASSERT_TRUE (pumpMessagesUntil (
        [&] { return panel.getMessageList().getLoadingBubble()->getMessage().text == "... 1 s"; }, 3000));

    midiLearnPending = true;
    // The editor reports Escape as handled even when it only gives way to the pending MIDI learn,
    // and no stop is requested.
    EXPECT_TRUE (panel.getInputEditor().keyPressed (escape));
    EXPECT_EQ (stops, 0) << "a pending MIDI learn takes Escape first";

    midiLearnPending = false;
    EXPECT_TRUE (panel.getInputEditor().keyPressed (escape));
    EXPECT_EQ (stops, 1);
    // onClick is called directly, not through triggerClick, so the second stop is counted without
    // pumping messages.
    panel.getSendButton().onClick();
    EXPECT_EQ (stops, 2);

    // waitingText shows no counter at zero seconds, and 75 gives "... 75 s" without turning it
    // into minutes.
    EXPECT_EQ (ChatPanel::waitingText (0), "...");
    EXPECT_EQ (ChatPanel::waitingText (75), "... 75 s");
}

TEST_F (ChatPanelTest, WithoutAProviderNothingCanBeSent)
{
    auto& editor = panel.getInputEditor();
    EXPECT_EQ (editor.getTextToShowWhenEmpty(), "Describe a sound...");

    // Without a provider the editor, the send button and both menus are disabled, and the
    // placeholder points to Settings.
    panel.setAiReady (false, {});
    const auto expectAllDisabled = [&] (const char* when)
    {
        EXPECT_FALSE (editor.isEnabled()) << when;
        EXPECT_FALSE (panel.getSendButton().isEnabled()) << when;
        EXPECT_FALSE (panel.getSoundClassBox().isEnabled()) << when;
        EXPECT_FALSE (panel.getModeBox().isEnabled()) << when;
    };
    expectAllDisabled ("after setAiReady(false)");
    EXPECT_EQ (editor.getTextToShowWhenEmpty(), "Set up an AI provider in Settings");
    // The painted panel is written as an image file under the build directory, and nothing is
    // compared against it.
    PaintedImage::writePng (PaintedImage::paint (panel), imageFile ("chat-panel-no-provider.png"));

    // Ending a reply must not re-enable controls that were disabled because no provider is set up.
    panel.getConversation().setLoading (true);
    panel.getConversation().setLoading (false);
    expectAllDisabled ("after a reply ended");

    // A provider set up while a reply is pending unlocks the prompt; the button stays Stop until the reply is in.
    panel.getConversation().setLoading (true);
    panel.setAiReady (true, "local");
    EXPECT_TRUE (editor.isEnabled());
    EXPECT_EQ (panel.getSendButton().getButtonText(), "Stop");
    EXPECT_EQ (editor.getTextToShowWhenEmpty(), "Describe a sound...");
    panel.getConversation().setLoading (false);
    EXPECT_TRUE (panel.getSendButton().isEnabled());
    EXPECT_EQ (panel.getSendButton().getButtonText(), "Send");
}

TEST_F (ChatPanelTest, ConversationIsReplacedAndReadBackWhole)
{
    // A new panel holds exactly one message, the welcome, with the System role.
    ASSERT_EQ (panel.getMessages().size(), 1u);
    const auto& welcome = panel.getMessages().front();
    EXPECT_EQ (welcome.role, ChatMessage::Role::System);
    EXPECT_TRUE (welcome.text.startsWith ("Welcome to Tembra! The synth that teaches you sound design using AI "
                                          "assistance.\n\nDescribe a sound and Tembra will adjust"));
    EXPECT_TRUE (welcome.text.endsWith ("\"What makes this sound so bassy?\", or \"How can I transform this sound "
                                        "into a pluck?\""));

    // What a loaded patch brings, and what the next save writes.
    const auto stored = ChatMessageJson::listFromVar (juce::JSON::parse (R"([
        { "role": "system", "text": "Welcome", "timestamp": "" },
        { "role": "user", "text": "acid bass", "timestamp": "21:40" },
        { "role": "ai", "text": "Squelchy.", "timestamp": "21:41",
          "param_changes": [ { "paramName": "filter_resonance", "oldValue": "0.00", "newValue": "0.50" } ] }
    ])"));
    // Loading is turned on before setMessages to show that replacing the history also removes the
    // loading bubble.
    panel.getConversation().setLoading (true);
    panel.getConversation().setMessages (stored);
    EXPECT_EQ (panel.getMessages(), stored);
    EXPECT_EQ (panel.getMessageList().getNumBubbles(), 3);
    EXPECT_EQ (panel.getMessageList().getLoadingBubble(), nullptr);
    // Writing the shown messages to JSON and reading them back gives the stored list again.
    EXPECT_EQ (ChatMessageJson::listFromVar (ChatMessageJson::listToVar (panel.getMessages())), stored);
    panel.getConversation().setLoading (false);

    // clear also removes the welcome, leaving no messages and no bubbles.
    panel.getConversation().clear();
    EXPECT_TRUE (panel.getMessages().empty());
    EXPECT_EQ (panel.getMessageList().getNumBubbles(), 0);
}

TEST_F (ChatPanelTest, NewMessagesScrollIntoView)
{
    auto& viewport = panel.getChatViewport();
    auto& list = panel.getMessageList();
    for (int i = 0; i < 8; ++i)
    {
        panel.getConversation().addMessage (ChatMessage::user (
            "message number " + juce::String (i) + " with enough words to wrap onto a second line in this column"));
        // Whenever the scroll bar appears, the bubbles narrow so that it does not cover them.
        EXPECT_EQ (list.getWidth(), viewport.getMaximumVisibleWidth() - 4) << "after message " << i;
    }
    EXPECT_TRUE (viewport.isVerticalScrollBarShown());

    // The bottom offset is the list height minus the visible height, the scroll position that
    // shows the last line.
    const auto bottom = [&] { return list.getHeight() - viewport.getViewHeight(); };
    ASSERT_GT (bottom(), 0);
    // The scroll to a new message happens asynchronously, so the test waits up to 2 seconds for
    // the view to reach the bottom.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return viewport.getViewPositionY() == bottom(); }, 2000));
}

TEST_F (ChatPanelTest, PaintsHeaderConversationAndControls)
{
    panel.getConversation().addMessage (ChatMessage::user ("Make me a warm pad"));
    panel.getConversation().addMessage (
        ChatMessage::ai ("Two detuned saws through a soft low-pass, with a slow attack and a long "
                         "release. Chorus widens it.",
                         { { "osc1_detune", "0.00", "-5.00" },
                           { "env_attack", "0.01", "2.50" },
                           { "chorus_enabled", "false", "true" } }));
    panel.addParameterFocus ("filter_cutoff");
    // Turning loading on adds the loading bubble to the painting. The 50 ms pump, whose predicate
    // never holds, only lets queued work run.
    panel.getConversation().setLoading (true);
    pumpMessagesUntil ([] { return false; }, 50);

    const auto image = PaintedImage::paint (panel);
    PaintedImage::writePng (image, imageFile ("chat-panel.png"));

    // The product name in cyan in the header, and nowhere near the chat.
    EXPECT_GT (PaintedImage::countHue (image, Theme::accentCyan, R (6, 6, 301, 34)), 100);
    // x 4 lies in the margin to the left of the viewport, which starts at x 6, so that pixel shows
    // the panel colour.
    EXPECT_TRUE (sameColour (image.getPixelAt (4, 300), Theme::panel));
    EXPECT_GT (PaintedImage::countHue (image, Theme::accentViolet, panel.getChatViewport().getBounds()), 20);
    EXPECT_GT (PaintedImage::countHue (image, Theme::accentGreen, panel.getChatViewport().getBounds()), 20);
}

TEST_F (ChatPanelTest, ALineAppendedLaterLandsUnderItsOwnBubbleWithItsOneClickButton)
{
    const auto lesson = ChatMessage::ai ("Opened the filter.", { { "filter_cutoff", "1000.00", "4000.00" } });
    panel.getConversation().addMessage (lesson);
    panel.getConversation().addMessage (ChatMessage::user ("and now a pad"));
    // The lesson is second to last because the user message was added after it.
    const auto lessonIndex = (int) panel.getMessages().size() - 2;
    const auto heightBefore = panel.getMessageList().getBubble (lessonIndex)->getHeight();

    int clicks = 0;
    // The target bubble is chosen by the message passed in. The new line joins its text after a
    // blank line, and the button comes with a label and a click handler.
    panel.getConversation().appendToMessage (lesson, "Measured: 35 % brighter.",
                                             { "Lower the level", [&clicks] { ++clicks; } });

    EXPECT_EQ (panel.getMessages()[(size_t) lessonIndex].text, "Opened the filter.\n\nMeasured: 35 % brighter.");
    EXPECT_EQ (panel.getMessages().back().text, "and now a pad");
    auto* bubble = panel.getMessageList().getBubble (lessonIndex);
    EXPECT_EQ (bubble->getMessage(), panel.getMessages()[(size_t) lessonIndex]) << "list and history agree";
    EXPECT_GT (bubble->getHeight(), heightBefore) << "the bubble grows with its new line";

    auto* button = bubble->getActionButton();
    ASSERT_NE (button, nullptr);
    EXPECT_TRUE (button->isVisible());
    EXPECT_TRUE (bubble->getLocalBounds().contains (button->getBounds()));
    EXPECT_FALSE (button->getBounds().intersects (bubble->getChangesButton()->getBounds()));
    // Two clicks run the handler once and hide the button.
    button->onClick();
    button->onClick();
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (button->isVisible());

    // A bubble that is no longer shown (the chat was cleared for a new patch) takes nothing.
    const auto shownBefore = panel.getMessages();
    // A message that matches no shown message is ignored, and the history stays as it was.
    panel.getConversation().appendToMessage (ChatMessage::ai ("Gone.", {}), "Measured: louder.", {});
    EXPECT_EQ (panel.getMessages(), shownBefore);
}

// After Send the keys go back to the instrument, and an Esc in the prompt that nothing else wanted does the same;
// an Esc that stops a pending reply keeps the prompt where it is.
TEST_F (ChatPanelTest, SendingOrEscapeHandsTheKeysBackToTheInstrument)
{
    int handedBack = 0;
    // In this test the handler runs after a successful send and after an Esc nothing else used,
    // but not after a blocked send or an Esc that stopped a reply.
    panel.handKeysToInstrument = [&handedBack] { ++handedBack; };
    const juce::KeyPress escape (juce::KeyPress::escapeKey);

    type ("warm pad");
    panel.getInputEditor().keyPressed (returnKey);
    EXPECT_EQ (handedBack, 1) << "after Send";

    type ("   ");
    panel.sendCurrentMessage();
    EXPECT_EQ (handedBack, 1) << "nothing was sent";

    // Esc with nothing pending is handled, and it hands the keys back.
    EXPECT_TRUE (panel.getInputEditor().keyPressed (escape));
    EXPECT_EQ (handedBack, 2) << "Esc in the prompt";

    int stops = 0;
    panel.onStopRequest = [&stops] { ++stops; };
    panel.getConversation().setLoading (true);
    // While loading, Esc stops the request instead, so handedBack stays at 2.
    EXPECT_TRUE (panel.getInputEditor().keyPressed (escape));
    EXPECT_EQ (stops, 1);
    EXPECT_EQ (handedBack, 2) << "the Esc that stopped a reply";
    panel.getConversation().setLoading (false);
}
