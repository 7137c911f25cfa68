#pragma once

#include "ai/AiSettings.h"

#include <functional>

// What the window shows the user once it is on screen: the data-sharing notice on the very first start, then
// the provider onboarding while it is unfinished, and the one-time upload of older logs.
namespace StartupDialogs
{
struct Plan
{
    bool showSharingNotice = false;
    // Runs after the notice has been closed when the notice is shown, at once otherwise.
    bool runOnboarding = false;
};

Plan planFor (const AiSettings& settings);

// Whether session logs can leave this computer at all: only to a diagnostics service the settings name.
bool sharesSessions (const AiSettings& settings);

// The notice about sharing, worded for what this installation really does with the session logs.
juce::String sharingNoticeTitle (const AiSettings& settings);
juce::String sharingNoticeText (const AiSettings& settings);

// The word about a settings file that could not be read and was moved aside, shown before anything else; an
// empty text when the file was read (or there was none). It can only come once: the file it names is gone from
// its place, and the next start reads the new one.
const juce::String& unreadableSettingsTitle();
juce::String unreadableSettingsText (const AiSettings& settings);

// The notice was closed, by its button or any other way: it counts as seen from now on.
void recordSharingNoticeSeen (AiSettings& settings);

// Shows an information box with one "OK" button and calls `closed` however it is closed.
using NoticePresenter =
    std::function<void (const juce::String& title, const juce::String& text, std::function<void()> closed)>;
NoticePresenter onScreenNotice();
} // namespace StartupDialogs
