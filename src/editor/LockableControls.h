#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ParameterStateManager;

// Plain framework controls that also show the lock badge of their parameter and open the lock menu on a
// right-click (or Ctrl-click). Without a manager or an id they behave like the plain controls.
template <typename Base>
class Lockable : public Base
{
public:
    using Base::Base;

    void setParameterInfo (ParameterStateManager* manager, const juce::String& id)
    {
        stateManager = manager;
        paramId = id;
        this->repaint();
    }

    ParameterStateManager* getStateManager() const noexcept { return stateManager; }
    const juce::String& getParameterId() const noexcept { return paramId; }

protected:
    bool opensLockMenu (const juce::MouseEvent& event) const
    {
        return event.mods.isPopupMenu() && stateManager != nullptr && paramId.isNotEmpty();
    }

    void paintLockBadge (juce::Graphics&);
    void showLockMenu();

    ParameterStateManager* stateManager = nullptr;
    juce::String paramId;
};

class LockableToggleButton : public Lockable<juce::ToggleButton>
{
public:
    using Lockable::Lockable;
    void mouseDown (const juce::MouseEvent&) override;
    void paintOverChildren (juce::Graphics& g) override { paintLockBadge (g); }
};

class LockableComboBox : public Lockable<juce::ComboBox>
{
public:
    using Lockable::Lockable;
    void mouseDown (const juce::MouseEvent&) override;
    void paintOverChildren (juce::Graphics& g) override { paintLockBadge (g); }
};

// A label that takes the clicks meant for it and its children, so the lock menu opens wherever it is clicked.
class LockableLabel : public Lockable<juce::Label>
{
public:
    LockableLabel();
    void mouseDown (const juce::MouseEvent&) override;
    void paintOverChildren (juce::Graphics& g) override { paintLockBadge (g); }
};
