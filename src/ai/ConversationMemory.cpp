/*
 * Holds the chat turns of one conversation, decides which of them are sent back verbatim, and
 * tracks the summary that stands in for older ones. load and recordExchange add turns and then
 * call trimToBudget, which moves verbatimStart forward in whole user-turn blocks; sharedTurns and
 * buildConversation read from the larger of verbatimStart and summarisedCount. A summary runs as
 * isSummaryDue, beginSummary, summaryRequest, then summaryArrived. The generation counter, bumped
 * by every reset, lets summaryArrived ignore an answer for a conversation that has been replaced.
 */
#include "ai/ConversationMemory.h"

#include "core/DiagnosticLine.h"

#include <algorithm>

namespace
{
const juce::String summaryHeading ("Conversation summary so far:\n");
}

int ConversationMemory::estimatedTokens (const juce::String& text)
{
    // Widened to int64 so a very long text cannot overflow the multiplication; integer division
    // truncates, so 1000 characters give 400 tokens and 2 characters give 0.
    return (int) ((juce::int64) text.length() * 2 / 5);
}

std::vector<AIMessage> ConversationMemory::buildTrimmedHistory (const std::vector<AIMessage>& history, int tokenBudget)
{
    std::vector<AIMessage> kept;
    int tokens = 0;
    // Walks from the newest turn back; budget 100 with turns of 80 then 30 tokens stops at 110 and
    // keeps only the 80.
    for (auto entry = history.rbegin(); entry != history.rend(); ++entry)
    {
        tokens += estimatedTokens (entry->content);
        // The `!kept.empty()` test keeps the newest turn even when it alone exceeds the budget.
        if (tokens > tokenBudget && !kept.empty())
            break;
        kept.push_back (*entry);
    }
    std::reverse (kept.begin(), kept.end());

    const auto firstUserTurn =
        std::find_if (kept.begin(), kept.end(), [] (const AIMessage& turn) { return turn.role != "assistant"; });
    // Leading assistant turns are dropped, so if every kept turn is an assistant turn the result
    // is empty.
    kept.erase (kept.begin(), firstUserTurn);
    return kept;
}

void ConversationMemory::load (const std::vector<AIMessage>& history)
{
    reset();
    chatHistory = history;
    // Any assistant turn in the loaded history counts as a sound already made.
    assistantSoundExists =
        std::any_of (history.begin(), history.end(), [] (const AIMessage& turn) { return turn.role == "assistant"; });
    // Starts at index 0 unless the history opens with assistant turns; trimToBudget may then move
    // it further.
    verbatimStart = nextUserTurnAfter (-1);
    trimToBudget();
}

void ConversationMemory::reset()
{
    chatHistory.clear();
    summary.clear();
    summarisedCount = 0;
    verbatimStart = 0;
    summaryInProgress = false;
    assistantSoundExists = false;
    failedSummaries = 0;
    exchangesSinceFailure = 0;
    // Summary requests built before this carry the old generation and fail isCurrent.
    ++conversationGeneration;
}

void ConversationMemory::recordExchange (const juce::String& userText, const juce::String& assistantText)
{
    chatHistory.push_back ({ "user", userText });
    chatHistory.push_back ({ "assistant", assistantText });
    // Counts the exchanges toward the back-off wait that isSummaryDue checks.
    ++exchangesSinceFailure;
    trimToBudget();
}

int ConversationMemory::tokensFrom (int firstIndex) const
{
    int tokens = 0;
    // A negative index is clamped to 0.
    for (size_t i = (size_t) juce::jmax (0, firstIndex); i < chatHistory.size(); ++i)
        tokens += estimatedTokens (chatHistory[i].content);
    return tokens;
}

// The first user turn after `index`, or the end: a conversation sent back never starts with the assistant.
int ConversationMemory::nextUserTurnAfter (int index) const
{
    auto next = index + 1;
    while (next < (int) chatHistory.size() && chatHistory[(size_t) next].role == "assistant")
        ++next;
    return next;
}

void ConversationMemory::trimToBudget()
{
    // Starting from getVerbatimStart keeps the verbatim part from reaching back into turns the
    // summary covers, and means the start only ever moves forward.
    auto start = getVerbatimStart();
    if (tokensFrom (start) <= historyBudget)
        return;

    // Down to half the budget at once: the beginning of the prompt then stays the same for several exchanges.
    const auto newestExchange = juce::jmax (0, (int) chatHistory.size() - 2);
    // Stops short of the last two turns; with the budget of 2000 it steps while more than 1000
    // tokens remain.
    while (start < newestExchange && tokensFrom (start) > historyBudget / 2)
        start = nextUserTurnAfter (start);
    // An exchange too long for the budget on its own is not sent back at all.
    if (tokensFrom (start) > historyBudget)
        start = (int) chatHistory.size();
    verbatimStart = start;
}

std::vector<AIMessage> ConversationMemory::sharedTurns() const
{
    std::vector<AIMessage> messages;
    if (summary.isNotEmpty())
        messages.push_back ({ "system", summaryHeading + summary });
    // When the start equals the history size, only the summary is returned.
    const auto start = (size_t) juce::jlimit (0, (int) chatHistory.size(), getVerbatimStart());
    messages.insert (messages.end(), chatHistory.begin() + (std::ptrdiff_t) start, chatHistory.end());
    return messages;
}

std::vector<AIMessage> ConversationMemory::buildConversation (const juce::String& patchState, const juce::String& task,
                                                              const juce::String& finalUserText) const
{
    auto messages = sharedTurns();
    if (patchState.isNotEmpty())
        messages.push_back ({ "user", patchState });
    if (task.isNotEmpty())
        messages.push_back ({ "user", task });
    // Always appended, even when empty, so every conversation ends with a user turn.
    messages.push_back ({ "user", finalUserText });
    return messages;
}

bool ConversationMemory::isSummaryDue() const noexcept
{
    // Due only once trimming has moved the verbatim start past what the summary already covers.
    if (summaryInProgress || verbatimStart <= summarisedCount)
        return false;
    if (failedSummaries == 0)
        return true;
    // One failure waits 2 exchanges, two wait 4, three wait 8, four or more wait 16; the shift is
    // capped at 8.
    const auto wait = juce::jmin (longestSummaryBackOff, firstSummaryBackOff << juce::jmin (failedSummaries - 1, 8));
    return exchangesSinceFailure >= wait;
}

ConversationMemory::SummaryRequest ConversationMemory::summaryRequest (const juce::String& instructions) const
{
    // The turns the summary does not cover yet, as the last requests sent them, so the server's cache still holds
    // them; the oldest go when a run of failures let them pile up past the cap.
    auto first = juce::jlimit (0, (int) chatHistory.size(), summarisedCount);
    // Skips to the next user turn so the transcript does not open with an assistant turn.
    if (first > 0 && first < (int) chatHistory.size() && chatHistory[(size_t) first].role == "assistant")
        first = nextUserTurnAfter (first);
    while (first < (int) chatHistory.size() && tokensFrom (first) > summaryTranscriptBudget)
        first = nextUserTurnAfter (first);

    SummaryRequest request;
    if (summary.isNotEmpty())
        request.messages.push_back ({ "system", summaryHeading + summary });
    request.messages.insert (request.messages.end(), chatHistory.begin() + (std::ptrdiff_t) first, chatHistory.end());
    // The instructions are added only when some turns remain to fold.
    if (first < (int) chatHistory.size())
        request.messages.push_back ({ "user", instructions });
    // Uses the verbatim start rather than `first`, so turns skipped by the cap still count as
    // covered.
    request.coveredCount = juce::jmax (summarisedCount, verbatimStart);
    request.generation = conversationGeneration;
    return request;
}

void ConversationMemory::summaryArrived (const SummaryRequest& request, const AIResponse& response)
{
    // A summary of a conversation that has since been replaced must not describe the new one.
    if (!isCurrent (request.generation))
    {
        writeDiagnosticLine ("Chat summary discarded: the conversation was replaced meanwhile");
        return;
    }

    // Cleared only for the current conversation; reset already cleared it for a replaced one.
    summaryInProgress = false;
    const auto text = response.content.trim();
    if (response.success && text.isNotEmpty())
    {
        summary = text;
        // jmax keeps an answer to an older request from moving the covered count back.
        summarisedCount = juce::jmax (summarisedCount, request.coveredCount);
        failedSummaries = 0;
        writeDiagnosticLine ("Chat summary updated (" + juce::String (text.length()) + " chars, through index " +
                             juce::String (request.coveredCount) + ")");
        return;
    }
    // Counts no failure and starts no wait, so the summary is due again at once.
    if (response.errorType == "cancelled")
        return; // stopped for a message the user sent: not the model's failure

    ++failedSummaries;
    // Restarts the wait that isSummaryDue measures from this failure.
    exchangesSinceFailure = 0;
    writeDiagnosticLine ("Summary regeneration failed: " +
                         (response.success ? juce::String ("empty reply") : response.errorMessage));
}
