/*
 * Builds a row of toggle buttons that share one radio group, so selecting one deselects the rest.
 * Their joined edges make them draw as one bar. Once setParameterInfo has given every segment the
 * manager and id, a right-click on a segment opens the segment menu for the row's parameter, and
 * the row paints the lock badge over all its segments.
 */
#include "editor/SegmentedButtons.h"

#include "editor/ParamLockUI.h"
#include "engine/ParameterMetadata.h"

void SegmentedButton::mouseDown (const juce::MouseEvent& event)
{
    // Only a popup click with a manager and an id opens the menu. Every other click, and a popup
    // click without them, goes to normal button handling, which selects the segment.
    if (event.mods.isPopupMenu() && stateManager != nullptr && paramId.isNotEmpty())
    {
        ParamLockUI::showSegmentMenu (*this, stateManager, paramId);
        return;
    }
    juce::Button::mouseDown (event);
}

// Radio group ids are never reused, so two rows can never steal each other's selection.
int SegmentedButtons::nextGroupId = 1000;

// Each row takes the next group id from the shared counter.
SegmentedButtons::SegmentedButtons (const juce::StringArray& labels) : radioGroupId (nextGroupId++)
{
    for (int i = 0; i < labels.size(); ++i)
    {
        auto* button = buttons.add (new SegmentedButton (labels[i]));
        button->setClickingTogglesState (true);
        button->setRadioGroupId (radioGroupId);

        const bool isFirst = i == 0;
        const bool isLast = i == labels.size() - 1;
        int edges = 0;
        // The first segment is joined only on its right and the last only on its left; a
        // single-label row is joined on neither side.
        if (!isFirst)
            edges |= juce::Button::ConnectedOnLeft;
        if (!isLast)
            edges |= juce::Button::ConnectedOnRight;
        button->setConnectedEdges (edges);
        addAndMakeVisible (button);
    }

    // The first segment starts selected without a notification, so building the row changes no
    // parameter.
    if (!buttons.isEmpty())
        buttons.getFirst()->setToggleState (true, juce::dontSendNotification);
}

void SegmentedButtons::setParameterInfo (ParameterStateManager* manager, const juce::String& id)
{
    stateManager = manager;
    paramId = id;
    const auto* info = ParameterMetadata::getParameterInfo (id);
    for (auto* button : buttons)
    {
        button->stateManager = manager;
        button->paramId = id;
        button->setName (id);
        // Segments of a parameter missing from the metadata keep their tooltip unchanged.
        if (info != nullptr)
            button->setTooltip (info->description);
    }
    repaint();
}

int SegmentedButtons::getSelectedIndex() const
{
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i]->getToggleState())
            return i;
    return -1;
}

void SegmentedButtons::resized()
{
    // jmax avoids a division by zero on an empty row. Integer division leaves the remainder unused
    // at the right: 101 px over four segments gives 25 px each and 1 px spare.
    const int width = getWidth() / juce::jmax (1, buttons.size());
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (i * width, 0, width, getHeight());
}

void SegmentedButtons::paintOverChildren (juce::Graphics& g)
{
    ParamLockUI::paintBadge (g, getLocalBounds().toFloat(), stateManager, paramId);
}
