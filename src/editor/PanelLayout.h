#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace PanelLayout
{
// Lays `cells` out left to right in equal widths; the last cell also takes the pixels the division left over.
template <typename ComponentType>
void layoutRow (juce::Rectangle<int> area, const std::vector<ComponentType*>& cells)
{
    if (cells.empty())
        return;
    const int cellWidth = area.getWidth() / (int) cells.size();
    for (size_t i = 0; i + 1 < cells.size(); ++i)
        cells[i]->setBounds (area.removeFromLeft (cellWidth));
    cells.back()->setBounds (area);
}

// The rounded background every section sits on.
void paintSectionBackground (juce::Graphics&, juce::Rectangle<int> bounds);
} // namespace PanelLayout
