#pragma once

#include "ai/AIProvider.h"
#include "core/AIMessage.h"

#include <juce_core/juce_core.h>

#include <vector>

// What the assistant remembers of the conversation: the turns it sends back to the model, trimmed to a token
// budget, and the running summary that stands in for the turns that no longer fit. Asking the model for a summary
// is the service's part; the memory says what a summary must cover and keeps it only when it still describes this
// conversation. Message thread only.
class ConversationMemory
{
public:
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

    // Remembers one exchange. True when a new summary is due: the third exchange since the last one, and none on
    // its way.
    bool recordExchange (const juce::String& userText, const juce::String& assistantText);
    // The assistant has made a sound in this conversation, so a short message is more likely a refinement.
    void noteAssistantSound() noexcept { assistantSoundExists = true; }

    // Trimmed history first, then the parts that change every turn (the summary, `patchState` when not empty),
    // then `finalUserText`. A local server reuses its cache only for an unchanged leading part of the prompt, so
    // what changes every turn sits as late as possible.
    std::vector<AIMessage> buildConversation (int historyBudget, const juce::String& patchState,
                                              const juce::String& finalUserText) const;

    // One summary attempt: the transcript to fold (the previous summary and the turns it does not cover yet), how
    // many turns it covers, and the conversation it belongs to.
    struct SummaryRequest
    {
        juce::String transcript;
        int coveredCount = 0;
        int generation = 0;
    };

    // Marks an attempt as on its way, so a second cannot start meanwhile.
    void beginSummary() noexcept { summaryInProgress = true; }
    // The attempt ended without a summary (no provider, no server, nothing to fold).
    void abandonSummary() noexcept { summaryInProgress = false; }
    SummaryRequest summaryRequest() const;
    bool isCurrent (int generation) const noexcept { return generation == conversationGeneration; }
    int currentGeneration() const noexcept { return conversationGeneration; }
    // Keeps the model's summary when it answers `request` for the conversation still remembered.
    void summaryArrived (const SummaryRequest& request, const AIResponse& response);

    const std::vector<AIMessage>& getChatHistory() const noexcept { return chatHistory; }
    const juce::String& getSummary() const noexcept { return summary; }
    int getExchangesSinceSummary() const noexcept { return exchangesSinceSummary; }
    int getSummarisedCount() const noexcept { return summarisedCount; }
    bool isSummaryInProgress() const noexcept { return summaryInProgress; }
    bool hasAssistantSound() const noexcept { return assistantSoundExists; }

private:
    std::vector<AIMessage> chatHistory;
    juce::String summary;
    int exchangesSinceSummary = 0;
    int summarisedCount = 0;
    bool summaryInProgress = false;
    bool assistantSoundExists = false;
    // Counts loaded and reset conversations, so a summary of an earlier conversation is never taken for this one.
    int conversationGeneration = 0;
};
