// The chat panel's visualizer strip: which display shows, and moving it into and out of the pop-out window.
#include "chat/ChatPanel.h"

#include "ui/Fonts.h"
#include "ui/Theme.h"

// Every display is added hidden, so all of them belong to the panel at once and only their
// visibility decides which one shows; applyStripVisibility then sets the starting state from the
// bank's flags.
void ChatPanel::setUpVisualizerStrip()
{
    for (int i = 0; i < VisualizerBank::numDisplays; ++i)
        addChildComponent (visualizers.displayForIndex (i));
    stripClickCatcher.setTooltip (
        "Click to pop the visualizer out into a larger, movable window (click again to re-dock).");
    stripClickCatcher.onClick = [this]
    {
        if (visualizerExpanded)
            closeExpandedVisualizer();
        else
            openExpandedVisualizer();
    };
    addChildComponent (stripClickCatcher);
    applyStripVisibility();
}

void ChatPanel::setVisualizerMode (bool enabled, const juce::String& modeKey)
{
    // The old index is read before the new one is stored, so that the display now in the pop-out
    // can be handed back to the panel.
    const auto previous = visualizers.activeIndex.load();
    const auto index = VisualizerBank::indexForKey (modeKey);
    visualizers.enabled.store (enabled);
    visualizers.activeIndex.store (index);

    if (visualizerExpanded && expandedWindow != nullptr)
    {
        if (!enabled)
        {
            // The enabled flag is already false here, so the applyStripVisibility calls in
            // closeExpandedVisualizer and below hide every display and the click catcher.
            closeExpandedVisualizer();
        }
        else if (index != previous)
        {
            // For example, going from index 0 to index 2 returns display 0 to the panel and hosts
            // display 2 in the window. Combo box ids are the index plus 1, so index 0 is id 1.
            swapExpandedDisplay (&visualizers.displayForIndex (previous), &visualizers.displayForIndex (index));
            expandedWindow->getContent().getModeBox().setSelectedId (index + 1, juce::dontSendNotification);
        }
    }

    applyStripVisibility();
    // A new mode starts its history afresh rather than scrolling in what another mode left behind.
    visualizers.waveform.engine.clear();
    visualizers.waveform.repaint();
    resized();
    repaint();
}

// The display hosted in the pop-out follows the enabled flag alone. Any other display shows only
// when the strip is on, nothing is popped out, and it is the active one.
void ChatPanel::applyStripVisibility()
{
    const auto enabled = isStripEnabled();
    const auto* hosted = expandedWindow != nullptr ? expandedWindow->getContent().getHostedDisplay() : nullptr;
    for (int i = 0; i < VisualizerBank::numDisplays; ++i)
    {
        auto& display = visualizers.displayForIndex (i);
        if (&display == hosted)
            display.setVisible (enabled);
        else
            display.setVisible (enabled && !visualizerExpanded && i == getActiveDisplayIndex());
    }
    stripClickCatcher.setVisible (enabled);
    // The catcher is raised above the displays so that clicks on the strip reach it rather than
    // the display underneath.
    if (enabled)
        stripClickCatcher.toFront (false);
}

void ChatPanel::openExpandedVisualizer()
{
    // There is no pop-out while the strip is off. A second open only raises the window that
    // already exists.
    if (!isStripEnabled())
        return;
    if (expandedWindow != nullptr)
    {
        expandedWindow->toFront (true);
        return;
    }

    expandedWindow = std::make_unique<ExpandedVisualizerWindow> (popOutOnDesktop);
    expandedWindow->onCloseRequested = [this] { closeExpandedVisualizer(); };
    // If the owner has set onVisualizerTypeChanged, the choice goes there and is expected to come
    // back through setVisualizerMode; otherwise it is applied here directly.
    expandedWindow->onModeSelected = [this] (const juce::String& key)
    {
        if (onVisualizerTypeChanged)
            onVisualizerTypeChanged (key);
        else
            setVisualizerMode (true, key);
    };
    auto& content = expandedWindow->getContent();
    content.getModeBox().setSelectedId (getActiveDisplayIndex() + 1, juce::dontSendNotification);
    content.setHostedDisplay (&visualizers.activeDisplay());

    // This is set before applyStripVisibility, so the panel hides its own copy of the display that
    // now lives in the window.
    visualizerExpanded = true;
    applyStripVisibility();
    resized();
    repaint();
    expandedWindow->setVisible (true);
    expandedWindow->toFront (true);
}

void ChatPanel::closeExpandedVisualizer()
{
    if (expandedWindow == nullptr)
        return;
    // The hosted display is moved back into the panel before the window is destroyed, so the
    // display keeps its history.
    returnToStrip (expandedWindow->getContent().getHostedDisplay());
    expandedWindow->getContent().setHostedDisplay (nullptr);
    expandedWindow.reset();
    visualizerExpanded = false;
    applyStripVisibility();
    resized();
    repaint();
}

void ChatPanel::swapExpandedDisplay (VisualizerDisplay* oldDisplay, VisualizerDisplay* newDisplay)
{
    if (expandedWindow == nullptr)
        return;
    returnToStrip (oldDisplay);
    expandedWindow->getContent().setHostedDisplay (newDisplay);
}

void ChatPanel::returnToStrip (VisualizerDisplay* display)
{
    if (display == nullptr)
        return;
    // Hidden until applyStripVisibility decides; the display keeps its engine and its history.
    display->setVisible (false);
    // Adding the display to the panel moves it out of the window's content component.
    addChildComponent (display);
}

void ChatPanel::paintExpandedNote (juce::Graphics& g)
{
    if (!isStripEnabled() || !visualizerExpanded)
        return;
    const auto bounds = getLocalBounds();
    // For example, in a 300-pixel-high panel, top is min(288, 38) = 38 and the note sits at y 44
    // with a height of 44. In a 30-pixel panel, top is 18 and the height clamps to 0.
    const auto top = juce::jmin (bounds.getHeight() - 12, headerHeight + 4);
    const juce::Rectangle<int> note (bounds.getX() + 8, bounds.getY() + 6 + top, juce::jmax (0, bounds.getWidth() - 16),
                                     juce::jmax (0, juce::jmin (bounds.getHeight() - 12 - top, stripHeight)));
    g.setColour (Theme::panelDark);
    g.fillRoundedRectangle (note.toFloat(), 4.0f);
    g.setColour (Theme::textSecondary);
    g.setFont (Fonts::plain (11.0f));
    g.drawText (juce::String::fromUTF8 ("Visualizer expanded \xc2\xb7 click to re-dock it"), note,
                juce::Justification::centred, true);
}
