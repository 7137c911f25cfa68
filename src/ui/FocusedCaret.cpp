#include "ui/FocusedCaret.h"

FocusedCaret::FocusedCaret (juce::Component* keyFocusOwner) :
    juce::CaretComponent (keyFocusOwner), owner (keyFocusOwner)
{
}

void FocusedCaret::setCaretPosition (const juce::Rectangle<int>& characterArea)
{
    setBounds (characterArea.withWidth (2));
    const bool show = shouldBeShown();
    setVisible (show);
    if (!show)
    {
        blinkPoll.reset();
        return;
    }
    // A new poll starts the blink again, so a caret that has just moved is seen where it went.
    blinkPoll = std::make_unique<RefreshPoll> (*this, blinkIntervalMs,
                                               [this] { setVisible (shouldBeShown() && !isVisible()); });
}

bool FocusedCaret::shouldBeShown() const
{
    return owner == nullptr || (owner->hasKeyboardFocus (false) && !owner->isCurrentlyBlockedByAnotherModalComponent());
}
