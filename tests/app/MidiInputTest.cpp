#include "app/AppTestHome.h"
#include "app/MainComponent.h"
#include "editor/ParamLockUI.h"
#include "support/MessagePump.h"
#include "support/PaintedImage.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
LabeledKnob& knobFor (MainComponent& window, const juce::String& id)
{
    for (auto* knob : window.getSynthPanel().getKnobs())
        if (knob->getParameterId() == id)
            return *knob;
    ADD_FAILURE() << "no knob for " << id;
    return *window.getSynthPanel().getKnobs().front();
}

// The same path a device takes: the app's MIDI input callback, called on a thread of its own.
void playController (MainComponent& window, int controller, int value)
{
    std::thread midiThread (
        [&window, controller, value]
        { window.handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (1, controller, value)); });
    midiThread.join();
}

juce::Rectangle<int> mappingDotArea (const juce::Component& knob)
{
    return { knob.getWidth() - 10, 2, 6, 6 };
}
} // namespace

TEST (MidiInput, AControllerLearnedFromTheKnobMenuMovesTheKnobOnScreen)
{
    AppTestHome home;
    MainComponent window;
    auto& midi = window.getMidiManager();
    auto& knob = knobFor (window, "filter_cutoff");
    auto& slider = knob.getSlider();
    ASSERT_GT (knob.getWidth(), 20);
    const auto idle = PaintedImage::paint (knob);

    ASSERT_TRUE (knob.chooseMidiMenuItem (ParamLockUI::midiLearn));
    EXPECT_EQ (midi.getLearningParameterId(), "filter_cutoff");
    const auto waiting = PaintedImage::paint (knob);
    EXPECT_GT (PaintedImage::countHue (waiting, Theme::accentCyan),
               2 * PaintedImage::countHue (idle, Theme::accentCyan))
        << "the waiting knob pulses";

    const auto valueBefore = slider.getValue();
    playController (window, 74, 127);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return knob.getMidiIndicator().isMapped(); }));
    EXPECT_FALSE (knob.getMidiIndicator().isLearning());
    EXPECT_EQ (slider.getValue(), valueBefore) << "the learning message is not applied";
    EXPECT_EQ (midi.getAllMappings(), (std::map<int, juce::String>{ { 74, "filter_cutoff" } }));
    EXPECT_EQ (PaintedImage::countHue (PaintedImage::paint (knob), Theme::accentGreen), 0);

    playController (window, 74, 0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return slider.getValue() == slider.getMinimum(); }));
    ASSERT_TRUE (pumpMessagesUntil (
        [&] {
            return window.getParameterStateManager().getOwner ("filter_cutoff") == ParameterStateManager::Owner::User;
        }));

    const auto moved = PaintedImage::paint (knob);
    EXPECT_GT (PaintedImage::countHue (moved, Theme::accentGreen), 0) << "the knob shows the user's colour";
    EXPECT_GT (PaintedImage::countHue (moved, Theme::accentCyan, mappingDotArea (knob)), 10) << "the mapping dot";
    EXPECT_EQ (PaintedImage::countHue (idle, Theme::accentCyan, mappingDotArea (knob)), 0);

    // The menu now offers to clear it, and clearing takes the dot away.
    const auto items = ParamLockUI::buildValueMenu (nullptr, "filter_cutoff", slider, {}, &midi);
    bool offersClear = false;
    for (juce::PopupMenu::MenuItemIterator it (items); it.next();)
        offersClear = offersClear || it.getItem().text == "Clear MIDI Mapping";
    EXPECT_TRUE (offersClear);
    ASSERT_TRUE (knob.chooseMidiMenuItem (ParamLockUI::midiClear));
    EXPECT_FALSE (knob.getMidiIndicator().isMapped());
    EXPECT_EQ (PaintedImage::countHue (PaintedImage::paint (knob), Theme::accentCyan, mappingDotArea (knob)), 0);
}

TEST (MidiInput, EscapeCancelsALearnAndIsOtherwiseLeftToOthers)
{
    AppTestHome home;
    MainComponent window;
    auto& midi = window.getMidiManager();
    auto& knob = knobFor (window, "filter_resonance");
    const juce::KeyPress escape (juce::KeyPress::escapeKey);

    EXPECT_FALSE (window.keyPressed (escape, nullptr));

    ASSERT_TRUE (knob.chooseMidiMenuItem (ParamLockUI::midiLearn));
    ASSERT_TRUE (knob.getMidiIndicator().isLearning());
    // Over the chat: what to do and how to stop, and, with no input switched on here, that nothing can arrive.
    const auto& notice = window.getView().getMidiLearnNotice();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return notice.isVisible(); }, 2000));
    EXPECT_TRUE (MidiLearnNotice::instructionText().endsWith ("(Esc cancels)"));
    EXPECT_TRUE (notice.isWarningNoInput());
    EXPECT_FALSE (notice.getBounds().intersects (window.getChatPanel().getBounds()));

    EXPECT_TRUE (window.keyPressed (escape, nullptr));
    EXPECT_FALSE (midi.isLearning());
    EXPECT_FALSE (knob.getMidiIndicator().isLearning()) << "the knob stops pulsing";
    EXPECT_FALSE (notice.isVisible());

    playController (window, 20, 100);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (midi.getAllMappings().empty());
}

TEST (MidiInput, LearningAnotherControlStopsThePulseOfTheFirst)
{
    AppTestHome home;
    MainComponent window;
    auto& cutoff = knobFor (window, "filter_cutoff");
    auto& mix = window.getSynthPanel().getMixSlider();

    ASSERT_TRUE (cutoff.chooseMidiMenuItem (ParamLockUI::midiLearn));
    ASSERT_TRUE (mix.chooseMidiMenuItem (ParamLockUI::midiLearn));
    EXPECT_TRUE (mix.getMidiIndicator().isLearning());
    EXPECT_FALSE (cutoff.getMidiIndicator().isLearning());

    playController (window, 1, 30);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return mix.getMidiIndicator().isMapped(); }));
    EXPECT_FALSE (mix.getMidiIndicator().isLearning());
    EXPECT_FALSE (cutoff.getMidiIndicator().isMapped());
}
