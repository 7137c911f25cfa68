#pragma once

#include "editor/OwnerColourKey.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The strip along the window's bottom edge: the patch name on the left with the patch browser and the arrows to
// the previous and next patch beside it, the key to the owner colours and where typing goes in the middle, undo and
// redo, the patch commands and Settings on the right. The controls are children of the window itself, so the window
// decides what each one does.
struct BottomBar
{
    static constexpr int height = 30;

    BottomBar();

    void addTo (juce::Component& window);
    // Lays the controls out inside `bar`, the strip the window reserves for them.
    void layOut (juce::Rectangle<int> bar);

    // Items of the menu behind "▾".
    enum SaveMenuItem
    {
        saveAsItem = 2,
        saveAsCopyItem = 3,
        matchSoundItem = 4
    };
    static juce::PopupMenu createSaveMenu();

    juce::Label patchNameLabel;
    juce::TextButton previousPatchButton{ juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x80")) };
    juce::TextButton browseButton{ "Patches" };
    juce::TextButton nextPatchButton{ juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xb6")) };
    juce::TextButton saveButton{ "Save" };
    juce::TextButton saveMenuButton{ juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xbe")) };
    juce::TextButton loadButton{ "Load" };
    juce::TextButton initButton{ "Init" };
    juce::TextButton settingsButton{ "Settings" };
    juce::TextButton undoButton{ "Undo" };
    juce::TextButton redoButton{ "Redo" };

    // Says where typing goes; empty hides it.
    void setKeysHint (const juce::String& hint);
    juce::Label keysHint;
    OwnerColourKey colourKey;

    // Greys out what there is nothing for.
    void setUndoRedoAvailable (bool canUndo, bool canRedo);
};
