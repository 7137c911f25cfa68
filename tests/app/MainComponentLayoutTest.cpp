#include "app/AppTestHome.h"
#include "app/BottomBar.h"
#include "app/MainComponent.h"
#include "support/LayoutProperties.h"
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

// The share of the area's pixels painted exactly in this colour.
double shareOf (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y) == colour ? 1 : 0;
    return area.isEmpty() ? 0.0 : (double) count / (area.getWidth() * area.getHeight());
}
} // namespace

TEST (MainComponentLayout, AtEverySizeTheSynthTakesThreeQuartersAboveTheBottomBarAndEveryControlCanBeClicked)
{
    AppTestHome home;
    MainComponent window;
    const auto opened = window.getBounds();
    EXPECT_GE (opened.getWidth(), MainComponent::minimumWidth);
    EXPECT_GE (opened.getHeight(), MainComponent::minimumHeight);

    for (const auto size : { juce::Rectangle<int> (MainComponent::minimumWidth, MainComponent::minimumHeight), opened,
                             juce::Rectangle<int> (1920, 1080) })
    {
        SCOPED_TRACE (size.toString());
        window.setBounds (size);
        const auto synth = window.getLocalArea (&window.getSynthPanel(), window.getSynthPanel().getLocalBounds());
        const auto chat = window.getLocalArea (&window.getChatPanel(), window.getChatPanel().getLocalBounds());

        // Side by side from the top: the synth on the left three quarters, the assistant on the rest (under the
        // notice while no sound card is open), both ending where the bottom bar starts.
        const int top = window.getNoAudioBanner().isVisible() ? NoAudioBanner::height : 0;
        EXPECT_EQ (synth.getPosition(), juce::Point<int> (0, 0));
        EXPECT_NEAR (synth.getWidth(), size.getWidth() * 3 / 4, 1);
        EXPECT_EQ (chat.getPosition(), juce::Point<int> (synth.getRight(), top));
        EXPECT_EQ (chat.getRight(), size.getWidth());
        EXPECT_EQ (chat.getBottom(), synth.getBottom());
        EXPECT_EQ (size.getHeight() - synth.getBottom(), BottomBar::height);

        EXPECT_EQ (LayoutProperties::overlapsAndCuts (window).joinIntoString ("\n"), "");
        EXPECT_EQ (LayoutProperties::unreachableControls (window).joinIntoString ("\n"), "");

        // What is painted where: the bar dark across the bottom, the assistant's side in the panel colour, knobs
        // in cyan on the synth's side.
        const auto image = PaintedImage::paint (window);
        const juce::Rectangle<int> bar (0, synth.getBottom(), size.getWidth(), BottomBar::height);
        EXPECT_GT (shareOf (image, Theme::panelDark, bar), 0.5) << "the bottom bar";
        EXPECT_GT (shareOf (image, Theme::panel, chat), 0.3) << "the chat panel on the assistant's side";
        EXPECT_GT (PaintedImage::countHue (image, Theme::accentCyan, synth), 2000) << "knobs in cyan";
        if (size == opened)
            PaintedImage::writePng (image, juce::File (TEMBRA_BINARY_DIR).getChildFile ("main-component.png"));
    }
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
