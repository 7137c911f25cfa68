/*
 * Keeps a click-through ring component over the focused control inside one area. Desktop focus
 * changes choose the target, and component listeners on both the area and the target re-run
 * followTarget, which places, raises, shows or hides the ring.
 */
#include "editor/FocusRing.h"

#include "ui/Theme.h"

namespace
{
constexpr int ringMargin = 3;
} // namespace

FocusRing::FocusRing (juce::Component& areaToWatch) : area (areaToWatch)
{
    // Clicks pass through the ring and it takes no focus, so it can never become the focused
    // control itself.
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setAccessible (false);
    setAlwaysOnTop (true);
    area.addChildComponent (this);
    // The area's layout moves the control without the control itself moving inside its own parent.
    area.addComponentListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

FocusRing::~FocusRing()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    // Drops the listener on the current target before the area's listener is removed.
    setTarget (nullptr);
    area.removeComponentListener (this);
}

void FocusRing::setTarget (juce::Component* focused)
{
    if (target != nullptr)
        target->removeComponentListener (this);
    target = focused;
    if (target != nullptr)
        target->addComponentListener (this);
    followTarget();
}

void FocusRing::globalFocusChanged (juce::Component* focused)
{
    const bool inside = focused != nullptr && area.isParentOf (focused);
    // A mouse button held down at the moment of the change marks a focus that was moved by
    // clicking.
    const bool byPointer = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
    const bool textField = dynamic_cast<juce::TextEditor*> (focused) != nullptr;
    setTarget (inside && (textField || !byPointer) ? focused : nullptr);
}

void FocusRing::componentMovedOrResized (juce::Component&, bool, bool)
{
    followTarget();
}

void FocusRing::followTarget()
{
    const bool show = target != nullptr && target->isShowing();
    if (show)
    {
        // The target's bounds are converted into the area's coordinates and grown by 3 pixels on
        // every side; toFront keeps the ring above children added later.
        setBounds (area.getLocalArea (target, target->getLocalBounds()).expanded (ringMargin));
        toFront (false);
    }
    setVisible (show);
}

void FocusRing::paint (juce::Graphics& g)
{
    g.setColour (Theme::accentCyan);
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 4.0f, 2.0f);
}
