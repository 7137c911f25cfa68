/*
 * Draws a one-line legend of coloured dots with words after them and reports how wide that line
 * needs to be. preferredWidth and paint walk the same static entry list with the same font and
 * spacing constants. Keeping the two loops in step is what makes the measured width equal the
 * drawn one.
 */
#include "editor/OwnerColourKey.h"

#include "state/ParameterOwner.h"
#include "ui/Fonts.h"
#include "ui/OwnerColours.h"
#include "ui/Theme.h"

#include <cmath>

namespace
{
constexpr float fontHeight = 11.0f;
// Pixel sizes: each entry takes 8 + 4 + 6 = 18 px plus the width of its word.
constexpr int dot = 8, gapAfterDot = 4, gapAfterWord = 6;
} // namespace

OwnerColourKey::OwnerColourKey()
{
    setTooltip ("The colour of a control says who set its value: cyan is the patch's default, violet was set by "
                "Tembra, green was set by you. Gold marks a locked control, which Tembra leaves alone.");
    setTitle ("Colour key");
    // The accessibility description reuses the tooltip sentence.
    setDescription (getTooltip());
}

const std::vector<OwnerColourKey::Entry>& OwnerColourKey::entries()
{
    // A function-local static, built on the first call and returned by reference after that.
    static const std::vector<Entry> all{ { ownerColour (ParameterOwner::Default), "Default" },
                                         { ownerColour (ParameterOwner::AI), "Tembra" },
                                         { ownerColour (ParameterOwner::User), "You" },
                                         { Theme::lockGold, "Locked" } };
    return all;
}

int OwnerColourKey::preferredWidth()
{
    const auto font = Fonts::plain (fontHeight);
    float width = 0.0f;
    for (const auto& entry : entries())
        width += (float) (dot + gapAfterDot + gapAfterWord) + font.getStringWidthFloat (entry.word);
    // Rounds up, so a fractional total never leaves the last word a pixel short.
    return (int) std::ceil (width);
}

void OwnerColourKey::paint (juce::Graphics& g)
{
    const auto font = Fonts::plain (fontHeight);
    g.setFont (font);
    float x = 0.0f;
    const auto centreY = (float) getHeight() * 0.5f;
    for (const auto& entry : entries())
    {
        g.setColour (entry.colour);
        g.fillEllipse (x, centreY - dot * 0.5f, (float) dot, (float) dot);
        x += (float) (dot + gapAfterDot);
        const auto wordWidth = font.getStringWidthFloat (entry.word);
        g.setColour (Theme::textSecondary);
        // The extra pixel and disabled ellipsis keep rounding from cutting or abbreviating a word
        // in a box sized exactly to it.
        g.drawText (entry.word, juce::Rectangle<float> (x, 0.0f, wordWidth + 1.0f, (float) getHeight()),
                    juce::Justification::centredLeft, false);
        x += wordWidth + (float) gapAfterWord;
    }
}
