/*
 * Checks how the window ties settings, start-up notices, provider onboarding, the chat panel and
 * the AI service together. recordNotices swaps the window's notice presenter for one that records
 * the title and text. It also keeps the close callback, so a test decides when a notice counts as
 * closed. sessionEvent reads the AI service's session log, which holds one JSON object per line,
 * and finds events by type. Tests that need a first start use a plain TemporaryHome with no
 * settings file. Others use AppTestHome, whose settings skip every dialog.
 */
#include "app/AppTestHome.h"
#include "app/MainComponent.h"
#include "app/ScriptedOnboardingHost.h"
#include "diagnostics/SessionLogger.h"
#include "patches/PatchFiles.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
// Only the latest notice is kept, with count telling how many were shown; closed is the callback
// the window waits on before going on.
struct ShownNotice
{
    juce::String title, text;
    std::function<void()> closed;
    int count = 0;
};

void recordNotices (MainComponent& window, ShownNotice& shown)
{
    window.noticePresenter =
        [&shown] (const juce::String& title, const juce::String& text, std::function<void()> closed)
    {
        ++shown.count;
        shown.title = title;
        shown.text = text;
        shown.closed = std::move (closed);
    };
}

// Returns the first log event of the given type, or an empty var when there is no logger or no
// match, so callers check isObject before reading fields.
juce::var sessionEvent (MainComponent& window, const juce::String& type)
{
    auto* logger = window.getAIService().getSessionLogger();
    if (logger == nullptr)
        return {};
    juce::StringArray lines;
    lines.addLines (logger->getLogFile().loadFileAsString());
    for (const auto& line : lines)
        if (const auto event = juce::JSON::parse (line); event["type"].toString() == type)
            return event;
    return {};
}

TEST (AssistantWiring, FirstStartShowsTheSharingNoticeOnceAndRemembersIt)
{
    // A plain TemporaryHome writes no settings file, unlike AppTestHome, so the window behaves as
    // on its very first start.
    TemporaryHome home; // a first start: no settings file yet
    {
        MainComponent window;
        ShownNotice shown;
        recordNotices (window, shown);
        // The window owns the host after reset; the raw pointer stays valid only while the window
        // lives.
        auto* onboarding = new ScriptedHost();
        window.onboardingHost.reset (onboarding);
        // The notice is queued rather than shown in the constructor, so messages are pumped for up
        // to two seconds.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return shown.count > 0; }, 2000)) << "the notice is queued at start-up";
        // Out of the box no diagnostics service is set up, and the notice says that nothing leaves the computer.
        EXPECT_EQ (shown.title, "Your sessions stay on this computer");
        EXPECT_TRUE (shown.text.contains ("nothing is shared with anyone")) << shown.text;
        EXPECT_FALSE (AiSettings().seenSharingConsentModal) << "not seen until it is closed";

        EXPECT_TRUE (onboarding->shown.isEmpty()) << "the provider picker waits for the notice";

        // Closing the notice both stores that it was seen and starts the provider picker, in that
        // order.
        shown.closed();
        EXPECT_TRUE (AiSettings().seenSharingConsentModal) << "the settings file records it";
        EXPECT_EQ (onboarding->shown, juce::StringArray ({ "picker" })) << "then the provider onboarding starts";
        // Onboarding is closed without finishing, so its completion flag stays unset and the next
        // start shows the picker again.
        onboarding->choose (OnboardingFlow::closed);
    }

    MainComponent again;
    ShownNotice shown;
    recordNotices (again, shown);
    auto* onboarding = new ScriptedHost();
    again.onboardingHost.reset (onboarding);
    // A missing dialog cannot be waited for as a condition, so the loop runs a fixed 300 ms to let
    // any queued start-up work happen.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (shown.count, 0) << "a later start shows no notice";
    EXPECT_EQ (onboarding->shown, juce::StringArray ({ "picker" })) << "but the unfinished onboarding again";
}

// A settings file with one typo: the app starts on defaults, says once where the old file went, and the start-up
// save (install id, sharing notice) never lands on the old file.
TEST (AssistantWiring, UnreadableSettingsAreMovedAsideAndTheUserIsToldOnce)
{
    TemporaryHome home;
    const auto settingsFile = AiSettings::getConfigFile();
    ASSERT_TRUE (settingsFile.getParentDirectory().createDirectory().wasOk());
    // Two members with no comma between them make the JSON invalid, so the settings cannot be
    // parsed.
    const juce::String typo ("{\"cloud_api_key\": \"sk-keep-me\" \"ai_provider\": \"cloud\"}");
    ASSERT_TRUE (settingsFile.replaceWithText (typo));

    juce::File keptFile;
    {
        MainComponent window;
        ShownNotice shown;
        recordNotices (window, shown);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return shown.count > 0; }, 2000));
        EXPECT_EQ (shown.title, "Settings could not be read");
        // movedTo is where the unreadable file was moved; the notice must name that path, and the
        // file must still hold the original text.
        keptFile = window.getInstrument().getSettings().getUnreadableFile().movedTo;
        EXPECT_TRUE (shown.text.contains (keptFile.getFullPathName())) << shown.text;
        EXPECT_EQ (keptFile.loadFileAsString(), typo);

        // The settings notice comes first; the sharing notice of a first start only shows after it
        // is closed.
        shown.closed(); // then the sharing notice of a first start follows
        ASSERT_TRUE (pumpMessagesUntil ([&] { return shown.count > 1; }, 2000));
        EXPECT_EQ (shown.title, "Your sessions stay on this computer");
        shown.closed();
    }
    // Read again after the window is gone: the start-up saves wrote a new settings file and left
    // the moved-aside copy untouched.
    EXPECT_EQ (keptFile.loadFileAsString(), typo);
    EXPECT_TRUE (AiSettings().seenSharingConsentModal) << "the new file was written beside the kept one";

    MainComponent again;
    ShownNotice shown;
    recordNotices (again, shown);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (shown.count, 0) << "a later start shows nothing";
}

TEST (AssistantWiring, SettledInstallationOpensNoDialogAndReadsItsSettings)
{
    AppTestHome home;
    MainComponent window;
    ShownNotice shown;
    recordNotices (window, shown);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (shown.count, 0);

    EXPECT_TRUE (window.hasTooltipWindow()) << "tooltips are on by default";
    EXPECT_TRUE (window.getChatPanel().getInputEditor().isEnabled()) << "the local provider needs no key";

    // The session_meta event records the provider and model the service started with; here the
    // local provider from AppTestHome's settings.
    const auto meta = sessionEvent (window, "session_meta");
    ASSERT_TRUE (meta.isObject());
    EXPECT_EQ (meta["provider"].toString(), "local");
    EXPECT_EQ (meta["model"].toString(), "gemma3:4b");
}

TEST (AssistantWiring, SettingsDecideTooltipsAndWhetherTheChatIsReady)
{
    TemporaryHome home;
    home.tembraFolder().createDirectory();
    // A cloud provider with an empty key and tooltips turned off, with both notices marked done so
    // no dialog opens.
    home.tembraFolder()
        .getChildFile ("settings.json")
        .replaceWithText (
            R"({"ai_provider": "cloud", "cloud_api_key": "", "seen_sharing_consent_modal": true,
            "first_launch_onboarding_complete": true, "show_tooltips": false})");

    MainComponent window;
    EXPECT_FALSE (window.hasTooltipWindow());
    EXPECT_TRUE (window.getChatPanel().getInputEditor().isEnabled())
        << "a cloud provider without a key: the built-in assistant answers";
}

TEST (AssistantWiring, SentMessageReachesTheAssistantWithThePanelsOverrides)
{
    AppTestHome home;
    MainComponent window;
    auto& chat = window.getChatPanel();

    // Selecting synchronously sets the class override before the message is sent; the prompt log
    // shows it as a lower-case category.
    chat.getSoundClassBox().setSelectedId (3, juce::sendNotificationSync); // "Pad"
    chat.getInputEditor().setText ("hello there");
    chat.sendCurrentMessage();

    const auto prompt = sessionEvent (window, "prompt_sent");
    ASSERT_TRUE (prompt.isObject()) << "the AI service logged the prompt";
    EXPECT_EQ (prompt["prompt"].toString(), "hello there");
    EXPECT_EQ (prompt["category_override"].toString(), "pad");
    EXPECT_EQ (prompt["type_override"].toString(), "creation") << "naming a class makes it a creation";

    // Whatever the local port says (usually nothing listens there), the answer ends the wait.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return !chat.isLoading(); }, 15000));

    // With a parameter in focus the message becomes a question about it.
    chat.addParameterFocus ("filter_cutoff");
    chat.getInputEditor().setText ("what does this do?");
    chat.sendCurrentMessage();
    // The focus set reaches the reply applier as soon as the message is sent, before any answer
    // comes back.
    EXPECT_EQ (window.getAIService().getReplyApplier().getFocusSet(), std::set<juce::String> ({ "filter_cutoff" }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return !chat.isLoading(); }, 15000));
}

TEST (AssistantWiring, PatchesReplaceTheAssistantsMemoryToo)
{
    AppTestHome home;
    MainComponent window;
    auto& patches = window.getPatchManager();
    // This chooser calls done at once, so Cmd+O loads the patch within keyPressed.
    patches.dialogs.chooseFile = [] (const PatchManager::ChooserRequest&, std::function<void (const juce::File&)> done)
    { done (PatchFiles::getFactoryPatchesDirectory().getChildFile ("reese_bass.json")); };

    const auto command = juce::ModifierKeys::commandModifier;
    ASSERT_TRUE (window.keyPressed (juce::KeyPress ('o', command, 'o'), nullptr));
    // The chat panel shows nine messages, the welcome plus four exchanges. The assistant's memory
    // holds the eight exchange messages without the welcome.
    EXPECT_EQ (window.getChatPanel().getMessages().size(), 9u) << "the welcome and four exchanges";
    EXPECT_EQ (window.getAIService().getMemory().getChatHistory().size(), 8u);
    EXPECT_TRUE (window.getAIService().getMemory().hasAssistantSound());
    EXPECT_EQ (sessionEvent (window, "patch_loaded")["name"].toString(), "Reese Bass");

    // Lower-case n with command works as N does. It clears the assistant's history and sound along
    // with the patch and leaves one system message.
    ASSERT_TRUE (window.keyPressed (juce::KeyPress ('n', command, 'n'), nullptr));
    EXPECT_TRUE (window.getAIService().getMemory().getChatHistory().empty());
    EXPECT_FALSE (window.getAIService().getMemory().hasAssistantSound());
    ASSERT_EQ (window.getChatPanel().getMessages().size(), 1u);
    EXPECT_EQ (window.getChatPanel().getMessages()[0].role, ChatMessage::Role::System);
}
} // namespace
