/*
 * Checks the decisions made at startup and the wording of the sharing notice. The first test
 * passes each combination of the two stored flags through planFor. It then records the notice as
 * seen and reads the flag back through a new settings object. The second test checks that the
 * notice's title, its text and sharesSessions all follow the same decision about the diagnostics
 * endpoint.
 */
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
    // Each row is seen, onboarded, expected notice, expected onboarding. The two decisions are
    // independent: the notice depends only on the first flag and onboarding only on the second, so
    // {true, false} gives no notice but does run onboarding.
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
        // The two flags written after each check name the row that failed.
        EXPECT_EQ (plan.showSharingNotice, c.notice) << c.seen << c.onboarded;
        EXPECT_EQ (plan.runOnboarding, c.onboarding) << c.seen << c.onboarded;
    }

    // The TemporaryHome is made before any settings object here, so the write by
    // recordSharingNoticeSeen and the read by the new AiSettings below both happen while it
    // exists.
    TemporaryHome home;
    AiSettings settings;
    ASSERT_FALSE (settings.seenSharingConsentModal);
    // The check below reads from a new AiSettings rather than this one, so it passes only if the
    // flag was stored and loaded again.
    StartupDialogs::recordSharingNoticeSeen (settings);
    EXPECT_TRUE (AiSettings().seenSharingConsentModal) << "the next start reads the notice as seen";
}

// The notice must never claim an upload that cannot happen: only an address the uploader would use counts.
TEST (StartupDialogs, SharingNoticeSaysSharedOnlyWhenADiagnosticsServiceIsSetUp)
{
    struct Case
    {
        const char* endpoint;
        bool shared;
    };
    // Among these rows, a plain http address counts only when it is the loopback address, and an
    // empty endpoint means nothing is uploaded.
    const Case cases[] = {
        { "", false },
        { "http://diagnostics.example.com/upload", false }, // refused: it would travel unencrypted
        { "https://diagnostics.example.com/upload", true },
        { "http://127.0.0.1:8123/upload", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.endpoint);
        AiSettings settings;
        settings.bugReportEndpoint = c.endpoint;
        const auto title = StartupDialogs::sharingNoticeTitle (settings);
        const auto text = StartupDialogs::sharingNoticeText (settings);
        // The title, the text and sharesSessions are all checked against the same expected flag,
        // so the notice cannot claim one thing while uploads do another.
        EXPECT_EQ (StartupDialogs::sharesSessions (settings), c.shared);
        if (c.shared)
        {
            EXPECT_EQ (title, "Tembra is in beta");
            EXPECT_EQ (text, "Your session data -- prompts, parameter changes, chat history, and timing -- is "
                             "automatically shared with the developers to help fix bugs and improve the AI quickly "
                             "during beta. No audio recordings and no personal information are collected.\n\nYou "
                             "can review this in Settings at any time.");
        }
        else
        {
            EXPECT_EQ (title, "Your sessions stay on this computer");
            // The local wording is checked only for its key phrase and for lacking the shared
            // wording, so the rest of that text can change without breaking this test.
            EXPECT_TRUE (text.contains ("nothing is shared with anyone")) << text;
            EXPECT_FALSE (text.contains ("automatically shared"));
        }
    }
}
