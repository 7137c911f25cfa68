// How the assistant service asks the model to fold older turns into the running summary its memory keeps. On a
// local server that works on one request at a time, a summary sent right after a reply would make the user's next
// message wait behind it and would push the conversation out of the server's cache: so it waits until the user
// has left the chat alone for a while, begins like the requests before it, and makes way for any new message.

#include "ai/AIService.h"

#include "ai/ProviderWorker.h"
#include "ai/SystemPromptBuilder.h"

namespace
{
void postCompletion (const std::function<void()>& onComplete)
{
    if (onComplete)
        juce::MessageManager::callAsync (onComplete);
}
} // namespace

void AIService::scheduleSummaryWhenIdle()
{
    const auto ticket = ++summaryTicket;
    if (!memory.isSummaryDue())
        return;
    juce::Timer::callAfterDelay (summaryIdleMs,
                                 [self = juce::WeakReference<AIService> (this), ticket]
                                 {
                                     if (self == nullptr || ticket != self->summaryTicket || self->requestPending ||
                                         !self->memory.isSummaryDue())
                                         return;
                                     self->regenerateSummary (nullptr);
                                 });
}

void AIService::stopSummaryForUserMessage()
{
    ++summaryTicket;
    if (summaryCancel != nullptr)
        summaryCancel->store (true);
}

void AIService::regenerateSummary (std::function<void()> onComplete)
{
    if (memory.isSummaryInProgress() || activeProvider == nullptr || requestPending)
    {
        postCompletion (onComplete);
        return;
    }

    // The attempt counts as in flight from here on, so a second one cannot start while the availability probe runs.
    memory.beginSummary();

    if (activeProvider != &localProvider)
    {
        if (activeProvider->isAvailable())
        {
            sendSummaryRequest (std::move (onComplete));
            return;
        }
        memory.abandonSummary();
        postCompletion (onComplete);
        return;
    }

    // Asking the local server whether it is up can take seconds: ask on a worker and continue when it answers.
    const auto generation = memory.currentGeneration();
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
            if (self == nullptr || !self->memory.isCurrent (generation))
            {
                postCompletion (onComplete);
                return;
            }
            if (!probe.success)
            {
                self->memory.abandonSummary();
                postCompletion (onComplete);
                return;
            }
            self->sendSummaryRequest (onComplete);
        },
        AIResponse::failure ("no worker", "api_error"));
}

void AIService::sendSummaryRequest (std::function<void()> onComplete)
{
    jassert (memory.isSummaryInProgress());
    if (requestPending)
    {
        memory.abandonSummary(); // the user wrote meanwhile: the summary waits for the next quiet moment
        postCompletion (onComplete);
        return;
    }
    const auto request = memory.summaryRequest (SystemPromptBuilder::summaryInstructions());
    if (request.messages.empty() || request.messages.back().role != "user")
    {
        memory.abandonSummary();
        postCompletion (onComplete);
        return;
    }

    // Not the request the user waits for, so Stop leaves it alone; a new message stops it instead.
    auto cancel = std::make_shared<std::atomic<bool>> (false);
    summaryCancel = cancel;
    activeProvider->sendRequest (SystemPromptBuilder::buildSharedSystemPrompt(), request.messages,
                                 { ReplyKind::plainText, cancel },
                                 [self = juce::WeakReference<AIService> (this), request, cancel,
                                  onComplete = std::move (onComplete)] (AIResponse response)
                                 {
                                     if (self == nullptr)
                                         return;
                                     if (self->summaryCancel == cancel)
                                         self->summaryCancel.reset();
                                     if (cancel->load())
                                         response = AIResponse::failure ("Stopped.", "cancelled");
                                     self->logPromptCounts ("summary", response);
                                     self->memory.summaryArrived (request, response);
                                     if (onComplete)
                                         onComplete();
                                 });
}
