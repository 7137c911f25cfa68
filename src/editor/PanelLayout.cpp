/*
 * Paints the shared panel background as a panel-coloured rectangle, inset 2 px, with 6 px rounded
 * corners.
 */
#include "editor/PanelLayout.h"

#include "ui/Theme.h"

namespace PanelLayout
{
void paintSectionBackground (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    g.setColour (Theme::panel);
    g.fillRoundedRectangle (bounds.toFloat().reduced (2.0f), 6.0f);
}
} // namespace PanelLayout
