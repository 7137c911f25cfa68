/*
 * A notice strip. The constructor fills the label with messageFor's sentence, gives the link a URL
 * only if DiagnosticsEndpoint::isSafeDownloadAddress accepts it, and hands onDismiss to the close
 * button. paint draws the background, a 3 px accent bar on the left and a dark line along the
 * bottom. resized splits the width left of a square close button between the label and the link.
 */
#include "app/UpdateNudgeBanner.h"

#include "diagnostics/DiagnosticsEndpoint.h"
#include "ui/Fonts.h"

#include <cmath>

UpdateNudgeBanner::UpdateNudgeBanner (const juce::String& latestVersion, const juce::String& downloadUrl,
                                      std::function<void()> onDismiss) :
    link ("Get the update", juce::URL()),
    closeButton (juce::String (juce::CharPointer_UTF8 ("\xc3\x97")))
{
    messageLabel.setText (messageFor (latestVersion), juce::dontSendNotification);
    messageLabel.setColour (juce::Label::textColourId, text);
    messageLabel.setFont (Fonts::plain (13.0f));
    messageLabel.setJustificationType (juce::Justification::centredLeft);
    messageLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (messageLabel);

    // The checker never hands over anything but an https:// page; should one slip through, the link stays inert.
    if (DiagnosticsEndpoint::isSafeDownloadAddress (downloadUrl))
        link.setURL (juce::URL (downloadUrl));
    link.setColour (juce::HyperlinkButton::textColourId, accent);
    link.setFont (Fonts::bold (13.0f), false, juce::Justification::centredLeft);
    link.setTooltip ("Open the Tembra download page in your browser.");
    addAndMakeVisible (link);

    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    closeButton.setColour (juce::TextButton::textColourOffId, text);
    closeButton.setColour (juce::TextButton::textColourOnId, text);
    closeButton.setTooltip ("Hide this notice for the rest of this session.");
    // The callback is moved into the button; the banner never hides itself, so removing it is the
    // owner's job.
    closeButton.onClick = std::move (onDismiss);
    addAndMakeVisible (closeButton);
}

juce::String UpdateNudgeBanner::messageFor (const juce::String& latestVersion)
{
    const juce::String sentence ("A newer version of Tembra is available");
    // An empty version drops the parenthesis entirely, so the sentence still ends with a single
    // full stop.
    return latestVersion.isNotEmpty() ? sentence + " (" + latestVersion + ")." : sentence + ".";
}

void UpdateNudgeBanner::paint (juce::Graphics& g)
{
    g.fillAll (background);
    g.setColour (accent);
    g.fillRect (0, 0, 3, getHeight());
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    // The shadow line lies on the last pixel row, inside the strip's own bounds.
    g.drawHorizontalLine (getHeight() - 1, 0.0f, (float) getWidth());
}

void UpdateNudgeBanner::resized()
{
    const auto h = getHeight();
    const auto w = getWidth();
    // The close button is a square as tall as the strip; at 800 x 30 it sits at x 770.
    closeButton.setBounds (w - h, 0, h, h);

    // Continuing at 800 px: room = 770 - 16 = 754, labelWidth = min(754, 415 + 80) = 495, and the
    // link gets x 507 and width 770 - 495 - 16 = 259; at 100 px wide, room 54 caps the label at 54
    // and the link width falls to 0.
    const auto room = juce::jmax (closeButton.getX(), 16) - 16;
    const auto labelWidth = juce::jmin (room, (int) std::lround (room * 0.55) + 80);
    messageLabel.setBounds (12, 0, labelWidth, h);
    link.setBounds (12 + labelWidth, 0, juce::jmax (0, closeButton.getX() - labelWidth - 16), h);
}
