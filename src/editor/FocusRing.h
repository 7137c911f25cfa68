#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A ring around whichever control inside an area has the keyboard focus, drawn by a thin component laid over the
// control so every kind of control gets the same one; hidden while no control inside the area has the focus. It follows
// Tab and Shift+Tab and the chat box; a click that moves the focus shows no ring (the pointer already says where the
// user is), except in a text field, where typing goes next.
class FocusRing : public juce::Component, private juce::FocusChangeListener, private juce::ComponentListener
{
public:
    // Lives in `area` as its top-most child.
    explicit FocusRing (juce::Component& area);
    ~FocusRing() override;

    // The control the ring is around; null when none is.
    juce::Component* getTarget() const noexcept { return target.getComponent(); }

    void paint (juce::Graphics&) override;

private:
    void globalFocusChanged (juce::Component* focused) override;
    void componentMovedOrResized (juce::Component&, bool, bool) override;
    void componentParentHierarchyChanged (juce::Component&) override { followTarget(); }
    void componentVisibilityChanged (juce::Component&) override { followTarget(); }
    void followTarget();
    void setTarget (juce::Component*);

    juce::Component& area;
    juce::Component::SafePointer<juce::Component> target;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusRing)
};
