/*
 * Drives a KeyboardControlPanel built on the fixture's real processor, its sequence player and a
 * local MIDI keyboard state. The tests click buttons and choose patterns as a user would, or load
 * patterns straight into the player and set parameters as the assistant would. Most changes reach
 * the strip's labels and colours only after queued refreshes run. So checks either pump messages
 * until a condition holds, or pump for a fixed stretch and then confirm that nothing changed. Cyan
 * marks the default, green the user and violet the assistant.
 */
#include "editor/EditorFixture.h"
#include "support/MessagePump.h"
#include "support/PaintedImage.h"

#include "editor/KeyboardControlPanel.h"
#include "ui/Theme.h"

namespace
{
class KeyboardControlPanelTest : public EditorFixture
{
protected:
    // The strip gets the fixture's state manager and the local keyboard state before it is sized,
    // so the layout checked later starts from 360 by 80.
    KeyboardControlPanelTest()
    {
        strip.setParameterStateManager (&manager);
        strip.setKeyboardState (&keyboardState);
        strip.setSize (360, 80);
    }

    // Stops any pattern a test set playing, before the strip and then the processor that owns the
    // player are destroyed.
    ~KeyboardControlPanelTest() override { player().stop(); }

    SequencePlayer& player() { return processor.sequencePlayer; }
    int octave() { return (int) realValue ("keyboard_octave"); }
    juce::Colour octaveColour() { return strip.getOctaveLabel().findColour (juce::Label::textColourId); }
    juce::Colour selectorColour() { return strip.getSequenceSelector().findColour (juce::ComboBox::textColourId); }
    juce::Colour playBackground()
    {
        return strip.getPlayButton().findColour (juce::DrawableButton::backgroundColourId);
    }

    // Lets the refreshes the strip has scheduled run.
    static void waitForTicks()
    {
        // The condition never holds, so this always pumps for the full 250 and its false result is
        // ignored; whatever the refreshes changed is in place afterwards.
        pumpMessagesUntil ([] { return false; }, 250);
    }

    // Declared before strip, so it outlives the strip that was handed a pointer to it in the
    // constructor.
    juce::MidiKeyboardState keyboardState;
    KeyboardControlPanel strip{ processor.apvts, processor.sequencePlayer };
};
} // namespace

TEST_F (KeyboardControlPanelTest, OctaveButtonsStepWithinTheRangeAsUndoableUserEdits)
{
    // At the default octave 4 the label reads C4 in cyan, the untouched colour.
    EXPECT_EQ (strip.getOctaveLabel().getText(), "C4");
    EXPECT_EQ (octaveColour(), Theme::accentCyan);

    // The octave lock binds only the assistant.
    manager.setLocked ("keyboard_octave", true);
    // The click goes through despite the lock: the octave rises from 4 to 5, the label turns green
    // and one undo step is recorded.
    strip.getOctaveUpButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return octave() == 5; }));
    EXPECT_EQ (strip.getOctaveLabel().getText(), "C5");
    EXPECT_EQ (octaveColour(), Theme::accentGreen);
    EXPECT_TRUE (manager.canUndo());
    manager.undo();
    EXPECT_EQ (octave(), 4);

    // Empties the undo history so the next check can tell whether the click at the top of the
    // range recorded anything.
    while (manager.canUndo())
        manager.undo();
    setByUser ("keyboard_octave", 7.0f);
    strip.getOctaveUpButton().triggerClick();
    waitForTicks();
    EXPECT_FALSE (manager.canUndo()) << "a step past the top end changes nothing and records nothing";
    EXPECT_EQ (octave(), 7);

    // At the bottom of the range, 0, a step down leaves both the value and the label at C0.
    setByUser ("keyboard_octave", 0.0f);
    strip.getOctaveDownButton().triggerClick();
    waitForTicks();
    EXPECT_EQ (octave(), 0);
    EXPECT_EQ (strip.getOctaveLabel().getText(), "C0");
}

TEST_F (KeyboardControlPanelTest, OctaveLabelFollowsTheParameterAndItsOwnerWithinATick)
{
    // setByAssistant pushes an undo snapshot and marks the change as the assistant's, so the label
    // turns violet once the strip's refresh has run.
    setByAssistant ("keyboard_octave", 2.0f);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return strip.getOctaveLabel().getText() == "C2"; }, 300));
    EXPECT_EQ (octaveColour(), Theme::accentViolet);

    strip.getOctaveUpButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return strip.getOctaveLabel().getText() == "C3"; }, 300));
    EXPECT_EQ (octaveColour(), Theme::accentGreen);

    // Resetting to default brings back both the text, C4, and the cyan colour.
    resetToDefault ("keyboard_octave");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return strip.getOctaveLabel().getText() == "C4"; }, 300));
    EXPECT_EQ (octaveColour(), Theme::accentCyan);
}

TEST_F (KeyboardControlPanelTest, SelectorListsEveryPatternUnderItsClassHeading)
{
    auto& selector = strip.getSequenceSelector();
    // Section headings are not counted as items, so the count equals the number of library
    // sequences.
    EXPECT_EQ (selector.getNumItems(), (int) DemoSequenceLibrary::getAllSequences().size());

    juce::StringArray headings;
    // Walks the whole menu in order, keeping only section headers.
    for (juce::PopupMenu::MenuItemIterator it (*selector.getRootMenu()); it.next();)
        if (it.getItem().isSectionHeader)
            headings.add (it.getItem().text);
    EXPECT_EQ (headings.joinIntoString (","), "BASS,PAD,LEAD,PLUCK,ARP,KEYS,FX,PERCUSSION");

    EXPECT_EQ (selector.getItemText (0), "Sub Bass Groove");
    // Item i must be the sequence that sequenceAtPosition (i) returns, so a position picked in the
    // selector maps back to the right pattern.
    for (int i = 0; i < selector.getNumItems(); ++i)
        EXPECT_EQ (selector.getItemText (i), KeyboardControlPanel::sequenceAtPosition (i)->displayName);
}

TEST_F (KeyboardControlPanelTest, ChoosingAPatternLoadsItWithoutPlayingAndTurnsTheSelectorGreen)
{
    EXPECT_EQ (selectorColour(), Theme::textPrimary);
    auto& selector = strip.getSequenceSelector();
    // A synchronous notification makes the strip load the pattern before the next line runs.
    selector.setSelectedItemIndex (5, juce::sendNotificationSync);

    EXPECT_EQ (player().getCurrentSequence(), KeyboardControlPanel::sequenceAtPosition (5));
    EXPECT_FALSE (player().isPlaying());
    EXPECT_EQ (selectorColour(), Theme::accentGreen);
    waitForTicks();
    EXPECT_EQ (selectorColour(), Theme::accentGreen) << "the strip's own choice is not someone else's";
    EXPECT_EQ (selector.getSelectedItemIndex(), 5);
}

TEST_F (KeyboardControlPanelTest, PlayWithNothingChosenPlaysTheFirstPatternAndTheStripCatchesUp)
{
    EXPECT_EQ (playBackground(), Theme::panelDark);
    EXPECT_EQ (strip.getSequenceSelector().getTextWhenNothingSelected(), "Sub Bass Groove")
        << "a blank selector says nothing";
    EXPECT_EQ (player().getCurrentSequence(), nullptr) << "shown, not chosen";
    // With no sequence loaded, play loads the first pattern, the one the empty selector already
    // names, and starts it.
    strip.getPlayButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return player().isPlaying(); }));
    EXPECT_EQ (player().getCurrentSequence(), DemoSequenceLibrary::getSequence ("bass_sub_groove"));

    // The selector's text catches up only after a refresh; then the selector and the play button
    // turn violet, the button's background at 0.15 alpha.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return strip.getSequenceSelector().getText() == "Sub Bass Groove"; }, 300));
    EXPECT_EQ (selectorColour(), Theme::accentViolet);
    EXPECT_EQ (playBackground(), Theme::accentViolet.withAlpha (0.15f));

    // While playing, the play button shows a stop icon drawn in violet, counted inside the
    // button's own bounds.
    const auto image = PaintedImage::paint (strip);
    EXPECT_GT (PaintedImage::countHue (image, Theme::accentViolet, strip.getPlayButton().getBounds()), 20)
        << "the stop icon";

    strip.getPlayButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return !player().isPlaying(); }));
    EXPECT_EQ (playBackground(), Theme::panelDark);
}

TEST_F (KeyboardControlPanelTest, AssistantsPatternTurnsSelectorAndStopIconVioletUnlessItIsTheSameOne)
{
    // Position 0 chosen in the selector is a user choice, so once playing both the selector and
    // the play background are green.
    strip.getSequenceSelector().setSelectedItemIndex (0, juce::sendNotificationSync);
    strip.getPlayButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return player().isPlaying(); }));
    waitForTicks();
    EXPECT_EQ (selectorColour(), Theme::accentGreen);
    EXPECT_EQ (playBackground(), Theme::accentGreen.withAlpha (0.15f));

    // The same pattern again: nothing changes hands.
    player().loadSequence (KeyboardControlPanel::sequenceAtPosition (0));
    waitForTicks();
    EXPECT_EQ (selectorColour(), Theme::accentGreen);

    const auto* pad = DemoSequenceLibrary::getSequencesForClass ("pad").front();
    // A different pattern loaded straight into the player turns the selector and the background
    // violet and shows that pattern's name.
    player().loadSequence (pad);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return selectorColour() == Theme::accentViolet; }, 300));
    EXPECT_EQ (strip.getSequenceSelector().getText(), pad->displayName);
    EXPECT_EQ (playBackground(), Theme::accentViolet.withAlpha (0.15f));
}

TEST_F (KeyboardControlPanelTest, DemoNotesLightTheKeysOnTheirOwnChannelWithoutSoundingAgain)
{
    // Note 60 is sent twice yet listed once, and the keys light on channel 16 only, not on channel
    // 1.
    strip.sequenceNoteOn (60, 0.8f);
    strip.sequenceNoteOn (60, 0.8f);
    strip.sequenceNoteOn (64, 0.5f);
    EXPECT_TRUE (keyboardState.isNoteOn (16, 60));
    EXPECT_FALSE (keyboardState.isNoteOn (1, 60));
    EXPECT_EQ (strip.getDisplayedNotes(), (std::vector<int>{ 60, 64 }));

    // The player already sends these notes to the synthesiser; the keyboard must not send them a second time.
    juce::MidiBuffer nextBlock;
    // Passing true asks the keyboard state to inject the events it collected; none come out, so
    // lighting keys adds no MIDI of its own.
    keyboardState.processNextMidiBuffer (nextBlock, 0, 512, true);
    EXPECT_EQ (nextBlock.getNumEvents(), 0);

    strip.sequenceNoteOff (60);
    EXPECT_FALSE (keyboardState.isNoteOn (16, 60));
    EXPECT_EQ (strip.getDisplayedNotes(), (std::vector<int>{ 64 }));

    // Stopping clears every lit key across all channels, and the displayed list too.
    strip.sequenceStopped();
    EXPECT_FALSE (keyboardState.isNoteOnForChannels (0xffff, 64));
    EXPECT_TRUE (strip.getDisplayedNotes().empty());
}

TEST_F (KeyboardControlPanelTest, StripIsLaidOutLeftToRight)
{
    // At 360 by 80 with a 4 pixel margin: the octave row is 72 high, the play button is 28 square
    // at x 328 = 360 - 4 - 28 and y 26 = (80 - 28) / 2, and the selector fills the gap from 88 to
    // 324.
    EXPECT_EQ (strip.getOctaveDownButton().getBounds(), juce::Rectangle<int> (4, 4, 24, 72));
    EXPECT_EQ (strip.getOctaveLabel().getBounds(), juce::Rectangle<int> (28, 4, 32, 72));
    EXPECT_EQ (strip.getOctaveUpButton().getBounds(), juce::Rectangle<int> (60, 4, 24, 72));
    EXPECT_EQ (strip.getPlayButton().getBounds(), juce::Rectangle<int> (328, 26, 28, 28));
    EXPECT_EQ (strip.getSequenceSelector().getBounds(), juce::Rectangle<int> (88, 6, 236, 68));

    // Narrow, as beside the keyboard of a small window: the buttons on one row, the pattern list under them.
    strip.setSize (180, 88);
    // At 180 by 88 the top row is 40 high; play sits at x 148 = 180 - 4 - 28 and y 10 = 4 + (40 -
    // 28) / 2, and the selector spans 4 to 176 on the row below, from y 46.
    EXPECT_EQ (strip.getOctaveDownButton().getBounds(), juce::Rectangle<int> (4, 4, 24, 40));
    EXPECT_EQ (strip.getOctaveLabel().getBounds(), juce::Rectangle<int> (28, 4, 32, 40));
    EXPECT_EQ (strip.getOctaveUpButton().getBounds(), juce::Rectangle<int> (60, 4, 24, 40));
    EXPECT_EQ (strip.getPlayButton().getBounds(), juce::Rectangle<int> (148, 10, 28, 28));
    EXPECT_EQ (strip.getSequenceSelector().getBounds(), juce::Rectangle<int> (4, 46, 172, 36));
}
