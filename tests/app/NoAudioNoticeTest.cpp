#include "app/AppTestHome.h"
#include "app/MainComponent.h"
#include "support/LayoutProperties.h"

#include <gtest/gtest.h>

// This machine has no sound card: the window says so over the chat, with the way to Settings, and the computer
// keys still light the on-screen keys.
TEST (NoAudioNotice, WithoutASoundCardTheWindowSaysSoAndTheKeysStillLight)
{
    AppTestHome home;
    MainComponent window;
    ASSERT_EQ (window.deviceManager.getCurrentAudioDevice(), nullptr) << "this test needs a machine without audio";

    const auto& notice = window.getNoAudioBanner();
    EXPECT_TRUE (notice.isVisible());
    EXPECT_EQ (NoAudioBanner::messageText(),
               juce::String (juce::CharPointer_UTF8 (
                   "No audio output \xe2\x80\x94 choose a device in Settings \xe2\x86\x92 Audio")));
    EXPECT_EQ (const_cast<NoAudioBanner&> (notice).getSettingsButton().getButtonText(), "Audio Settings");
    for (const auto size : { juce::Rectangle<int> (MainComponent::minimumWidth, MainComponent::minimumHeight),
                             juce::Rectangle<int> (1920, 1080) })
    {
        window.setBounds (size);
        const auto area = window.getLocalArea (&notice, notice.getLocalBounds());
        const auto chat = window.getLocalArea (&window.getChatPanel(), window.getChatPanel().getLocalBounds());
        EXPECT_EQ (area.getBottom(), chat.getY()) << "over the chat";
        EXPECT_EQ (area.getX(), chat.getX());
        EXPECT_EQ (LayoutProperties::overlapsAndCuts (window).joinIntoString ("\n"), "");
    }

    // The key lights at once, with no audio block to carry the note there.
    const int octave = (int) window.getProcessor().apvts.getRawParameterValue ("keyboard_octave")->load();
    const int c = ComputerKeyboard::noteFor (*ComputerKeyboard::semitoneFor ('A'), octave);
    auto& keys = window.getKeyboardState();
    ASSERT_TRUE (window.keyPressed (juce::KeyPress ('a', {}, 'a'), nullptr));
    EXPECT_TRUE (keys.isNoteOn (1, c));
    window.keyStateChanged (false, nullptr); // no key is down on this machine
    EXPECT_FALSE (keys.isNoteOn (1, c));
}
