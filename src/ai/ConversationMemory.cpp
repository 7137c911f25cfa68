#include "ai/ConversationMemory.h"

#include "core/DiagnosticLine.h"

#include <algorithm>

namespace
{
juce::String buildTranscript (const std::vector<AIMessage>& history, int firstIndex, const juce::String& summary)
{
    juce::String transcript;
    for (size_t i = (size_t) firstIndex; i < history.size(); ++i)
        transcript << (history[i].role == "assistant" ? "Assistant" : "User") << ": " << history[i].content << "\n\n";

    if (summary.isNotEmpty())
        transcript = "Previous summary:\n" + summary + "\n\nNew turns since:\n" + transcript;
    return transcript;
}
} // namespace

int ConversationMemory::estimatedTokens (const juce::String& text)
{
    return (int) ((juce::int64) text.length() * 2 / 5);
}

std::vector<AIMessage> ConversationMemory::buildTrimmedHistory (const std::vector<AIMessage>& history, int tokenBudget)
{
    std::vector<AIMessage> kept;
    int tokens = 0;
    for (auto entry = history.rbegin(); entry != history.rend(); ++entry)
    {
        tokens += estimatedTokens (entry->content);
        if (tokens > tokenBudget && !kept.empty())
            break;
        kept.push_back (*entry);
    }
    std::reverse (kept.begin(), kept.end());

    const auto firstUserTurn =
        std::find_if (kept.begin(), kept.end(), [] (const AIMessage& turn) { return turn.role != "assistant"; });
    kept.erase (kept.begin(), firstUserTurn);
    return kept;
}

void ConversationMemory::load (const std::vector<AIMessage>& history)
{
    reset();
    chatHistory = history;
    assistantSoundExists =
        std::any_of (history.begin(), history.end(), [] (const AIMessage& turn) { return turn.role == "assistant"; });
}

void ConversationMemory::reset()
{
    chatHistory.clear();
    summary.clear();
    summarisedCount = 0;
    exchangesSinceSummary = 0;
    summaryInProgress = false;
    assistantSoundExists = false;
    ++conversationGeneration;
}

bool ConversationMemory::recordExchange (const juce::String& userText, const juce::String& assistantText)
{
    chatHistory.push_back ({ "user", userText });
    chatHistory.push_back ({ "assistant", assistantText });

    const auto exchangesBefore = exchangesSinceSummary++;
    return exchangesBefore >= 2 && !summaryInProgress;
}

std::vector<AIMessage> ConversationMemory::buildConversation (int historyBudget, const juce::String& patchState,
                                                              const juce::String& finalUserText) const
{
    auto messages = buildTrimmedHistory (chatHistory, historyBudget);
    if (summary.isNotEmpty())
        messages.push_back ({ "system", "Conversation summary so far:\n" + summary });
    if (patchState.isNotEmpty())
        messages.push_back ({ "user", patchState });
    messages.push_back ({ "user", finalUserText });
    return messages;
}

ConversationMemory::SummaryRequest ConversationMemory::summaryRequest() const
{
    const auto firstIndex = juce::jlimit (0, (int) chatHistory.size(), summarisedCount);
    return { buildTranscript (chatHistory, firstIndex, summary), (int) chatHistory.size(), conversationGeneration };
}

void ConversationMemory::summaryArrived (const SummaryRequest& request, const AIResponse& response)
{
    // A summary of a conversation that has since been replaced must not describe the new one.
    if (!isCurrent (request.generation))
    {
        writeDiagnosticLine ("Chat summary discarded: the conversation was replaced meanwhile");
        return;
    }

    summaryInProgress = false;
    const auto text = response.content.trim();
    if (response.success && text.isNotEmpty())
    {
        summary = text;
        summarisedCount = request.coveredCount;
        exchangesSinceSummary = 0;
        writeDiagnosticLine ("Chat summary updated (" + juce::String (text.length()) + " chars, through index " +
                             juce::String (request.coveredCount) + ")");
    }
    else if (!response.success)
    {
        writeDiagnosticLine ("Summary regeneration failed: " + response.errorMessage);
    }
}
