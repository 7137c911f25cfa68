// How the assistant service asks the model to fold older turns into the running summary its memory keeps.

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

void AIService::regenerateSummary (std::function<void()> onComplete)
{
    if (memory.isSummaryInProgress() || activeProvider == nullptr)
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
    const auto request = memory.summaryRequest();
    if (request.transcript.trim().isEmpty())
    {
        memory.abandonSummary();
        postCompletion (onComplete);
        return;
    }

    // Not the request the user waits for, so Stop leaves it alone.
    activeProvider->sendRequest (SystemPromptBuilder::buildSummarizationPrompt(), { { "user", request.transcript } },
                                 { ReplyKind::plainText, nullptr },
                                 [self = juce::WeakReference<AIService> (this), request,
                                  onComplete = std::move (onComplete)] (AIResponse response)
                                 {
                                     if (self == nullptr)
                                         return;
                                     self->memory.summaryArrived (request, response);
                                     if (onComplete)
                                         onComplete();
                                 });
}
