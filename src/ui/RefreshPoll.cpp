#include "ui/RefreshPoll.h"

RefreshPoll::RefreshPoll (juce::Component& component, double interval, std::function<void()> pollToRun) :
    intervalMs (interval), poll (std::move (pollToRun)), attachment (&component, [this] { refreshed(); })
{
}

std::unique_ptr<RefreshPoll> RefreshPoll::takeOver (juce::Component& component, juce::Timer& timer, double intervalMs)
{
    timer.stopTimer();
    return std::make_unique<RefreshPoll> (component, intervalMs,
                                          [&timer]
                                          {
                                              // Nothing in the framework restarts these timers today; should it start
                                              // to, the poll stays the only one.
                                              if (timer.isTimerRunning())
                                                  timer.stopTimer();
                                              timer.timerCallback();
                                          });
}

void RefreshPoll::refreshed()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (now - lastPollMs < intervalMs)
        return;
    lastPollMs = now;
    poll();
}
