/*
 * Checks which MIDI items ParamLockUI adds to a knob's value menu, and how their results are
 * handled, against a MidiManager on fake devices.
 */
#include "EditorFixture.h"

#include "editor/ParamLockUI.h"
#include "midi/FakeMidiDevices.h"
#include "midi/MidiManager.h"
#include "support/MessagePump.h"
#include "support/TemporaryHome.h"

#include <thread>

namespace
{
class MidiMenuItemsTest : public EditorFixture
{
protected:
    // The MIDI part of a knob's menu, after the lock items.
    juce::StringArray midiItems (MidiManager* midiManager)
    {
        juce::StringArray texts;
        // The flag is set after the check, so neither the lock item nor any separator is
        // collected.
        bool afterLock = false;
        const auto menu = ParamLockUI::buildValueMenu (&manager, "filter_cutoff", slider, {}, midiManager);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (afterLock && !item.isSeparator)
                texts.add (item.text + "=" + juce::String (item.itemID));
            afterLock = afterLock || item.itemID == ParamLockUI::knobLock;
        }
        return texts;
    }

    TemporaryHome home;
    FakeMidiDevices devices;
    MidiManager midi{ processor.apvts, devices.makePort(), nullptr };
    juce::Slider slider;
};
} // namespace

TEST_F (MidiMenuItemsTest, TheMenuOffersWhatTheLearnAndMappingStateAllow)
{
    EXPECT_EQ (midiItems (nullptr), juce::StringArray()) << "no MIDI manager, no MIDI items";
    EXPECT_EQ (midiItems (&midi), juce::StringArray ("MIDI Learn=1"));

    // Learning osc_mix replaces the pending learn, so filter_cutoff is offered Learn again.
    midi.startLearn ("filter_cutoff");
    EXPECT_EQ (midiItems (&midi), juce::StringArray ("Cancel MIDI Learn=3"));
    midi.startLearn ("osc_mix");
    EXPECT_EQ (midiItems (&midi), juce::StringArray ("MIDI Learn=1"));

    midi.startLearn ("filter_cutoff");
    // The CC arrives off the message thread; the new mapping and the end of learning show only
    // once messages are pumped.
    std::thread ([this] { midi.handleCC (74, 10); }).join();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return midi.getAllMappings().size() == 1 && !midi.isLearning(); }));
    EXPECT_EQ (midiItems (&midi), juce::StringArray ({ "MIDI Learn=1", "Clear MIDI Mapping=2" }));

    // True only for a MIDI item with a manager; a knob item or a null manager gives false.
    EXPECT_TRUE (ParamLockUI::handleMidiMenuResult (&midi, "filter_cutoff", ParamLockUI::midiClear));
    EXPECT_FALSE (midi.hasMapping ("filter_cutoff"));
    EXPECT_FALSE (ParamLockUI::handleMidiMenuResult (&midi, "filter_cutoff", ParamLockUI::knobCopy));
    EXPECT_FALSE (ParamLockUI::handleMidiMenuResult (nullptr, "filter_cutoff", ParamLockUI::midiLearn));
}
