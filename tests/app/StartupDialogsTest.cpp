#include "app/StartupDialogs.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

TEST (StartupDialogs, NoticeComesOnceAndIsRememberedOnDisk)
{
    struct Case
    {
        bool seen, onboarded;
        bool notice, onboarding;
    };
    const Case cases[] = { { false, false, true, true },
                           { false, true, true, false },
                           { true, false, false, true },
                           { true, true, false, false } };
    for (const auto& c : cases)
    {
        AiSettings settings;
        settings.seenSharingConsentModal = c.seen;
        settings.firstLaunchOnboardingComplete = c.onboarded;
        const auto plan = StartupDialogs::planFor (settings);
        EXPECT_EQ (plan.showSharingNotice, c.notice) << c.seen << c.onboarded;
        EXPECT_EQ (plan.runOnboarding, c.onboarding) << c.seen << c.onboarded;
    }

    TemporaryHome home;
    AiSettings settings;
    ASSERT_FALSE (settings.seenSharingConsentModal);
    StartupDialogs::recordSharingNoticeSeen (settings);
    EXPECT_TRUE (AiSettings().seenSharingConsentModal) << "the next start reads the notice as seen";

    EXPECT_EQ (StartupDialogs::sharingNoticeTitle(), "Tembra is in beta");
    EXPECT_TRUE (StartupDialogs::sharingNoticeText().endsWith (
        "personal information are collected.\n\nYou can review this in Settings at any time."));
}
