#pragma once

#include "ui/RefreshPoll.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The text cursor of every text field. The framework's caret blinks on a timer of its own from the moment its
// field exists, focused or not, so every field in the window woke the idle app about three times a second to hide
// a caret that was already hidden. This one blinks only while its field has the keyboard focus, and at the window's
// refresh, so it costs no wake-up of its own.
class FocusedCaret : public juce::CaretComponent
{
public:
    explicit FocusedCaret (juce::Component* keyFocusOwner);

    // Called by the field whenever the caret moves and when the field gains or loses the focus.
    void setCaretPosition (const juce::Rectangle<int>& characterArea) override;

    static constexpr double blinkIntervalMs = 380.0;

private:
    bool shouldBeShown() const;

    juce::Component* const owner;
    std::unique_ptr<RefreshPoll> blinkPoll;

    JUCE_DECLARE_NON_COPYABLE (FocusedCaret)
};
