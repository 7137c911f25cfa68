#include "ai/ProviderWorker.h"

#include <juce_events/juce_events.h>

namespace
{
void deliverOnMessageThread (AIResponseCallback callback, AIResponse response)
{
    juce::MessageManager::callAsync (
        [callback = std::move (callback), response = std::move (response)]
        {
            if (callback)
                callback (response);
        });
}
} // namespace

void runProviderWorker (const juce::String& threadName, std::function<AIResponse()> work, AIResponseCallback callback,
                        const AIResponse& responseIfNotStarted)
{
    auto shared = std::make_shared<AIResponseCallback> (std::move (callback));
    const bool launched = juce::Thread::launch (
        [threadName, work = std::move (work), shared]
        {
            // Linux keeps at most 15 characters of a thread name and refuses longer ones outright.
            juce::Thread::setCurrentThreadName (threadName.substring (0, 15));
            deliverOnMessageThread (std::move (*shared), work());
        });

    if (!launched)
        deliverOnMessageThread (std::move (*shared), responseIfNotStarted);
}
