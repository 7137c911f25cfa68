/*
 * Badge painting and the lock menu both pass the control's manager and id to ParamLockUI. Each
 * control's mouseDown opens that menu on a popup click that opensLockMenu accepts, and otherwise
 * passes the click on.
 */
#include "editor/LockableControls.h"

#include "editor/ParamLockUI.h"

template <typename Base>
void Lockable<Base>::paintLockBadge (juce::Graphics& g)
{
    ParamLockUI::paintBadge (g, this->getLocalBounds().toFloat(), stateManager, paramId);
}

template <typename Base>
void Lockable<Base>::showLockMenu()
{
    ParamLockUI::showMenu (stateManager, paramId);
}

// The template's members are defined in this file, so these three bases are instantiated here for
// other files to link against.
template class Lockable<juce::ToggleButton>;
template class Lockable<juce::ComboBox>;
template class Lockable<juce::Label>;

void LockableToggleButton::mouseDown (const juce::MouseEvent& event)
{
    if (opensLockMenu (event))
        return showLockMenu();
    juce::ToggleButton::mouseDown (event);
}

void LockableComboBox::mouseDown (const juce::MouseEvent& event)
{
    if (opensLockMenu (event))
        return showLockMenu();
    juce::ComboBox::mouseDown (event);
}

LockableLabel::LockableLabel()
{
    setInterceptsMouseClicks (true, true);
}

void LockableLabel::mouseDown (const juce::MouseEvent& event)
{
    if (opensLockMenu (event))
        return showLockMenu();
    juce::Component::mouseDown (event);
}
