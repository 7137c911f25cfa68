/*
 * Runs a callback at most once per interval. Calls to refreshed() arrive through `attachment`, and
 * the component's own timer runs only while the component has no peer. followWindow switches
 * between the two whenever the component's parent hierarchy changes. lastPollMs is shared by both
 * paths, so the interval holds across a switch.
 */
#include "ui/RefreshPoll.h"

RefreshPoll::RefreshPoll (juce::Component& toFollow, double interval, std::function<void()> pollToRun) :
    component (toFollow), intervalMs (interval), poll (std::move (pollToRun)),
    attachment (&toFollow, [this] { refreshed(); })
{
    component.addComponentListener (this);
    followWindow();
}

RefreshPoll::~RefreshPoll()
{
    component.removeComponentListener (this);
}

std::unique_ptr<RefreshPoll> RefreshPoll::takeOver (juce::Component& owner, juce::Timer& timer, double intervalMs)
{
    // The component's own timer is stopped before its callback is handed to the poll.
    timer.stopTimer();
    return std::make_unique<RefreshPoll> (owner, intervalMs,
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
    // With a 380 ms interval and the last poll at 1000 ms, a refresh at 1300 ms is skipped and one
    // at 1400 ms runs.
    if (now - lastPollMs < intervalMs)
        return;
    lastPollMs = now;
    poll();
}

void RefreshPoll::followWindow()
{
    if (component.getPeer() != nullptr)
        stopTimer();
    else if (!isTimerRunning())
        startTimer (juce::jmax (50, (int) intervalMs)); // a poll at every refresh falls back to 20 Hz
}

void RefreshPoll::componentParentHierarchyChanged (juce::Component&)
{
    followWindow();
}

void RefreshPoll::timerCallback()
{
    lastPollMs = juce::Time::getMillisecondCounterHiRes();
    poll();
}
