/*
 * Sends undo and redo through the main window's key handling after one cutoff edit made inside a
 * UserEditScope. Cmd+Z must bring the cutoff back to 8000 and Cmd+Shift+Z must restore 500 with
 * the User owner, while the keyboard octave parameter stays where it was.
 */
#include "app/AppTestHome.h"
#include "app/MainComponent.h"
#include "state/ParameterEditScopes.h"

#include <gtest/gtest.h>

// Cmd/Ctrl+Z undoes the last step, Cmd/Ctrl+Shift+Z redoes it, and neither plays a note or moves the octave.
TEST (UndoShortcut, CommandZUndoesAndCommandShiftZRedoes)
{
    AppTestHome home;
    MainComponent window;
    auto& states = window.getParameterStateManager();
    auto* cutoff = window.getProcessor().apvts.getParameter ("filter_cutoff");
    const float octaveBefore = window.getProcessor().apvts.getRawParameterValue ("keyboard_octave")->load();

    {
        // The scope closes at the end of this block, so the edit is finished before any key is
        // pressed.
        const UserEditScope userEdit (&states);
        cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (500.0f));
    }

    const auto command = juce::ModifierKeys::commandModifier;
    // A true result means the window handled the key.
    EXPECT_TRUE (window.keyPressed (juce::KeyPress ('z', command, 'z'), nullptr));
    EXPECT_NEAR (cutoff->convertFrom0to1 (cutoff->getValue()), 8000.0f, 0.01f);
    EXPECT_TRUE (states.canRedo());

    EXPECT_TRUE (window.keyPressed (juce::KeyPress ('Z', command | juce::ModifierKeys::shiftModifier, 'Z'), nullptr));
    EXPECT_NEAR (cutoff->convertFrom0to1 (cutoff->getValue()), 500.0f, 0.01f);
    EXPECT_EQ (states.getOwner ("filter_cutoff"), ParameterStateManager::Owner::User);

    EXPECT_EQ (window.getProcessor().apvts.getRawParameterValue ("keyboard_octave")->load(), octaveBefore);
}
