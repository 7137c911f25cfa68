#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Runs a poll at the window's screen refresh instead of on a timer of its own. The framework wakes the message
// thread at every refresh of a window anyway (60 Hz on a typical display, 100 Hz where the display reports no
// rate), while each running timer adds wake-ups of its own, even in an app that sits idle. A poll that rides the
// refresh costs no wake-up. While its component is on no window (not yet shown, or built without a display) there
// is no refresh, and the poll runs on a timer of its own.
class RefreshPoll : private juce::ComponentListener, private juce::Timer
{
public:
    // Calls `poll` at the first refresh at least `intervalMs` after its last call, the first time `intervalMs` after
    // it was made; 0 calls it at every refresh.
    RefreshPoll (juce::Component& component, double intervalMs, std::function<void()> poll);
    ~RefreshPoll() override;

    // Some framework components poll on a private timer for as long as they exist: the on-screen keyboard at 20 Hz
    // for keys to redraw, the tooltip window at 8 Hz for the mouse. This stops that timer and runs its callback at
    // the refresh instead.
    template <typename FrameworkComponent>
    static std::unique_ptr<RefreshPoll> takeOverTimerOf (FrameworkComponent& owner, double intervalMs)
    {
        // The timer is a private base class, which only an old-style cast may name.
        return takeOver (owner, *(juce::Timer*) &owner, intervalMs);
    }

private:
    static std::unique_ptr<RefreshPoll> takeOver (juce::Component& owner, juce::Timer&, double intervalMs);
    void refreshed();
    void followWindow();
    void componentParentHierarchyChanged (juce::Component&) override;
    void timerCallback() override;

    juce::Component& component;
    const double intervalMs;
    const std::function<void()> poll;
    double lastPollMs = juce::Time::getMillisecondCounterHiRes();
    juce::VBlankAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE (RefreshPoll)
};
