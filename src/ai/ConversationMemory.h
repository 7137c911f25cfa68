#pragma once

#include "ai/AIProvider.h"
#include "core/AIMessage.h"

#include <juce_core/juce_core.h>

#include <vector>

// What the assistant remembers of the conversation: the turns it sends back to the model and the running summary
// that stands in for the turns that no longer fit. Asking the model for a summary is the service's part; the
// memory says when one is due, what it must cover and keeps it only when it still describes this conversation.
//
// A local server reuses the processed prompt only up to the first character that differs from the request before,
// so the turns sent back start at a fixed turn that moves in blocks (several old turns at once, when the summary
// takes them over), never one turn per request. Message thread only.
class ConversationMemory
{
public:
    // Tokens of verbatim turns a request carries; past it, the oldest turns are dropped in one block down to half.
    static constexpr int historyBudget = 2000;
    // The most a summary request carries of turns to fold, so a summary that keeps failing cannot grow its request
    // past the model's context.
    static constexpr int summaryTranscriptBudget = 3000;
    // After a failed summary, the exchanges to wait before the next attempt: this, doubled after every further
    // failure, up to the cap.
    static constexpr int firstSummaryBackOff = 2;
    static constexpr int longestSummaryBackOff = 16;

    // Tokens a text is estimated to take. This JSON-heavy text runs 2.4 to 3.1 characters per token with the
    // local models' tokenizers; 2.5 errs on the safe side.
    static int estimatedTokens (const juce::String& text);

    // The newest turns whose estimated tokens fit `tokenBudget` (the newest always), oldest first, starting with a
    // user turn.
    static std::vector<AIMessage> buildTrimmedHistory (const std::vector<AIMessage>& history, int tokenBudget);

    // A loaded patch brings its conversation (empty for a new patch); whatever was remembered is forgotten, and a
    // summary still on its way is dropped when it arrives.
    void load (const std::vector<AIMessage>& history);
    void reset();

    // Remembers one exchange: the user's text and what the assistant said (its lesson, not the reply's JSON).
    void recordExchange (const juce::String& userText, const juce::String& assistantText);
    // The assistant has made a sound in this conversation, so a short message is more likely a refinement.
    void noteAssistantSound() noexcept { assistantSoundExists = true; }

    // The summary, then the turns sent back verbatim: the part every request of this conversation begins with.
    std::vector<AIMessage> sharedTurns() const;

    // sharedTurns(), then the parts that change with every request: `patchState` (when not empty), the request's
    // `task` block and `finalUserText`.
    std::vector<AIMessage> buildConversation (const juce::String& patchState, const juce::String& task,
                                              const juce::String& finalUserText) const;

    // One summary attempt: the messages to send (the previous summary and the turns it does not cover yet, capped
    // to summaryTranscriptBudget), how many turns the new summary stands in for, and the conversation it belongs to.
    struct SummaryRequest
    {
        std::vector<AIMessage> messages;
        int coveredCount = 0;
        int generation = 0;
    };

    // Turns were dropped from the verbatim part that no summary covers yet, none is on its way, and no back-off
    // after a failure holds it.
    bool isSummaryDue() const noexcept;

    // Marks an attempt as on its way, so a second cannot start meanwhile.
    void beginSummary() noexcept { summaryInProgress = true; }
    // The attempt ended without an answer (no provider, no server, stopped for a user message): it stays due.
    void abandonSummary() noexcept { summaryInProgress = false; }
    SummaryRequest summaryRequest (const juce::String& instructions) const;
    bool isCurrent (int generation) const noexcept { return generation == conversationGeneration; }
    int currentGeneration() const noexcept { return conversationGeneration; }
    // Keeps the model's summary when it answers `request` for the conversation still remembered; a failure backs
    // the next attempt off.
    void summaryArrived (const SummaryRequest& request, const AIResponse& response);

    const std::vector<AIMessage>& getChatHistory() const noexcept { return chatHistory; }
    const juce::String& getSummary() const noexcept { return summary; }
    int getSummarisedCount() const noexcept { return summarisedCount; }
    // The first turn sent back verbatim.
    int getVerbatimStart() const noexcept { return juce::jmax (verbatimStart, summarisedCount); }
    bool isSummaryInProgress() const noexcept { return summaryInProgress; }
    bool hasAssistantSound() const noexcept { return assistantSoundExists; }

private:
    int tokensFrom (int firstIndex) const;
    int nextUserTurnAfter (int index) const;
    void trimToBudget();

    std::vector<AIMessage> chatHistory;
    juce::String summary;
    int summarisedCount = 0;
    int verbatimStart = 0;
    bool summaryInProgress = false;
    bool assistantSoundExists = false;
    int failedSummaries = 0;
    int exchangesSinceFailure = 0;
    // Counts loaded and reset conversations, so a summary of an earlier conversation is never taken for this one.
    int conversationGeneration = 0;
};
