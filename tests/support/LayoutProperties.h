#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <typeinfo>
#include <vector>

// What a user can tell about a laid-out window without a ruler: whether something lies over something else, runs
// past the edge of what holds it, or cannot be clicked. Checked on a real component tree after setBounds, so any
// window size can be tried, and a failure names the components by their path from the window.
namespace LayoutProperties
{
inline juce::String describe (const juce::Component& component)
{
    juce::String path;
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        path = juce::String (typeid (*c).name()) + (c->getName().isNotEmpty() ? "[" + c->getName() + "]" : "") +
               (path.isEmpty() ? "" : " > " + path);
    return path;
}

inline bool isShowing (const juce::Component& component)
{
    return component.isVisible() && component.getWidth() > 0 && component.getHeight() > 0;
}

// Visits every showing component below `root`, parents before their children. What a viewport shows is skipped:
// it is meant to be larger than its window and is reached by scrolling.
template <typename Visit>
void forEachShowingComponent (juce::Component& root, Visit&& visit)
{
    if (dynamic_cast<juce::Viewport*> (&root) != nullptr)
        return;
    for (auto* child : root.getChildren())
    {
        if (!isShowing (*child))
            continue;
        visit (*child);
        forEachShowingComponent (*child, visit);
    }
}

inline bool takesClicks (const juce::Component& component)
{
    bool onItself = false, onChildren = false;
    component.getInterceptsMouseClicks (onItself, onChildren);
    return onItself || onChildren;
}

// A layer laid exactly over a display that takes no clicks (to catch the clicks meant for the display) is one
// thing on screen, not two colliding.
inline bool isLayerOfOneAnother (const juce::Component& a, const juce::Component& b)
{
    return a.getBounds() == b.getBounds() && (!takesClicks (a) || !takesClicks (b));
}

// Children that reach past their parent's edge (the part outside is never drawn), siblings that lie over each
// other, and anything with a negative size: in the whole tree, or (not deep) among the root's own children.
inline juce::StringArray overlapsAndCuts (juce::Component& root, bool deep = true)
{
    juce::StringArray faults;
    const auto check = [&faults] (juce::Component& parent)
    {
        std::vector<juce::Component*> showing;
        for (auto* child : parent.getChildren())
        {
            if (child->getWidth() < 0 || child->getHeight() < 0)
                faults.add ("negative size " + child->getBounds().toString() + ": " + describe (*child));
            if (!isShowing (*child))
                continue;
            if (!parent.getLocalBounds().contains (child->getBounds()))
                faults.add ("cut at " + child->getBounds().toString() + " in " + parent.getLocalBounds().toString() +
                            ": " + describe (*child));
            for (auto* other : showing)
                if (other->getBounds().intersects (child->getBounds()) && !isLayerOfOneAnother (*other, *child))
                    faults.add ("overlap " + other->getBounds().toString() + " / " + child->getBounds().toString() +
                                ": " + describe (*other) + " / " + describe (*child));
            showing.push_back (child);
        }
    };
    check (root);
    if (deep)
        forEachShowingComponent (root, check);
    return faults;
}

inline bool isControl (juce::Component& component)
{
    return dynamic_cast<juce::Slider*> (&component) != nullptr || dynamic_cast<juce::Button*> (&component) != nullptr ||
           dynamic_cast<juce::ComboBox*> (&component) != nullptr ||
           dynamic_cast<juce::TextEditor*> (&component) != nullptr ||
           dynamic_cast<juce::KeyboardComponentBase*> (&component) != nullptr;
}

// Whether a click at the middle of the component lands on it (or on a part of it), seen from `root`: nothing
// covers it and no ancestor clips it away.
inline bool canBeClicked (juce::Component& root, juce::Component& component)
{
    // Asked of the root's children, as the window would: the root itself need not be on the desktop or visible.
    const auto centre = root.getLocalPoint (&component, component.getLocalBounds().getCentre());
    juce::Component* hit = nullptr;
    for (int i = root.getNumChildComponents(); --i >= 0 && hit == nullptr;)
    {
        auto* child = root.getChildComponent (i);
        hit = child->getComponentAt (child->getLocalPoint (&root, centre));
    }
    return hit != nullptr && (hit == &component || component.isParentOf (hit));
}

// Every showing control that a click cannot reach. A control made to take no clicks (a read-only text) is left out.
inline juce::StringArray unreachableControls (juce::Component& root)
{
    juce::StringArray faults;
    forEachShowingComponent (root,
                             [&] (juce::Component& component)
                             {
                                 if (isControl (component) && takesClicks (component) &&
                                     !canBeClicked (root, component))
                                     faults.add ("cannot be clicked: " + describe (component));
                             });
    return faults;
}

// How much of the area the showing children of `parent` cover together, from 0 to 1 (they must not overlap).
inline double coveredShare (juce::Component& parent, juce::Rectangle<int> area)
{
    juce::int64 covered = 0;
    for (auto* child : parent.getChildren())
        if (isShowing (*child))
        {
            const auto part = child->getBounds().getIntersection (area);
            covered += (juce::int64) part.getWidth() * part.getHeight();
        }
    return area.isEmpty() ? 0.0 : (double) covered / ((double) area.getWidth() * area.getHeight());
}
} // namespace LayoutProperties
