#pragma once

#include "ai/AIProvider.h"
#include "ai/AiSettings.h"
#include "ai/AnthropicProvider.h"
#include "ai/ConversationMemory.h"
#include "ai/ConversationView.h"
#include "ai/GeminiProvider.h"
#include "ai/MeasuredReply.h"
#include "ai/OllamaProvider.h"
#include "ai/OpenAIProvider.h"
#include "ai/PromptClassifier.h"
#include "ai/ReplyApplier.h"
#include "ai/ReplyPreviewer.h"
#include "state/ParameterSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BugReportUploader;
class ParameterStateManager;
class SequencePlayer;
class SessionLogger;

// The conductor of the assistant. For every chat message it decides what kind of request it is, picks the system
// prompt, assembles the conversation around the user's text (ConversationMemory), sends it through the active
// provider and, when the answer comes back, has it applied as the assistant's own change (ReplyApplier), and
// writes the bubble, the memory and the session log. Every few exchanges it asks the model to fold the older turns
// into a running summary, so long conversations stay within the prompt budget.
//
// Message thread only. The user may stop the request they are waiting for: its curl child is ended and whatever
// it would have answered is dropped. A reply that arrives after the service (or the view it was meant for) is gone
// is dropped too; one that arrives after a provider change or a patch load is applied to the current state.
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

    // How long the user must leave the chat alone after a reply before a due summary is asked for.
    static constexpr int defaultSummaryIdleMs = 3000;

    // `settings` are the live settings, owned by the caller and outliving the service; they are applied at once.
    AIService (juce::AudioProcessorValueTreeState& tree, AiSettings& settings);
    AIService (juce::AudioProcessorValueTreeState& tree, AiSettings& settings, Endpoints endpoints);
    ~AIService();

    // Non-owning links set by the owner after construction; each may stay null, which skips its steps.
    void setParameterStateManager (ParameterStateManager* manager) noexcept;
    void setSequencePlayer (SequencePlayer* player) noexcept;
    // The run's session log, owned by the caller; it learns the key to scrub at once and after every settings
    // change.
    void setSessionLogger (SessionLogger* logger);
    SessionLogger* getSessionLogger() const noexcept { return sessionLogger; }
    // What the built-in assistant's "Open Settings" button calls (the view that can open the dialog sets it and
    // clears it when it goes); empty: no button.
    void setSettingsOpener (std::function<void()> opener) { settingsOpener = std::move (opener); }
    // Sends the session log to the developers when the user reports a bug or the model flags one.
    void setBugReportUploader (BugReportUploader* uploader) noexcept { bugReportUploader = uploader; }

    // Makes `newSettings` the live settings (when it is another object) and hands the provider-relevant parts to
    // the providers. Called after the settings were changed in place.
    void applySettings (const AiSettings& newSettings);
    void setProvider (const juce::String& providerId);

    // Entry points from the chat.
    void handleUserMessage (const juce::String& text, ConversationView& view, const PromptOverrides& overrides);
    void handleParameterQuestionPath (const juce::StringArray& parameterIds, const juce::String& text,
                                      ConversationView& view);

    // Stops the request the user is waiting for (Esc or the Stop button): the curl child is ended and its files
    // removed, nothing of its reply is applied, and the chat says it was stopped. False when none is pending.
    bool cancelPendingRequest (ConversationView& view);

    // Asks the model to explain the sound as it stands as a short lesson (a question, so the reply teaches but changes
    // no parameter), as the request the user waits for. False, asking nothing, when no model is set up.
    bool explainCurrentSound (const juce::String& request, ConversationView& view);

    // Offered as "Fix it" under a measured line that says the sound did not move the way the user asked: called with
    // the reply as shown, the first direction it missed and the measures of the sound before the reply. Empty: no
    // such button.
    std::function<void (const ChatMessage& reply, const SoundDirection& missed, const SoundFigures& before)>
        onFixMissedDirection;

    // Asks the model to fold the turns not yet covered into the running summary. `onComplete` (may be empty) is
    // always called once, on the message thread, whatever happens. A user message sent meanwhile stops it: on a
    // server that works on one request at a time the message would otherwise wait behind the summary.
    void regenerateSummary (std::function<void()> onComplete);
    void setSummaryIdleDelay (int milliseconds) noexcept { summaryIdleMs = milliseconds; }

    // Asks the model what kind of request `text` is; a failed request counts as a refinement.
    void classifySemantically (const juce::String& text, std::function<void (PromptType)> onClassified);

    void logAIError (const juce::String& category, const juce::String& message);

    // The user-facing text of a provider failure: rate limits are reworded into what the user can do about them.
    static juce::String errorBubbleText (const juce::String& providerMessage);

    IAIProvider* getActiveProvider() const noexcept { return activeProvider; }
    // The conversation as the assistant remembers it; a loaded or new patch replaces it.
    ConversationMemory& getMemory() noexcept { return memory; }
    const ConversationMemory& getMemory() const noexcept { return memory; }
    const ReplyApplier& getReplyApplier() const noexcept { return applier; }

private:
    // Who wrote a reply: the model set up, or Tembra's built-in assistant (its bubble says so).
    enum class ReplySource
    {
        model,
        builtIn
    };

    // Handles one reply to a creation, refinement or question request: errors become bubbles (or, when the model
    // cannot be reached and the settings allow it, the built-in assistant's answer); a parsed reply is applied,
    // recorded and shown.
    void applyAIResponse (const juce::String& userText, const AIResponse& response, ConversationView& view,
                          PromptType type, ReplySource source = ReplySource::model);

    // The built-in assistant answers `text` on a worker thread; `reason` goes to the log ("no model set up",
    // "provider unreachable"), with the provider's failure when there was one.
    void answerWithBuiltIn (const juce::String& text, const ClassifiedPrompt& classified, const juce::String& reason,
                            const juce::String& failure, ConversationView& view);
    // Whether a failed request is handed to the built-in assistant instead of shown.
    bool fallsBackToBuiltIn (const AIResponse& failure) const;
    bool answeredByBuiltInInstead (const juce::String& userText, const AIResponse& failure, ConversationView& view);
    void showNeedsModel (const juce::String& userText, const juce::String& text, ConversationView& view,
                         PromptType type);

    // The request paths; an empty class makes the creation path ask the model for one first.
    void handleCreationPath (const juce::String& text, const juce::String& soundClass, ConversationView& view);
    void handleRefinementPath (const juce::String& text, ConversationView& view);
    void handleQuestionPath (const juce::String& text, ConversationView& view);
    void handleAcknowledgmentPath (const juce::String& text, ConversationView& view);

    using ViewPointer = juce::WeakReference<ConversationView>;

    // Wraps a reply handler so it runs only while both the service and the view still exist.
    AIResponseCallback whileAlive (ConversationView& view,
                                   std::function<void (ConversationView&, const AIResponse&)> handler);

    void dispatch (const juce::String& text, const ClassifiedPrompt& classified, ConversationView& view);
    void sendCreationRequest (const juce::String& text, const juce::String& soundClass, ConversationView& view);
    // Sends a step of the request the user waits for: it can be stopped with cancelPendingRequest.
    // Every request begins with the shared system prompt.
    void send (const std::vector<AIMessage>& messages, ReplyKind replyKind, AIResponseCallback callback);
    void beginRequest (ConversationView& view);
    // Shows a streamed reply's progress in the waiting bubble of the request the user waits for.
    ReplyProgressCallback progressShown (ReplyKind replyKind);

    std::vector<AIMessage> buildConversation (const juce::String& task, const juce::String& finalUserText) const;
    juce::String contextBlock() const;
    bool isPatchAtDefaults() const;

    void handleAcknowledgmentReply (const juce::String& userText, const AIResponse& response, ConversationView& view);
    void showProviderFailure (const AIResponse& response, ConversationView& view, bool rewordRateLimits);
    juce::String handleBugFlag (const juce::String& userText, const AIResponse& parsed);
    void reportBug (const juce::String& userText);
    void recordExchange (const juce::String& userText, const juce::String& assistantText);

    // Previews the sound before and after a reply on the previewer's thread; the measured difference is added
    // under the reply's bubble when it arrives (while the service and the view still exist).
    void measureChange (const juce::String& userText, const ChatMessage& shown,
                        std::vector<ParameterAssignment> soundBefore, std::optional<ParameterSnapshot> stateBefore,
                        ConversationView& view);
    ConversationView::Action fixFor (const MeasuredReply::Report& report,
                                     const std::vector<ParameterAssignment>& soundBefore,
                                     const std::optional<ParameterSnapshot>& stateBefore);
    ConversationView::Action fixByEarFor (const MeasuredReply::Report& report, const juce::String& userText,
                                          const ChatMessage& shown, const SoundFigures& before);
    void finishRequest();

    void sendSummaryRequest (std::function<void()> onComplete);
    void scheduleSummaryWhenIdle();
    void stopSummaryForUserMessage();
    void logPromptCounts (const juce::String& requestKind, const AIResponse& response);
    juce::String activeProviderName() const;

    juce::AudioProcessorValueTreeState& tree;
    AiSettings& settings;
    ConversationMemory memory;
    ReplyApplier applier;
    SessionLogger* sessionLogger = nullptr;
    ParameterStateManager* stateManager = nullptr;
    BugReportUploader* bugReportUploader = nullptr;
    const Endpoints endpoints;
    OllamaProvider localProvider;
    OpenAIProvider cloudProvider;
    std::unique_ptr<IAIProvider> replaceableProvider;
    IAIProvider* activeProvider = nullptr;

    bool bugReportRequested = false;

    // The request the user waits for: its number (a stopped request's late answers carry an older one) and the
    // flag that stops its curl child.
    int requestNumber = 0;
    bool requestPending = false;
    CancelFlag requestCancel;
    ViewPointer waitingView;

    // A due summary waits for the user to be idle: the ticket of the latest wait (a newer message voids it) and
    // the flag that stops a summary in flight.
    int summaryIdleMs = defaultSummaryIdleMs;
    int summaryTicket = 0;
    CancelFlag summaryCancel;

    std::unique_ptr<ReplyPreviewer> previewer; // made with the first change to measure

    // How the request the user waits for was classified: the built-in assistant answers it the same way when the
    // model cannot be reached.
    ClassifiedPrompt pendingClassification;
    std::function<void()> settingsOpener;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AIService)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AIService)
};
