#pragma once

#include <juce_events/juce_events.h>

#include <memory>

// Keeps the framework's plugin message thread between two messages while a plugin instance is made or ended on
// a host's thread. The instance's timers, change broadcasters and posted callbacks run on that thread; an instance
// built or torn down beside them would have them work on half-made or freed members. Holding the thread still
// (the way the framework's own MessageManagerLock does) means nothing of the instance runs while it changes, and a
// timer stopped inside the hold has fired for the last time.
//
// The hold is only taken where the framework runs its own message thread (on Linux both wrappers do; the VST3
// wrapper hands the work to the host's run loop while a window is open). That thread only ever runs short
// callbacks, so waiting for it cannot block for long. A host closes an instance's windows before it ends the
// instance, so no run loop of the host has to be waited for then.
class MessageThreadHold
{
public:
    MessageThreadHold();
    ~MessageThreadHold();

    // Waits until the message thread is between messages and keeps it there; does nothing on the message thread
    // itself or where no framework thread runs. Taking it twice is harmless.
    void hold();
    void release() noexcept;

    // Whether work on the instance from this thread has to wait for the message thread: something dispatches the
    // instance's messages and this thread is not the one doing it. Without a thread of its own, the framework only
    // dispatches while a window of the plugin is open (on its window's thread or the host's run loop); waiting
    // when nothing dispatches would wait for ever.
    bool mustWaitForMessageThread (bool windowOpen) const;

private:
    struct FrameworkThread;
    std::unique_ptr<FrameworkThread> frameworkThread;
    juce::MessageManager::Lock messageLock;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadHold)
};
