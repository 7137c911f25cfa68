/*
 * Decides which startup notices appear and writes their text from AiSettings. planFor turns the
 * two seen/complete flags into a Plan, and the sharing title and text switch together on whether
 * the bug-report endpoint passes DiagnosticsEndpoint::isAllowed. unreadableSettingsText reports
 * both wrong-typed keys and a settings file that could not be read. recordSharingNoticeSeen sets
 * its flag and saves at once, and onScreenNotice wraps an asynchronous message box so the caller
 * gets a callback when it closes.
 */
#include "app/StartupDialogs.h"

#include "diagnostics/DiagnosticsEndpoint.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace StartupDialogs
{
Plan planFor (const AiSettings& settings)
{
    // Settings that could not be read and stay in place are not a first launch: the user's choices are there, just
    // out of reach this run, and whatever the onboarding asked for could not be saved anyway.
    if (settings.isUnreadableFileKept())
        return {};
    // With fresh settings where both flags are false, the plan shows the notice and then runs
    // onboarding; once both flags are set, the plan is empty.
    return { !settings.seenSharingConsentModal, !settings.firstLaunchOnboardingComplete };
}

bool sharesSessions (const AiSettings& settings)
{
    // Only the endpoint setting decides this, so title and text cannot disagree about whether
    // anything is uploaded.
    return DiagnosticsEndpoint::isAllowed (settings.bugReportEndpoint);
}

juce::String sharingNoticeTitle (const AiSettings& settings)
{
    return sharesSessions (settings) ? "Tembra is in beta" : "Your sessions stay on this computer";
}

juce::String sharingNoticeText (const AiSettings& settings)
{
    if (sharesSessions (settings))
        return "Your session data -- prompts, parameter changes, chat history, and timing -- is automatically shared "
               "with the developers to help fix bugs and improve the AI quickly during beta. No audio recordings and "
               "no personal information are collected.\n\nYou can review this in Settings at any time.";
    // Without a diagnostics service nothing is uploaded; a notice claiming otherwise would mislead.
    return "Tembra keeps a log of each session -- prompts, parameter changes, chat history, and timing -- in its data "
           "folder on this computer, to help with bug reports. No diagnostics service is set up, so nothing is shared "
           "with anyone.\n\nYou can review this in Settings at any time.";
}

const juce::String& unreadableSettingsTitle()
{
    // Built once, on the first call, and returned by reference for every later call.
    static const juce::String title ("Settings could not be read");
    return title;
}

juce::String unreadableSettingsText (const AiSettings& settings)
{
    juce::String text;
    const auto& wrongTyped = settings.getWrongTypedKeys();
    // Wrong-typed keys are reported even when the file itself was read; two keys a and b give
    // "...their defaults: a, b.".
    if (!wrongTyped.isEmpty())
        text << "Some settings in settings.json had values of the wrong type, so Tembra uses their defaults: "
             << wrongTyped.joinIntoString (", ") << ".";

    const auto& unreadable = settings.getUnreadableFile();
    // An empty reason means the file was read, so the result is either empty or only the
    // wrong-typed sentence.
    if (unreadable.reason.isEmpty())
        return text;

    text << "Tembra could not read its settings (" << unreadable.reason << ") and started with default settings.";
    // A default-constructed File means the unreadable file was not moved aside, which selects the
    // second wording and names the settings file's own path.
    if (unreadable.movedTo != juce::File())
        text << "\n\nYour old settings file was kept, unchanged, as:\n"
             << unreadable.movedTo.getFullPathName() << "\n\nYou can copy values such as your API key from it.";
    else
        text << "\n\nThe file could not be moved aside, so it is left as it is and your settings will not be saved "
                "until it is repaired or removed:\n"
             << AiSettings::getConfigFile().getFullPathName();
    return text;
}

void recordSharingNoticeSeen (AiSettings& settings)
{
    settings.seenSharingConsentModal = true;
    // Saved straight away rather than at some later save, so the flag is on disk before anything
    // else runs.
    settings.save();
}

NoticePresenter onScreenNotice()
{
    return [] (const juce::String& title, const juce::String& text, std::function<void()> closed)
    {
        // Returns at once; the box has no associated component, and the OK result passed to the
        // callback is ignored because there is only one button.
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, text, "OK", nullptr,
                                                juce::ModalCallbackFunction::create (
                                                    [closed = std::move (closed)] (int)
                                                    {
                                                        // `closed` may be empty, so it is called only when
                                                        // set.
                                                        if (closed)
                                                            closed();
                                                    }));
    };
}
} // namespace StartupDialogs
