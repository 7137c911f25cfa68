/*
 * Styles, adds and lays out the bottom strip's controls. The constructor sets colours, fonts and
 * tooltips, and addTo makes each control a child of the given window. layOut carves the bar from
 * both edges in a fixed order: the name, browser buttons and colour key take the left, the command
 * buttons take the right, and the keys hint gets whatever width remains.
 */
#include "app/BottomBar.h"

#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace
{
// Every button shares the dark panel background; only the text colour and tooltip differ.
void styleButton (juce::TextButton& button, juce::Colour textColour, const juce::String& tooltip)
{
    button.setColour (juce::TextButton::buttonColourId, Theme::panelDark);
    button.setColour (juce::TextButton::textColourOffId, textColour);
    button.setTooltip (tooltip);
}

// Shrinks by dx on each side and dy top and bottom, clamping width and height at zero so a cramped
// slot yields an empty rectangle rather than a negative one. For example, a 3-pixel-wide slot
// inset by 2 ends up 0 wide.
juce::Rectangle<int> insetNonNegative (juce::Rectangle<int> area, int dx, int dy)
{
    return { area.getX() + dx, area.getY() + dy, juce::jmax (0, area.getWidth() - 2 * dx),
             juce::jmax (0, area.getHeight() - 2 * dy) };
}
} // namespace

BottomBar::BottomBar()
{
    patchNameLabel.setColour (juce::Label::textColourId, Theme::textPrimary);
    patchNameLabel.setFont (Fonts::plain (13.0f));

    styleButton (previousPatchButton, Theme::textSecondary, "Load the previous patch in the browser's list.");
    styleButton (browseButton, Theme::accentCyan, "Browse the factory patches and yours by category.");
    styleButton (nextPatchButton, Theme::textSecondary, "Load the next patch in the browser's list.");
    styleButton (saveButton, Theme::textSecondary,
                 "Save (overwrite the active patch). Use the menu for Save As / Save As Copy.");
    styleButton (saveMenuButton, Theme::textSecondary, "More save options");
    styleButton (loadButton, Theme::textSecondary, "Load a saved patch from a file.");
    styleButton (initButton, Theme::textSecondary, "Reset to a blank default patch to start fresh.");
    styleButton (settingsButton, Theme::accentCyan, "Choose your AI provider/model, MIDI, and other settings.");
    styleButton (undoButton, Theme::textSecondary, "Undo the last change to the sound (Ctrl+Z).");
    styleButton (redoButton, Theme::textSecondary, "Redo what was undone (Ctrl+Shift+Z or Ctrl+Y).");
    // Both buttons start disabled until the window reports something to undo or redo.
    setUndoRedoAvailable (false, false);

    keysHint.setColour (juce::Label::textColourId, Theme::textSecondary);
    keysHint.setJustificationType (juce::Justification::centredRight);
    // Neither the hint nor its children take mouse clicks, so the label never swallows a click.
    keysHint.setInterceptsMouseClicks (false, false);
}

void BottomBar::setKeysHint (const juce::String& hint)
{
    keysHint.setText (hint, juce::dontSendNotification);
}

void BottomBar::setUndoRedoAvailable (bool canUndo, bool canRedo)
{
    undoButton.setEnabled (canUndo);
    redoButton.setEnabled (canRedo);
}

void BottomBar::addTo (juce::Component& window)
{
    window.addAndMakeVisible (patchNameLabel);
    window.addAndMakeVisible (keysHint);
    window.addAndMakeVisible (colourKey);
    for (auto* button : { &previousPatchButton, &browseButton, &nextPatchButton, &undoButton, &redoButton, &saveButton,
                          &saveMenuButton, &loadButton, &initButton, &settingsButton })
        window.addAndMakeVisible (button);
}

void BottomBar::layOut (juce::Rectangle<int> bar)
{
    // The name takes up to 170 pixels, or less on a narrower bar, so the removal never exceeds
    // what is there.
    patchNameLabel.setBounds (insetNonNegative (bar.removeFromLeft (juce::jmin (170, bar.getWidth())), 6, 4));

    // From the right edge inwards, so the buttons read Undo, Redo, then Save, ▾, Load, Init, Settings.
    const std::pair<juce::TextButton*, int> slots[] = { { &settingsButton, 70 }, { &initButton, 60 },
                                                        { &loadButton, 60 },     { &saveMenuButton, 22 },
                                                        { &saveButton, 60 },     { nullptr, 12 },
                                                        { &redoButton, 56 },     { &undoButton, 56 } };
    for (const auto& [button, width] : slots)
    {
        // Each slot is capped at the width left. On a narrow bar the first slots take what remains
        // and later ones get zero width. The null entry is an empty 12-pixel gap between Save and
        // Redo.
        const auto slot = bar.removeFromRight (juce::jmin (width, bar.getWidth()));
        if (button != nullptr)
            button->setBounds (insetNonNegative (slot, 2, 2));
    }

    // What is left beside the name: the arrows either side of the browser's button, the colour key, then the hint.
    const std::pair<juce::TextButton*, int> browserSlots[] = { { &previousPatchButton, 22 },
                                                               { &browseButton, 64 },
                                                               { &nextPatchButton, 22 } };
    for (const auto& [button, width] : browserSlots)
        button->setBounds (insetNonNegative (bar.removeFromLeft (juce::jmin (width, bar.getWidth())), 2, 2));
    // The colour key gets its preferred width plus 8 pixels, which the 4-pixel inset on each side
    // then takes back.
    colourKey.setBounds (insetNonNegative (
        bar.removeFromLeft (juce::jmin (OwnerColourKey::preferredWidth() + 8, bar.getWidth())), 4, 4));
    keysHint.setBounds (insetNonNegative (bar, 6, 4));
}

juce::PopupMenu BottomBar::createSaveMenu()
{
    juce::PopupMenu menu;
    menu.addItem (saveAsItem, "Save As...");
    menu.addItem (saveAsCopyItem, "Save As Copy...");
    menu.addSeparator();
    menu.addItem (matchSoundItem, juce::String (juce::CharPointer_UTF8 ("Match a Sound\xe2\x80\xa6")));
    return menu;
}
