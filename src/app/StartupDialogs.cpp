#include "app/StartupDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace StartupDialogs
{
Plan planFor (const AiSettings& settings)
{
    return { !settings.seenSharingConsentModal, !settings.firstLaunchOnboardingComplete };
}

const juce::String& sharingNoticeTitle()
{
    static const juce::String title ("Tembra is in beta");
    return title;
}

const juce::String& sharingNoticeText()
{
    static const juce::String text (
        "Your session data -- prompts, parameter changes, chat history, and timing -- is automatically shared with "
        "the developers to help fix bugs and improve the AI quickly during beta. No audio recordings and no "
        "personal information are collected.\n\nYou can review this in Settings at any time.");
    return text;
}

void recordSharingNoticeSeen (AiSettings& settings)
{
    settings.seenSharingConsentModal = true;
    settings.save();
}

NoticePresenter onScreenNotice()
{
    return [] (const juce::String& title, const juce::String& text, std::function<void()> closed)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, text, "OK", nullptr,
                                                juce::ModalCallbackFunction::create (
                                                    [closed = std::move (closed)] (int)
                                                    {
                                                        if (closed)
                                                            closed();
                                                    }));
    };
}
} // namespace StartupDialogs
