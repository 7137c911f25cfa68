// The window's diagnostics against a local server: the update notice across the top, and the session log that
// goes out, finished, when the window closes.

#include "app/MainComponent.h"
#include "support/MessagePump.h"
#include "support/ModelServer.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
// Writes settings.json in the temporary home, pointing the bug report endpoint at the local
// server's root and marking the consent and onboarding flags as done; share sets whether sessions
// are uploaded.
void writeSettings (const TemporaryHome& home, const ModelServer& server, bool share)
{
    auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());
    object->setProperty ("ai_provider", "local");
    object->setProperty ("seen_sharing_consent_modal", true);
    object->setProperty ("first_launch_onboarding_complete", true);
    object->setProperty ("legacy_backfill_done", true);
    object->setProperty ("share_sessions_for_bug_reports", share);
    object->setProperty ("bug_report_endpoint", server.getBaseUrl() + "/");
    object->setProperty ("bug_report_auth_token", "wiring-token");
    home.tembraFolder().createDirectory();
    home.tembraFolder().getChildFile ("settings.json").replaceWithText (juce::JSON::toString (object.get()));
}

// Keeps only the POSTs to the root path, which is where writeSettings points the bug report
// endpoint.
std::vector<ModelServer::Request> uploads (const ModelServer& server)
{
    std::vector<ModelServer::Request> found;
    for (auto& request : server.getRequests())
        if (request.method == "POST" && request.path == "/")
            found.push_back (request);
    return found;
}
} // namespace

TEST (DiagnosticsWiring, ANewerVersionShowsTheNoticeAcrossTheTopUntilItIsClosed)
{
    TemporaryHome home;
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    // A newer latest version makes the banner appear, and the POST reply answers the session
    // upload made when the window closes.
    server.setJsonReply ("GET", "/version", R"({"latest": "v1.0.3", "download_url": "https://tembra.example.com/dl"})");
    server.setJsonReply ("POST", "/", "{}");
    writeSettings (home, server, true);

    MainComponent window;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window.getUpdateBanner() != nullptr; }));
    auto& banner = *window.getUpdateBanner();
    EXPECT_TRUE (banner.isVisible());
    // The banner spans the full 1250 px window width at 30 px high, pushing the synth panel down
    // to y 30 with 640 of the 670 px left.
    EXPECT_EQ (banner.getBounds(), juce::Rectangle<int> (0, 0, 1250, 30));
    EXPECT_EQ (banner.getMessageLabel().getText(), "A newer version of Tembra is available (v1.0.3).");
    const auto inWindow = [&window] (juce::Component& c) { return window.getLocalArea (&c, c.getLocalBounds()); };
    EXPECT_EQ (inWindow (window.getSynthPanel()), juce::Rectangle<int> (0, 30, 937, 640));
    // The chat column starts under the banner; a notice of its own (no audio device here) may sit above the chat.
    const auto chatUnderBanner = inWindow (window.getChatPanel());
    // The chat panel may start lower than 30 because of its own notice, so its top and bottom are
    // normalised to compare only its x and width.
    EXPECT_EQ (chatUnderBanner.withY (30).withBottom (670), juce::Rectangle<int> (937, 30, 313, 640));
    EXPECT_GE (chatUnderBanner.getY(), 30);

    banner.getCloseButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return !banner.isVisible(); }, 2000));
    EXPECT_EQ (inWindow (window.getSynthPanel()), juce::Rectangle<int> (0, 0, 937, 670)) << "the space is given back";
    // Closing the banner moves the chat up by exactly the banner's 30 px.
    EXPECT_EQ (inWindow (window.getChatPanel()).getY(), chatUnderBanner.getY() - 30) << "the space is given back";
    EXPECT_EQ (inWindow (window.getChatPanel()).getBottom(), 670);
}

TEST (DiagnosticsWiring, NoNoticeForTheRunningVersionOrWithoutAnEndpoint)
{
    TemporaryHome home;
    ModelServer server;
    server.setJsonReply ("GET", "/version",
                         R"({"latest": "1.0.2-beta", "download_url": "https://tembra.example.com/dl"})");
    writeSettings (home, server, false);
    {
        MainComponent window;
        // Waits until the version query has reached the server, then gives its reply 200 ms to be
        // handled before checking that no banner appeared.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return !server.getRequests().empty(); }));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        EXPECT_EQ (window.getUpdateBanner(), nullptr);
        EXPECT_EQ (window.getSynthPanel().getY(), 0);
    }

    server.reset();
    // Settings with no endpoint at all, so the window has nowhere to send a version query or an
    // upload.
    home.tembraFolder().getChildFile ("settings.json").replaceWithText (R"({"seen_sharing_consent_modal": true})");
    {
        MainComponent window;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        EXPECT_EQ (window.getUpdateBanner(), nullptr);
    }
    EXPECT_TRUE (server.getRequests().empty()) << "no endpoint: no version query and no upload";
}

TEST (DiagnosticsWiring, ClosingTheWindowSendsTheFinishedSessionOnlyWhenSharing)
{
    for (const bool share : { true, false })
    {
        TemporaryHome home;
        ModelServer server;
        server.setJsonReply ("POST", "/", "{}", 300);
        // A 404 for the version query keeps the banner away, so only the session upload is under
        // test.
        server.setReply ("GET", "/version", { 404, "{}" });
        writeSettings (home, server, share);

        juce::String label;
        {
            MainComponent window;
            ASSERT_NE (window.getBugReportUploader(), nullptr);
            // The session's label is its log file's name, and the upload must carry that name in
            // the session header.
            label = window.getAIService().getSessionLogger()->getLogFile().getFileNameWithoutExtension();
        }

        // Nothing is pumped after the window is gone: the upload was made while it closed.
        const auto sent = uploads (server);
        if (!share)
        {
            EXPECT_TRUE (sent.empty()) << "nothing leaves while the user does not share sessions";
            continue;
        }
        ASSERT_EQ (sent.size(), 1u);
        EXPECT_EQ (sent[0].header ("X-Tembra-Session"), label);
        EXPECT_EQ (sent[0].header ("X-Tembra-Auth"), "wiring-token");
        // The body is gzip-compressed; finding the session_end event in it shows the log was
        // finished before it was sent.
        juce::MemoryInputStream source (sent[0].rawBody, false);
        juce::GZIPDecompressorInputStream gzip (&source, false, juce::GZIPDecompressorInputStream::gzipFormat);
        EXPECT_TRUE (gzip.readEntireStreamAsString().contains ("\"type\": \"session_end\""));
    }
}
