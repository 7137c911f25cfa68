/*
 * Draws a red-tinted notice with a two-line message and an "Audio Settings" button in its
 * bottom-right corner that runs the callback given at construction.
 */
#include "app/NoAudioBanner.h"

#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace
{
constexpr int buttonHeight = 24, margin = 6;
} // namespace

NoAudioBanner::NoAudioBanner (std::function<void()> openAudioSettings)
{
    // This text replaces the one the member was built with, so it is what the button shows.
    settingsButton.setButtonText ("Audio Settings");
    settingsButton.setColour (juce::TextButton::buttonColourId, Theme::panelDark);
    settingsButton.setColour (juce::TextButton::textColourOffId, Theme::accentCyan);
    settingsButton.setTooltip ("Open Settings on the Audio tab to choose an output device.");
    // The callback is moved into the button, so clicking it is the only way it runs.
    settingsButton.onClick = std::move (openAudioSettings);
    addAndMakeVisible (settingsButton);

    // Title and description give assistive tools the same message the banner paints.
    setTitle ("No audio output");
    setDescription (messageText());
}

juce::String NoAudioBanner::messageText()
{
    return juce::String (
        juce::CharPointer_UTF8 ("No audio output \xe2\x80\x94 choose a device in Settings \xe2\x86\x92 Audio"));
}

juce::Rectangle<int> NoAudioBanner::textArea() const
{
    // The bottom is trimmed by the button's 24 pixels plus 2, so text never runs under the button:
    // at the banner's 66-pixel height, 66 - 12 - 26 leaves 28 pixels for the two allowed lines.
    return getLocalBounds().reduced (margin + 4, margin).withTrimmedBottom (buttonHeight + 2);
}

void NoAudioBanner::paint (juce::Graphics& g)
{
    g.fillAll (Theme::panelDark);
    g.fillAll (Theme::error.withAlpha (0.18f));
    g.setColour (Theme::error);
    g.fillRect (0, 0, 3, getHeight());

    g.setColour (Theme::textPrimary);
    g.setFont (Fonts::bold (13.0f));
    g.drawFittedText (messageText(), textArea(), juce::Justification::topLeft, 2, 1.0f);
}

void NoAudioBanner::resized()
{
    auto row = getLocalBounds().reduced (margin).removeFromBottom (buttonHeight);
    // The button is at most 130 wide and never wider than the row; at a width of 400, the row is
    // 388 and the button takes its rightmost 130 pixels.
    settingsButton.setBounds (row.removeFromRight (juce::jmin (130, row.getWidth())));
}
