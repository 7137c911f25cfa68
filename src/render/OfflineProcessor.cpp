/*
 * Makes and ends a TembraAudioProcessor under the message thread's lock when called from another
 * thread. On the message thread, or when no MessageManager exists, no lock is asked for.
 */
#include "render/OfflineProcessor.h"

#include "engine/TembraAudioProcessor.h"

#include <juce_events/juce_events.h>

namespace OfflineProcessor
{
namespace
{
class LockedForMessageThread
{
public:
    LockedForMessageThread()
    {
        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        if (messageManager != nullptr && !messageManager->isThisTheMessageThread())
            lock = std::make_unique<juce::MessageManagerLock> (juce::Thread::getCurrentThread());
    }

    // Only a lock that was asked for and not gained reports a stop; with no lock asked for, this
    // is always false.
    bool stopRequested() const { return lock != nullptr && !lock->lockWasGained(); }

private:
    std::unique_ptr<juce::MessageManagerLock> lock;
};
} // namespace

std::unique_ptr<TembraAudioProcessor> make()
{
    const LockedForMessageThread locked;
    if (locked.stopRequested())
        return nullptr;
    return std::make_unique<TembraAudioProcessor>();
}

void end (std::unique_ptr<TembraAudioProcessor> processor)
{
    const LockedForMessageThread locked;
    processor.reset();
}
} // namespace OfflineProcessor
