#pragma once

#include "ai/PromptClassifier.h"
#include "chat/MessageListComponent.h"
#include "chat/PromptInputEditor.h"
#include "chat/StripClickCatcher.h"
#include "core/ChatMessage.h"
#include "instrument/ConversationRecord.h"
#include "visualizers/ExpandedVisualizerWindow.h"
#include "visualizers/VisualizerBank.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The right-hand column of the main window: the header, the visualizer strip, the conversation, the sound-class
// and mode menus, the prompt box with its Send button and a short disclaimer. It turns what the user types into
// a request for the assistant, shows the conversation a patch file stores, and shows which parameters the next
// message asks about. The conversation itself lives in a record that may outlive the panel.
class ChatPanel : public juce::Component, private ConversationRecord::Listener, private juce::Timer
{
public:
    // One compact row for the name, so the conversation gets the room.
    static constexpr int headerHeight = 34;
    static constexpr int stripHeight = 44;

    ChatPanel();
    ~ChatPanel() override;

    // A normal message was sent, with the sound class and request type the user forced (if any).
    std::function<void (const juce::String& text, const PromptOverrides& overrides)> onSendMessage;
    // A message was sent while parameters were in focus: the question is about exactly these.
    std::function<void (const juce::StringArray& parameterIds, const juce::String& text)> onParameterQuestion;
    // The user picked a visualizer mode in the pop-out window.
    std::function<void (const juce::String& modeKey)> onVisualizerTypeChanged;
    // The user pressed Stop (or Esc) while a reply was pending.
    std::function<void()> onStopRequest;
    // Asked first when Esc is pressed: true when something else (a pending MIDI learn) took the key, which then
    // does not stop the request.
    std::function<bool()> escapeTakenElsewhere;

    // Shows `record` from now on (its messages, pending reply and offered buttons) instead of the panel's own;
    // `record` must outlive the panel or be replaced first.
    void showConversation (ConversationRecord& record);
    ConversationRecord& getConversation() noexcept { return *conversation; }

    // The conversation shown. Everything in the list is what a patch stores; it changes only through its record.
    const std::vector<ChatMessage>& getMessages() const noexcept { return conversation->messageList(); }

    // The system message that opens every new conversation.
    static ChatMessage createWelcomeMessage();

    // While the record says a reply is pending the chat shows "..." with the seconds waited so far, nothing can be
    // sent, and the Send button reads "Stop".
    bool isLoading() const noexcept { return loading; }

    // Stop pressed, or Esc while a reply is pending: asks for the request to be stopped. False (Esc left for
    // others) when nothing is pending or something else took the key.
    bool handleEscape();
    void stopRequest();

    // The waiting bubble's text after `seconds` of waiting: "..." at first, then "... 12 s".
    static juce::String waitingText (int seconds);

    // Without a configured provider the prompt box, Send and both menus are disabled and the prompt box says
    // where to set one up. The provider key is accepted for the callers' convenience and not used.
    void setAiReady (bool ready, const juce::String& providerKey = {});

    PromptOverrides currentOverrides() const;
    void sendCurrentMessage();

    // "Ask Tembra about this parameter": the next message becomes a question about the focused parameters.
    void addParameterFocus (const juce::String& parameterId);
    void clearParameterFocus();
    const std::vector<juce::String>& getFocusedParameters() const noexcept { return focusedParams; }

    // Shows or hides the visualizer strip and picks its display ("waveform", "spectrum", "scope",
    // "spectrogram", "stereo"; anything else is the waveform).
    void setVisualizerMode (bool enabled, const juce::String& modeKey);
    bool isStripEnabled() const noexcept { return visualizers.enabled.load(); }
    int getActiveDisplayIndex() const noexcept { return visualizers.activeIndex.load(); }
    juce::Rectangle<int> getStripBounds() const noexcept { return stripBounds; }

    // Where the audio callback hands each finished block: to the display that is showing, nowhere while the strip
    // is hidden.
    VisualizerFeed& getVisualizerFeed() noexcept { return visualizers; }
    VisualizerBank& getVisualizers() noexcept { return visualizers; }

    // The pop-out window; a click on the strip toggles it.
    void openExpandedVisualizer();
    void closeExpandedVisualizer();
    bool isVisualizerExpanded() const noexcept { return visualizerExpanded; }
    ExpandedVisualizerWindow* getExpandedWindow() noexcept { return expandedWindow.get(); }
    StripClickCatcher& getStripClickCatcher() noexcept { return stripClickCatcher; }
    // False builds the pop-out off screen, for tests without a display.
    bool popOutOnDesktop = true;

    void scrollToBottom();

    void paint (juce::Graphics&) override;
    void resized() override;

    PromptInputEditor& getInputEditor() noexcept { return inputEditor; }
    juce::TextButton& getSendButton() noexcept { return sendButton; }
    juce::ComboBox& getSoundClassBox() noexcept { return soundClassBox; }
    juce::ComboBox& getModeBox() noexcept { return modeBox; }
    juce::Label& getFocusLabel() noexcept { return focusLabel; }
    juce::TextButton& getClearFocusButton() noexcept { return clearFocusButton; }
    juce::TextEditor& getDisclaimer() noexcept { return disclaimer; }
    juce::Viewport& getChatViewport() noexcept { return chatViewport; }
    MessageListComponent& getMessageList() noexcept { return messageList; }

private:
    void setUpDisclaimer();
    void setUpPromptRow();
    void setUpMenus();
    void setUpFocusBar();
    void updateFocusBar();
    void updateEnablement();
    void paintHeader (juce::Graphics&, juce::Rectangle<int> header);
    void timerCallback() override;
    void conversationReplaced() override;
    void messageAdded (int index) override;
    void messageChanged (int index) override;
    void loadingChanged() override;
    void showLoading (bool isLoading);
    void sendOrStop();
    static std::unique_ptr<juce::Drawable> loadLogo();
    void setUpVisualizerStrip();
    void applyStripVisibility();
    void swapExpandedDisplay (VisualizerDisplay* oldDisplay, VisualizerDisplay* newDisplay);
    void returnToStrip (VisualizerDisplay* display);
    void paintExpandedNote (juce::Graphics&);

    juce::TextEditor disclaimer;
    std::unique_ptr<juce::Drawable> logo;

    // The strip's on/off switch and mode live in the bank, where the audio thread reads them.
    VisualizerBank visualizers;
    juce::Rectangle<int> stripBounds;
    StripClickCatcher stripClickCatcher;
    std::unique_ptr<ExpandedVisualizerWindow> expandedWindow;
    bool visualizerExpanded = false;

    juce::Viewport chatViewport;
    MessageListComponent messageList;
    PromptInputEditor inputEditor;
    juce::TextButton sendButton{ "Send" };
    juce::ComboBox soundClassBox;
    juce::ComboBox modeBox;

    std::vector<juce::String> focusedParams;
    juce::Label focusLabel;
    juce::TextButton clearFocusButton{ "x" };

    // The panel's own record until an instrument's is shown; declared before the pointer that may name it.
    ConversationRecord ownConversation;
    ConversationRecord* conversation = nullptr;
    bool loading = false;
    double loadingStartedMs = 0.0;
    int shownWaitSeconds = 0;
    std::optional<bool> aiReady;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChatPanel)
};
