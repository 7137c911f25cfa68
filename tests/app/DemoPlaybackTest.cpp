/*
 * Drives MainComponent's demo playback through key presses and the keyboard strip. The space bar
 * toggles the processor's sequence player, the play button starts it, and Command+N stops it while
 * leaving the loaded sequence selected. Starting is observed through messages, so the tests pump
 * messages until the player or the selector's text colour reports the new state.
 */
#include "app/AppTestHome.h"
#include "app/MainComponent.h"
#include "support/MessagePump.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace
{
KeyboardControlPanel& stripOf (MainComponent& window)
{
    // Assumes the synth panel's keyboard control panel is a KeyboardControlPanel; the cast result
    // is dereferenced without a check.
    return *dynamic_cast<KeyboardControlPanel*> (window.getSynthPanel().getKeyboardControlPanel());
}

bool pressSpace (MainComponent& window)
{
    return window.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '), nullptr);
}
} // namespace

// On a fresh start nothing is chosen: the space bar and the play button both fall back to the same pattern.
TEST (DemoPlayback, SpaceBarAndPlayButtonStartTheSameDemoOnAFreshStart)
{
    // Each starter runs in its own fresh window and home, so neither start sees a pattern chosen
    // by the other.
    const std::function<void (MainComponent&)> starters[] = {
        [] (MainComponent& window) { EXPECT_TRUE (pressSpace (window)); },
        [] (MainComponent& window) { stripOf (window).getPlayButton().triggerClick(); },
    };
    for (const auto& start : starters)
    {
        AppTestHome home;
        MainComponent window;
        auto& player = window.getProcessor().sequencePlayer;
        ASSERT_EQ (player.getCurrentSequence(), nullptr);

        start (window);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return player.isPlaying(); }, 1000));
        EXPECT_EQ (player.getCurrentSequence(), DemoSequenceLibrary::getAllSequences().front());

        EXPECT_TRUE (pressSpace (window));
        EXPECT_FALSE (player.isPlaying()) << "space stops what plays, whoever started it";
    }
}

TEST (DemoPlayback, InitStopsTheDemoAndTheSelectorLosesItsOwner)
{
    AppTestHome home;
    MainComponent window;
    auto& player = window.getProcessor().sequencePlayer;
    auto& selector = stripOf (window).getSequenceSelector();
    const auto selectorColour = [&] { return selector.findColour (juce::ComboBox::textColourId); };

    // The assistant picks and plays a pattern.
    const auto* pad = DemoSequenceLibrary::getSequencesForClass ("pad").front();
    player.loadSequence (pad);
    player.start();
    // The violet text colour marks the selector as showing the assistant's pattern; waiting for it
    // ensures the strip has taken that state before init runs.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return selectorColour() == Theme::accentViolet; }, 1000));

    EXPECT_TRUE (window.keyPressed (juce::KeyPress ('n', juce::ModifierKeys::commandModifier, 'n'), nullptr));
    EXPECT_FALSE (player.isPlaying());
    EXPECT_EQ (player.getCurrentSequence(), pad) << "the pattern stays chosen, ready to play again";
    EXPECT_EQ (selectorColour(), Theme::textPrimary);

    // The strip must not hand the pattern back to the assistant later.
    pumpMessagesUntil ([] { return false; }, 300);
    EXPECT_EQ (selectorColour(), Theme::textPrimary);
    EXPECT_EQ (selector.getText(), pad->displayName);
}
