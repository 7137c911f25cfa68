#include "app/AppTestHome.h"
#include "app/MainComponent.h"
#include "support/MessagePump.h"
#include "support/PaintedImage.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace
{
SegmentedButtons& osc1Buttons (MainComponent& window)
{
    return window.getSynthPanel().oscillators.osc1Waveform;
}

juce::RangedAudioParameter& parameter (MainComponent& window, const juce::String& id)
{
    return *window.getProcessor().apvts.getParameter (id);
}
} // namespace

TEST (MainComponentLayout, SynthPanelTakesThreeQuartersAboveTheBottomBar)
{
    AppTestHome home;
    MainComponent window;
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 1250, 700));
    EXPECT_EQ (window.getSynthPanel().getBounds(), juce::Rectangle<int> (0, 0, 937, 670));
    EXPECT_EQ (window.getChatPanel().getBounds(), juce::Rectangle<int> (937, 0, 313, 670));

    window.setSize (900, 600);
    EXPECT_EQ (window.getSynthPanel().getBounds(), juce::Rectangle<int> (0, 0, 675, 570));
    EXPECT_EQ (window.getChatPanel().getBounds(), juce::Rectangle<int> (675, 0, 225, 570));

    window.setSize (1250, 700);
    const auto image = PaintedImage::paint (window);
    PaintedImage::writePng (image, juce::File (TEMBRA_BINARY_DIR).getChildFile ("main-component.png"));
    EXPECT_EQ (image.getPixelAt (600, 690), Theme::panelDark) << "bottom bar, between the patch name and the buttons";
    EXPECT_EQ (image.getPixelAt (940, 300), Theme::panel) << "the chat panel on the assistant's side";
    EXPECT_GT (PaintedImage::countHue (image, Theme::accentCyan, { 0, 0, 937, 670 }), 2000) << "knobs in cyan";
}

TEST (MainComponentLayout, EveryControlIsBoundAndWaveButtonsWriteAsTheUser)
{
    AppTestHome home;
    MainComponent window;
    auto& states = window.getParameterStateManager();

    // The current value's button starts selected: oscillator 1 defaults to saw.
    EXPECT_EQ (osc1Buttons (window).getSelectedIndex(), 2);

    osc1Buttons (window).getButton (3).triggerClick();
    ASSERT_TRUE (pumpMessagesUntil (
        [&] { return window.getProcessor().apvts.getRawParameterValue ("osc1_waveform")->load() == 3.0f; }));
    EXPECT_EQ (states.getOwner ("osc1_waveform"), ParameterStateManager::Owner::User);

    // The assistant's change shows at the next tick of the window's timer.
    auto& wave = parameter (window, "osc1_waveform");
    states.beginAIChanges();
    wave.setValueNotifyingHost (wave.convertTo0to1 (1.0f));
    states.endAIChanges();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return osc1Buttons (window).getSelectedIndex() == 1; }, 400));

    // Knobs are bound: moving one moves the parameter, and the attack knob redraws the envelope at once.
    auto* attack = window.getSynthPanel().ampEnvelope.findKnob ("env_attack");
    ASSERT_NE (attack, nullptr);
    attack->getSlider().setValue (2.0, juce::sendNotificationSync);
    EXPECT_NEAR (window.getProcessor().apvts.getRawParameterValue ("env_attack")->load(), 2.0f, 0.001f);
    EXPECT_FLOAT_EQ (window.getSynthPanel().ampEnvelope.display.attack, 2.0f);

    auto& toggle = *window.getSynthPanel().getEffectToggles()[2];
    toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (window.getProcessor().apvts.getRawParameterValue ("delay_enabled")->load(), 1.0f);
}

TEST (MainComponentLayout, KeyboardFollowsTheOctaveParameter)
{
    AppTestHome home;
    MainComponent window;
    auto& octave = parameter (window, "keyboard_octave");
    octave.setValueNotifyingHost (octave.convertTo0to1 (2.0f));
    auto* keyboard = window.getSynthPanel().getKeyboard();
    ASSERT_NE (keyboard, nullptr);
    EXPECT_TRUE (
        pumpMessagesUntil ([&] { return keyboard->getRangeStart() == 30 && keyboard->getRangeEnd() == 66; }, 600));
}
