/*
 * Draws the section title in bold 14 px cyan, left-aligned, 4 px in from each side, with an
 * ellipsis if it is too long.
 */
#include "editor/SectionHeader.h"

#include "ui/Fonts.h"
#include "ui/Theme.h"

void SectionHeader::paint (juce::Graphics& g)
{
    g.setColour (Theme::accentCyan);
    g.setFont (Fonts::bold (14.0f));
    g.drawText (title, getLocalBounds().reduced (4, 0), juce::Justification::centredLeft, true);
}
