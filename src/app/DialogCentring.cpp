/*
 * Listens to desktop focus changes and, when focus lands in an alert or dialog window other than
 * the owner's, centres that window on the owner within the owner's screen. Each such window is
 * placed once while it stays listed, then placed again 150 ms later.
 */
#include "app/DialogCentring.h"

DialogCentring::DialogCentring (juce::Component& tembraWindowContent) : owner (tembraWindowContent)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

DialogCentring::~DialogCentring()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

juce::Rectangle<int> DialogCentring::centredOn (juce::Rectangle<int> dialog, juce::Rectangle<int> ownerArea,
                                                juce::Rectangle<int> screen)
{
    // Centres the dialog on the owner area first, then constrainedWithin moves it back inside the
    // screen rectangle if it overhangs.
    return dialog.withCentre (ownerArea.getCentre()).constrainedWithin (screen);
}

void DialogCentring::globalFocusChanged (juce::Component* focused)
{
    auto* top = focused != nullptr ? focused->getTopLevelComponent() : nullptr;
    if (top == nullptr || top == owner.getTopLevelComponent() || !top->isOnDesktop())
        return;
    if (dynamic_cast<juce::AlertWindow*> (top) == nullptr && dynamic_cast<juce::DialogWindow*> (top) == nullptr)
        return;

    // Drop the ones that have closed, then place each newcomer once.
    placed.removeIf ([] (const auto& window) { return window == nullptr; });
    for (const auto& window : placed)
        if (window == top)
            return;
    placed.add (top);

    place (*top);
    // The delayed call holds a weak reference to this object and a safe pointer to the dialog, and
    // does nothing if either has gone by the time it runs.
    juce::Timer::callAfterDelay (150,
                                 [weakThis = juce::WeakReference<DialogCentring> (this),
                                  dialog = juce::Component::SafePointer<juce::Component> (top)]
                                 {
                                     if (weakThis != nullptr && dialog != nullptr)
                                         weakThis->place (*dialog);
                                 });
}

void DialogCentring::place (juce::Component& dialog)
{
    if (!owner.isShowing())
        return;
    const auto ownerArea = owner.getScreenBounds();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (ownerArea);
    // Without a matching display, the owner's own bounds serve as the limit the dialog is kept
    // within.
    const auto screen = display != nullptr ? display->userArea : ownerArea;
    dialog.setBounds (centredOn (dialog.getBounds(), ownerArea, screen));
}
