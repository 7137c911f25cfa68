#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Alerts and dialogs open over the Tembra window, centred on it, whoever opened them and whatever the window
// manager would otherwise do with a new window (some place it at the screen's top-left corner). Each one is placed
// when it first takes the keyboard focus, and once more a moment later, after the window manager has had its say.
class DialogCentring : private juce::FocusChangeListener
{
public:
    explicit DialogCentring (juce::Component& tembraWindowContent);
    ~DialogCentring() override;

    // Where a dialog of `dialog`'s size goes: centred on `owner`, kept inside `screen`.
    static juce::Rectangle<int> centredOn (juce::Rectangle<int> dialog, juce::Rectangle<int> owner,
                                           juce::Rectangle<int> screen);

private:
    void globalFocusChanged (juce::Component* focused) override;
    void place (juce::Component& dialog);

    juce::Component& owner;
    juce::Array<juce::Component::SafePointer<juce::Component>> placed;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DialogCentring)
};
