#pragma once

#include "ai/AIProvider.h"
#include "ai/AIResponseHandler.h"
#include "ai/AiSettings.h"
#include "ai/AnthropicProvider.h"
#include "ai/ConversationView.h"
#include "ai/GeminiProvider.h"
#include "ai/MeasuredReply.h"
#include "ai/OllamaProvider.h"
#include "ai/OpenAIProvider.h"
#include "ai/PromptClassifier.h"
#include "ai/ReplyPreviewer.h"
#include "state/ParameterSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class BugReportUploader;
class ParameterStateManager;
class SequencePlayer;
class SessionLogger;

// The conductor of the assistant. For every chat message it decides what kind of request it is, picks the system
// prompt, assembles the conversation around the user's text, sends it through the active provider and, when the
// answer comes back, filters it (locks, parameter focus), applies it as the assistant's own change, plays the
// suggested demo pattern and writes the bubble, the history and the session log. Every few exchanges it asks the
// model to fold the older turns into a running summary, so long conversations stay within the prompt budget.
//
// Message thread only. The user may stop the request they are waiting for: its curl child is ended and whatever
// it would have answered is dropped. A reply that arrives after the service (or the chat panel it was meant for)
// is gone is dropped too; one that arrives after a provider change or a patch load is applied to the current
// state.
class AIService
{
public:
    // Where the providers send their requests. The defaults are the real services; only tests point them elsewhere.
    struct Endpoints
    {
        juce::String localBaseUrl; // empty: the Ollama address in the settings
        juce::String anthropicBaseUrl{ AnthropicProvider::defaultBaseUrl };
        juce::String geminiBaseUrl{ GeminiProvider::defaultBaseUrl };
    };

    // Tokens of history each request path may carry (estimated with estimatedTokens).
    static constexpr int creationHistoryBudget = 2000;
    static constexpr int refinementHistoryBudget = 2000;
    static constexpr int questionHistoryBudget = 500;
    static constexpr int parameterQuestionHistoryBudget = 700;
    static constexpr int acknowledgmentHistoryBudget = 1000;

    explicit AIService (juce::AudioProcessorValueTreeState& tree);
    AIService (juce::AudioProcessorValueTreeState& tree, Endpoints endpoints);
    ~AIService();

    // Non-owning links set by the main component after construction; each may stay null, which skips its steps.
    void setParameterStateManager (ParameterStateManager* manager) noexcept { stateManager = manager; }
    void setSequencePlayer (SequencePlayer* player) noexcept { sequencePlayer = player; }
    // The run's session log, owned by the caller; it learns the key to scrub at once and after every settings
    // change.
    void setSessionLogger (SessionLogger* logger);
    SessionLogger* getSessionLogger() const noexcept { return sessionLogger; }
    // Sends the session log to the developers when the user reports a bug or the model flags one.
    void setBugReportUploader (BugReportUploader* uploader) noexcept { bugReportUploader = uploader; }

    // Makes `newSettings` the live settings (when it is another object) and hands the provider-relevant parts to
    // the providers.
    void applySettings (const AiSettings& newSettings);
    void setProvider (const juce::String& providerId);

    // Entry points from the chat panel.
    void handleUserMessage (const juce::String& text, ConversationView& panel, const PromptOverrides& overrides);
    void handleParameterQuestionPath (const juce::StringArray& parameterIds, const juce::String& text,
                                      ConversationView& panel);

    // Stops the request the user is waiting for (Esc or the Stop button): the curl child is ended and its files
    // removed, nothing of its reply is applied, and the chat says it was stopped. False when none is pending.
    bool cancelPendingRequest (ConversationView& panel);
    bool isRequestPending() const noexcept { return requestPending; }

    // The patch manager's hooks: a loaded patch brings its conversation, a new patch starts an empty one.
    void loadChatHistory (const std::vector<AIMessage>& history);
    void resetChatHistory();

    // Asks the model to fold the turns not yet covered into the running summary. `onComplete` (may be empty) is
    // always called once, on the message thread, whatever happens.
    void regenerateSummary (std::function<void()> onComplete);

    // Asks the model what kind of request `text` is; a failed request counts as a refinement.
    void classifySemantically (const juce::String& text, std::function<void (PromptType)> onClassified);

    // The newest turns whose estimated tokens fit `tokenBudget` (the newest always), oldest first, starting with a
    // user turn.
    static std::vector<AIMessage> buildTrimmedHistory (const std::vector<AIMessage>& history, int tokenBudget);

    // Tokens a text is estimated to take. This JSON-heavy text runs 2.4 to 3.1 characters per token with the
    // local models' tokenizers; 2.5 errs on the safe side.
    static int estimatedTokens (const juce::String& text);

    void logAIError (const juce::String& category, const juce::String& message);

    // The user-facing text of a provider failure: rate limits are reworded into what the user can do about them.
    static juce::String errorBubbleText (const juce::String& providerMessage);

    IAIProvider* getActiveProvider() const noexcept { return activeProvider; }
    const std::vector<AIMessage>& getChatHistory() const noexcept { return chatHistory; }
    const juce::String& getSummary() const noexcept { return summary; }
    const std::set<juce::String>& getFocusSet() const noexcept { return focusSet; }
    int getExchangesSinceSummary() const noexcept { return exchangesSinceSummary; }
    int getSummarisedCount() const noexcept { return summarisedCount; }
    bool isSummaryInProgress() const noexcept { return summaryInProgress; }
    bool hasAssistantSound() const noexcept { return assistantSoundExists; }
    const juce::String& getLastDemoSequence() const noexcept { return lastDemoSequence; }

    // The live settings: read and changed in place by the main component, the onboarding and the settings dialog,
    // which then call applySettings.
    AiSettings settings;

private:
    // Handles one reply to a creation, refinement or question request: errors become bubbles; a parsed reply is
    // filtered, applied, recorded and shown.
    void applyAIResponse (const juce::String& userText, const AIResponse& response, ConversationView& panel,
                          PromptType type);

    // The request paths; an empty class makes the creation path ask the model for one first.
    void handleCreationPath (const juce::String& text, const juce::String& soundClass, ConversationView& panel);
    void handleRefinementPath (const juce::String& text, ConversationView& panel);
    void handleQuestionPath (const juce::String& text, ConversationView& panel);
    void handleAcknowledgmentPath (const juce::String& text, ConversationView& panel);

    using PanelPointer = juce::WeakReference<ConversationView>;

    // Wraps a reply handler so it runs only while both the service and the panel still exist.
    AIResponseCallback whileAlive (ConversationView& panel,
                                   std::function<void (ConversationView&, const AIResponse&)> handler);

    void dispatch (const juce::String& text, const ClassifiedPrompt& classified, ConversationView& panel);
    void sendCreationRequest (const juce::String& text, const juce::String& soundClass, ConversationView& panel);
    // Sends a step of the request the user waits for: it can be stopped with cancelPendingRequest.
    void send (const juce::String& systemPrompt, const std::vector<AIMessage>& messages, ReplyKind replyKind,
               AIResponseCallback callback);
    void beginRequest();

    // Trimmed history first, then the parts that change every turn (summary, patch state when asked), then
    // `finalUserText`. A local server reuses its cache only for an unchanged leading part of the prompt, so what
    // changes every turn sits as late as possible.
    std::vector<AIMessage> buildConversation (bool withPatchState, int historyBudget,
                                              const juce::String& finalUserText) const;
    juce::String contextBlock() const;
    bool isPatchAtDefaults() const;
    bool isLocked (const juce::String& id) const;
    bool mayChange (const juce::String& id) const;

    void handleAcknowledgmentReply (const juce::String& userText, const AIResponse& response, ConversationView& panel);
    void showProviderFailure (const AIResponse& response, ConversationView& panel, bool rewordRateLimits);
    void filterReplyParameters (const juce::var& parameters);
    void applyKeyboardOctave (int octave, std::vector<ParameterChange>& changes);
    void applyDemoSequence (const juce::String& demoId, PromptType type, std::vector<ParameterChange>& changes);
    void enableNeededEffects (const juce::var& parameters, std::vector<ParameterChange>& changes);
    juce::String handleBugFlag (const juce::String& userText, const AIResponse& parsed);
    void reportBug (const juce::String& userText);
    void recordExchange (const juce::String& userText, const juce::String& assistantText);

    // The sound as it stands: every parameter of the tree with its raw value.
    std::vector<ParameterAssignment> currentSound() const;
    // Previews the sound before and after a reply on the previewer's thread; the measured difference is added
    // under the reply's bubble when it arrives (while the service and the panel still exist).
    void measureChange (const juce::String& userText, const ChatMessage& shown,
                        std::vector<ParameterAssignment> soundBefore, std::optional<ParameterSnapshot> stateBefore,
                        ConversationView& panel);
    ConversationView::Action fixFor (const MeasuredReply::Report& report,
                                     const std::vector<ParameterAssignment>& soundBefore,
                                     const std::optional<ParameterSnapshot>& stateBefore);
    // The fixes offered under a measured reply: back to the sound before it, or the level lowered until the
    // safety limiter no longer has to act. Both are one undo step.
    void restoreSound (const std::vector<ParameterAssignment>& sound, const std::optional<ParameterSnapshot>& state);
    void lowerMasterLevel (double byDb);
    void finishRequest();

    void sendSummaryRequest (std::function<void()> onComplete);
    juce::String activeProviderName() const;

    juce::AudioProcessorValueTreeState& tree;
    AIResponseHandler responseHandler;
    SessionLogger* sessionLogger = nullptr;
    ParameterStateManager* stateManager = nullptr;
    SequencePlayer* sequencePlayer = nullptr;
    BugReportUploader* bugReportUploader = nullptr;
    const Endpoints endpoints;
    OllamaProvider localProvider;
    OpenAIProvider cloudProvider;
    std::unique_ptr<IAIProvider> replaceableProvider;
    IAIProvider* activeProvider = nullptr;

    std::set<juce::String> focusSet;
    std::vector<AIMessage> chatHistory;
    juce::String summary;
    int exchangesSinceSummary = 0;
    int summarisedCount = 0;
    bool summaryInProgress = false;
    bool assistantSoundExists = false;
    bool bugReportRequested = false;
    juce::String lastDemoSequence;

    // Counts loaded and reset conversations, so a summary of an earlier conversation is never taken for this one.
    int conversationGeneration = 0;

    // The request the user waits for: its number (a stopped request's late answers carry an older one) and the
    // flag that stops its curl child.
    int requestNumber = 0;
    bool requestPending = false;
    CancelFlag requestCancel;

    std::unique_ptr<ReplyPreviewer> previewer; // made with the first change to measure

    JUCE_DECLARE_WEAK_REFERENCEABLE (AIService)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AIService)
};
