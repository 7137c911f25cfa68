#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Runs the message loop of the test process until `done` returns true or the time runs out, so callbacks that
// worker threads post to the message thread are delivered. Returns whether `done` became true.
inline bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs = 10000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}
