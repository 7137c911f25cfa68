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
        const UserEditScope userEdit (&states);
        cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (500.0f));
    }

    const auto command = juce::ModifierKeys::commandModifier;
    EXPECT_TRUE (window.keyPressed (juce::KeyPress ('z', command, 'z'), nullptr));
    EXPECT_NEAR (cutoff->convertFrom0to1 (cutoff->getValue()), 8000.0f, 0.01f);
    EXPECT_TRUE (states.canRedo());

    EXPECT_TRUE (window.keyPressed (juce::KeyPress ('Z', command | juce::ModifierKeys::shiftModifier, 'Z'), nullptr));
    EXPECT_NEAR (cutoff->convertFrom0to1 (cutoff->getValue()), 500.0f, 0.01f);
    EXPECT_EQ (states.getOwner ("filter_cutoff"), ParameterStateManager::Owner::User);

    EXPECT_EQ (window.getProcessor().apvts.getRawParameterValue ("keyboard_octave")->load(), octaveBefore);
}

// Ctrl+Y redoes too, and the bar's Undo and Redo are there to click, greyed while there is nothing to take.
TEST (UndoShortcut, ControlYRedoesAndTheBarShowsWhatCanBeUndone)
{
    AppTestHome home;
    MainComponent window;
    auto& states = window.getParameterStateManager();
    auto& bar = window.getBottomBar();
    auto* cutoff = window.getProcessor().apvts.getParameter ("filter_cutoff");
    const auto cutoffHz = [cutoff] { return cutoff->convertFrom0to1 (cutoff->getValue()); };
    const auto settle = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (300); };

    settle();
    EXPECT_FALSE (bar.undoButton.isEnabled());
    EXPECT_FALSE (bar.redoButton.isEnabled());

    states.beginUserEdit();
    cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (500.0f));
    states.endUserEdit();
    settle();
    EXPECT_TRUE (bar.undoButton.isEnabled());
    EXPECT_FALSE (bar.redoButton.isEnabled());

    bar.undoButton.triggerClick();
    settle();
    EXPECT_NEAR (cutoffHz(), 8000.0f, 0.01f);
    EXPECT_FALSE (bar.undoButton.isEnabled());
    EXPECT_TRUE (bar.redoButton.isEnabled());

    EXPECT_TRUE (window.keyPressed (juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 'y'), nullptr));
    EXPECT_NEAR (cutoffHz(), 500.0f, 0.01f);
    EXPECT_FALSE (bar.redoButton.isEnabled());

    bar.undoButton.triggerClick();
    settle();
    bar.redoButton.triggerClick();
    settle();
    EXPECT_NEAR (cutoffHz(), 500.0f, 0.01f);
}
