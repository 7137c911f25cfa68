// The assistant service's conversation memory: the history it sends, its trimming to a token budget, and the
// running summary that stands in for the turns that no longer fit.

#include "ai/AIService.h"

#include "ai/ProviderWorker.h"
#include "ai/SystemPromptBuilder.h"
#include "core/DiagnosticLine.h"

#include <algorithm>

namespace
{

// Posts the callback to the message thread rather than calling it, so onComplete never runs inside
// the caller's own call; an empty callback is skipped.
void postCompletion (const std::function<void()>& onComplete)
{
    if (onComplete)
        juce::MessageManager::callAsync (onComplete);
}

// Each turn from firstIndex on becomes an "Assistant:" or "User:" block, with any role other than
// assistant counting as user. An earlier summary is put in front so the model folds the new turns
// into it.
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

// About two tokens per five characters: a 1000-character text counts as 400. The 64-bit product
// keeps very long text from overflowing.
int AIService::estimatedTokens (const juce::String& text)
{
    return (int) ((juce::int64) text.length() * 2 / 5);
}

std::vector<AIMessage> AIService::buildTrimmedHistory (const std::vector<AIMessage>& history, int tokenBudget)
{
    std::vector<AIMessage> kept;
    int tokens = 0;
    // Walks from newest to oldest and stops once the running total passes the budget. The newest
    // turn is kept even if it alone exceeds the budget. Budget 100 with turns of 40, 50 and 30
    // tokens (newest first): totals 40 and 90 are kept, and 120 stops.
    for (auto entry = history.rbegin(); entry != history.rend(); ++entry)
    {
        tokens += estimatedTokens (entry->content);
        if (tokens > tokenBudget && !kept.empty())
            break;
        kept.push_back (*entry);
    }
    // Back to chronological order.
    std::reverse (kept.begin(), kept.end());

    // Leading assistant turns are dropped so the history sent starts with a user turn; if every
    // kept turn is an assistant turn, nothing is sent.
    const auto firstUserTurn =
        std::find_if (kept.begin(), kept.end(), [] (const AIMessage& turn) { return turn.role != "assistant"; });
    kept.erase (kept.begin(), firstUserTurn);
    return kept;
}

void AIService::loadChatHistory (const std::vector<AIMessage>& history)
{
    // The reset clears the summary and bumps the generation, so a summary still in flight for the
    // old conversation is discarded.
    resetChatHistory();
    chatHistory = history;
    assistantSoundExists =
        std::any_of (history.begin(), history.end(), [] (const AIMessage& turn) { return turn.role == "assistant"; });
}

void AIService::resetChatHistory()
{
    chatHistory.clear();
    summary.clear();
    summarisedCount = 0;
    exchangesSinceSummary = 0;
    summaryInProgress = false;
    assistantSoundExists = false;
    ++conversationGeneration;
}

void AIService::regenerateSummary (std::function<void()> onComplete)
{
    // Already summarising, or no provider: there is nothing to do but report completion.
    if (summaryInProgress || activeProvider == nullptr)
    {
        postCompletion (onComplete);
        return;
    }

    // The attempt counts as in flight from here on, so a second one cannot start while the availability probe runs.
    summaryInProgress = true;

    // A remote provider is asked with isAvailable on this thread; only the local server is probed
    // on a worker.
    if (activeProvider != &localProvider)
    {
        if (activeProvider->isAvailable())
        {
            sendSummaryRequest (std::move (onComplete));
            return;
        }
        summaryInProgress = false;
        postCompletion (onComplete);
        return;
    }

    // Asking the local server whether it is up can take seconds: ask on a worker and continue when it answers.
    const auto generation = conversationGeneration;
    // The URL is copied now so the worker never reads the provider.
    const auto probedUrl = localProvider.getBaseUrl();
    runProviderWorker (
        "SummaryProbe",
        [probedUrl]
        {
            return OllamaProvider::isOllamaRunning (probedUrl) ? AIResponse::reply ({})
                                                               : AIResponse::failure ("not running", "api_error");
        },
        [self = juce::WeakReference<AIService> (this), generation, onComplete] (AIResponse probe)
        {
            // Service gone or conversation replaced during the probe: summaryInProgress is left
            // untouched, because the reset already cleared it.
            if (self == nullptr || generation != self->conversationGeneration)
            {
                postCompletion (onComplete);
                return;
            }
            if (!probe.success)
            {
                self->summaryInProgress = false;
                postCompletion (onComplete);
                return;
            }
            self->sendSummaryRequest (onComplete);
        },
        AIResponse::failure ("no worker", "api_error"));
}

void AIService::sendSummaryRequest (std::function<void()> onComplete)
{
    jassert (summaryInProgress);
    // Clamped so a count beyond the history gives an empty range. With 10 turns and
    // summarisedCount 6, turns 6 to 9 follow the previous summary.
    const auto firstIndex = juce::jlimit (0, (int) chatHistory.size(), summarisedCount);
    const auto transcript = buildTranscript (chatHistory, firstIndex, summary);
    // Nothing new to summarise: the attempt ends without a request.
    if (transcript.trim().isEmpty())
    {
        summaryInProgress = false;
        postCompletion (onComplete);
        return;
    }

    // Counted at send time: turns added while waiting stay outside this summary and are picked up
    // by the next one.
    const auto coveredCount = (int) chatHistory.size();
    const auto generation = conversationGeneration;
    // Not the request the user waits for, so Stop leaves it alone.
    activeProvider->sendRequest (
        SystemPromptBuilder::buildSummarizationPrompt(), { { "user", transcript } }, { ReplyKind::plainText, nullptr },
        [self = juce::WeakReference<AIService> (this), coveredCount, generation,
         onComplete = std::move (onComplete)] (AIResponse response)
        {
            // Service destroyed: onComplete is not called.
            if (self == nullptr)
                return;

            // A summary of a conversation that has since been replaced must not describe the new one.
            if (generation != self->conversationGeneration)
            {
                writeDiagnosticLine ("Chat summary discarded: the conversation was replaced meanwhile");
            }
            else
            {
                self->summaryInProgress = false;
                const auto text = response.content.trim();
                // A failure keeps the old summary and count. A successful but blank reply changes
                // nothing, logs nothing and leaves the attempt closed.
                if (response.success && text.isNotEmpty())
                {
                    self->summary = text;
                    self->summarisedCount = coveredCount;
                    self->exchangesSinceSummary = 0;
                    writeDiagnosticLine ("Chat summary updated (" + juce::String (text.length()) +
                                         " chars, through index " + juce::String (coveredCount) + ")");
                }
                else if (!response.success)
                {
                    writeDiagnosticLine ("Summary regeneration failed: " + response.errorMessage);
                }
            }

            if (onComplete)
                onComplete();
        });
}
