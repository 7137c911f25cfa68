#pragma once

#include "core/ChatMessage.h"
#include "engine/TembraAudioProcessor.h"
#include "patches/PatchConversation.h"
#include "patches/PatchManager.h"
#include "state/ParameterEditScopes.h"
#include "state/ParameterStateManager.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

// The conversation as the patch manager sees it, kept in memory: what the chat would show and what the assistant
// would remember.
class MemoryConversation : public PatchConversation
{
public:
    std::vector<ChatMessage> getMessages() const override { return messages; }

    void restore (const std::vector<ChatMessage>& shown, const std::vector<AIMessage>& remembered) override
    {
        messages = shown;
        assistantHistory = remembered;
    }

    void startNew() override
    {
        messages = { ChatMessage::system ("welcome") };
        assistantHistory.clear();
    }

    void addMessage (const ChatMessage& message) override { messages.push_back (message); }

    std::vector<ChatMessage> messages;
    std::vector<AIMessage> assistantHistory;
};

// One running program's worth of patch handling: the synth's parameters with their owners and locks, the demo
// player, the conversation and the patch manager, with dialogs that record what they would have shown.
struct PatchRig
{
    PatchRig()
    {
        patches.setStateManager (&states);
        patches.setSequencePlayer (&processor.sequencePlayer);
        patches.dialogs.chooseFile =
            [this] (const PatchManager::ChooserRequest& request, std::function<void (const juce::File&)> done)
        {
            chooserRequests.push_back (request);
            pendingChooser = std::move (done);
        };
        patches.dialogs.showWarning = [this] (const juce::String& title, const juce::String& message) {
            warnings.push_back ({ title, message });
        };
        patches.dialogs.askAboutUnsavedChanges = [this] (juce::Component*, const juce::String& question)
        {
            ++unsavedQuestions;
            lastQuestion = question;
            return unsavedAnswer;
        };
    }

    ~PatchRig() { juce::MessageManager::getInstance()->runDispatchLoopUntil (10); }

    // Answers the open chooser as the user would.
    void choose (const juce::File& file)
    {
        ASSERT_TRUE (pendingChooser != nullptr) << "no chooser is open";
        auto done = std::exchange (pendingChooser, nullptr);
        done (file);
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.apvts.getParameter (id); }
    float real (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }
    void set (const juce::String& id, float realValue)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (realValue));
    }
    void setByAssistant (const juce::String& id, float realValue)
    {
        const AssistantChangeScope assistantChanges (&states);
        set (id, realValue);
    }

    TembraAudioProcessor processor;
    ParameterStateManager states{ processor.apvts };
    MemoryConversation conversation;
    PatchManager patches{ processor.apvts };

    std::vector<PatchManager::ChooserRequest> chooserRequests;
    std::function<void (const juce::File&)> pendingChooser;
    std::vector<std::pair<juce::String, juce::String>> warnings;
    PatchManager::UnsavedChoice unsavedAnswer = PatchManager::UnsavedChoice::cancel;
    int unsavedQuestions = 0;
    juce::String lastQuestion;
};
