#include "editor/SettingsDialog.h"
#include "core/TembraVersion.h"
#include "editor/EditorFixture.h"
#include "support/MessagePump.h"
#include "support/ModelServer.h"
#include "support/PaintedImage.h"
#include "support/TemporaryHome.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace
{
class SettingsDialogTest : public EditorFixture
{
protected:
    TemporaryHome home;
    ModelServer server;
    AiSettings settings;

    void SetUp() override
    {
        ASSERT_TRUE (server.isRunning());
        // Every dialog asks this server for its models; nothing here reaches a real Ollama.
        settings.ollamaBaseUrl = server.getBaseUrl();
        settings.save();
    }

    std::unique_ptr<SettingsDialog> open()
    {
        auto dialog = std::make_unique<SettingsDialog> (
            settings, nullptr, nullptr, ApiKeyValidator::Hosts{ server.getBaseUrl(), server.getBaseUrl() });
        // Let the model-list answer arrive, so no test races it.
        pumpMessagesUntil ([&] { return dialog->getAiTab().statusLabel.getText() != "Status: Checking..."; });
        return dialog;
    }

    static void chooseCloud (SettingsAiTab& tab, const juce::String& presetId)
    {
        tab.cloudRadio.setToggleState (true, juce::sendNotificationSync);
        const auto& presets = AiSettings::getCloudPresets();
        for (size_t i = 0; i < presets.size(); ++i)
            if (presets[i].id == presetId)
                tab.presetBox.setSelectedId ((int) i + 1, juce::sendNotificationSync);
    }

    static juce::StringArray modelItems (juce::ComboBox& box)
    {
        juce::StringArray items;
        for (int i = 0; i < box.getNumItems(); ++i)
            items.add (box.getItemText (i));
        return items;
    }
};
} // namespace

TEST_F (SettingsDialogTest, EachProviderShowsItsOwnRowsAndBuiltInPresetsHideTheBaseUrl)
{
    auto dialog = open();
    auto& tab = dialog->getAiTab();
    ASSERT_TRUE (tab.isLocalSelected());
    for (juce::Component* c : { (juce::Component*) &tab.localModelBox, (juce::Component*) &tab.addressEditor,
                                (juce::Component*) &tab.benchmarkButton, (juce::Component*) &tab.statusLabel })
        EXPECT_TRUE (c->isVisible());
    for (juce::Component* c : { (juce::Component*) &tab.presetBox, (juce::Component*) &tab.keyEditor,
                                (juce::Component*) &tab.baseUrlEditor, (juce::Component*) &tab.testButton })
        EXPECT_FALSE (c->isVisible());

    chooseCloud (tab, "groq");
    EXPECT_FALSE (tab.localModelBox.isVisible());
    EXPECT_FALSE (tab.benchmarkButton.isVisible());
    EXPECT_TRUE (tab.baseUrlEditor.isVisible());
    EXPECT_TRUE (tab.keyEditor.isVisible());
    const int keyRowWithUrl = tab.keyEditor.getY();

    for (auto* preset : { "anthropic", "gemini" })
    {
        SCOPED_TRACE (preset);
        chooseCloud (tab, preset);
        EXPECT_FALSE (tab.baseUrlEditor.isVisible());
        EXPECT_FALSE (tab.baseUrlLabel.isVisible());
        EXPECT_EQ (tab.keyEditor.getY(), keyRowWithUrl - 34) << "the key row moves up into the URL's place";
    }
    chooseCloud (tab, "custom");
    EXPECT_TRUE (tab.baseUrlEditor.isVisible());

    // An OpenAI-compatible address on Ollama's port: Settings says long prompts would be cut there.
    tab.baseUrlEditor.setText ("http://localhost:11434/v1");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return tab.testResultLabel.getText().contains ("Ollama"); }, 5000));
    tab.baseUrlEditor.setText ("https://llm.example.com/v1");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return tab.testResultLabel.getText().isEmpty(); }, 5000));

    EXPECT_EQ (tab.keyEditor.getPasswordCharacter(), (juce::juce_wchar) 0x2022) << "the key shows as bullets";
    const auto image = PaintedImage::paint (*dialog);
    EXPECT_GT (PaintedImage::countHue (image, Theme::accentCyan), 50) << "the dialog draws its cyan controls";
}

TEST_F (SettingsDialogTest, OkKeepsWhatTheEditorsHoldIncludingATypedCloudModel)
{
    auto dialog = open();
    auto& tab = dialog->getAiTab();
    chooseCloud (tab, "openai");
    EXPECT_EQ (tab.cloudModelEditor.getText(), "gpt-4o-mini") << "choosing a preset fills the editors";
    EXPECT_EQ (tab.baseUrlEditor.getText(), "https://api.openai.com/v1");

    chooseCloud (tab, "groq");
    tab.cloudModelEditor.setText ("llama-3.1-8b-instant");
    tab.keyEditor.setText ("  gsk_pasted\n");
    dialog->ok();

    const AiSettings stored;
    EXPECT_EQ (stored.aiProvider, "cloud");
    EXPECT_EQ (stored.cloudPreset, "groq");
    EXPECT_EQ (stored.cloudModel, "llama-3.1-8b-instant") << "the typed model survives OK";
    EXPECT_EQ (stored.cloudBaseUrl, "https://api.groq.com/openai/v1");
    EXPECT_EQ (stored.cloudApiKey, "gsk_pasted");
    EXPECT_EQ (settings.cloudModel, "llama-3.1-8b-instant") << "the live settings too";
}

TEST_F (SettingsDialogTest, CancelChangesNoProviderSettingButImmediateOnesStay)
{
    const auto before = AiSettings::getConfigFile().loadFileAsString();
    {
        auto dialog = open();
        auto& tab = dialog->getAiTab();
        chooseCloud (tab, "anthropic");
        tab.keyEditor.setText ("sk-ant-new");
        tab.localModelBox.setText ("phi4:14b");
        dialog->cancel();
    }
    AiSettings afterCancel;
    EXPECT_EQ (afterCancel.aiProvider, "local");
    EXPECT_EQ (afterCancel.cloudPreset, "groq");
    EXPECT_EQ (afterCancel.cloudApiKey, "");
    EXPECT_EQ (afterCancel.localModel, "gemma3:4b");
    EXPECT_EQ (AiSettings::getConfigFile().loadFileAsString(), before);

    {
        auto dialog = open();
        auto& tab = dialog->getAiTab();
        tab.autoPlayBox.setSelectedId (3, juce::sendNotificationSync);
        tab.tooltipsSwitch.setToggleState (false, juce::sendNotificationSync);
        tab.visualizerBox.setSelectedId (4, juce::sendNotificationSync);
        tab.visualizerSwitch.setToggleState (false, juce::sendNotificationSync);
        EXPECT_TRUE (tab.measureSwitch.getToggleState()) << "measuring changes is on by default";
        tab.measureSwitch.setToggleState (false, juce::sendNotificationSync);
        EXPECT_FALSE (tab.visualizerBox.isEnabled());
        // Saved before the dialog closes, and kept by Cancel.
        const AiSettings stored;
        EXPECT_EQ (stored.autoPlayMode, 2);
        EXPECT_FALSE (stored.showTooltips);
        EXPECT_EQ (stored.visualizerType, "spectrogram");
        EXPECT_FALSE (stored.showVisualizer);
        EXPECT_FALSE (stored.measureChanges);
        dialog->cancel();
    }
    const AiSettings stored;
    EXPECT_EQ (stored.autoPlayMode, 2);
    EXPECT_FALSE (stored.showTooltips);
}

TEST_F (SettingsDialogTest, TheModelBoxListsInstalledModelsThenSuggestionsStillToPull)
{
    server.setJsonReply ("GET", "/api/tags", R"({"models":[{"name":"llama3.2:3b"},{"name":"tiny:latest"}]})");
    auto dialog = open();
    auto& tab = dialog->getAiTab();

    EXPECT_EQ (modelItems (tab.localModelBox),
               juce::StringArray ({ "llama3.2:3b", "tiny:latest", "gemma3:4b", "qwen3:8b", "phi4:14b" }));
    EXPECT_EQ (tab.localModelBox.getText(), "gemma3:4b") << "the configured model stays chosen";
    EXPECT_EQ (tab.statusLabel.getText(),
               "Status: Running, but \"gemma3:4b\" is not installed. Installed: llama3.2:3b, tiny:latest");

    // Picking an installed model says so at once; so does typing its name without the tag, as Ollama takes it.
    tab.localModelBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (tab.statusLabel.getText(), "Status: Running (Ollama detected)");
    tab.localModelBox.setText ("tiny", juce::sendNotificationSync);
    EXPECT_EQ (tab.statusLabel.getText(), "Status: Running (Ollama detected)");
    tab.localModelBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    dialog->ok();
    EXPECT_EQ (AiSettings().localModel, "tiny:latest");
}

TEST_F (SettingsDialogTest, AnotherOllamaAddressIsAskedAndPlainHttpAcrossTheNetworkIsFlagged)
{
    auto dialog = open();
    auto& tab = dialog->getAiTab();
    EXPECT_FALSE (tab.addressNote.isVisible());

    tab.addressEditor.setText ("http://127.0.0.1:" + juce::String (ModelServer::findUnusedPort()));
    tab.addressEditor.onReturnKey();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return tab.statusLabel.getText() != "Status: Checking..."; }));
    EXPECT_EQ (tab.statusLabel.getText(), "Status: Not detected. Install Ollama to use local AI.");

    tab.addressEditor.setText ("http://192.0.2.10:11434/");
    tab.addressEditor.onReturnKey();
    EXPECT_TRUE (tab.addressNote.isVisible());
    EXPECT_TRUE (tab.addressNote.getText().contains ("unencrypted"));
    // Nothing answers there; let the check give up before the dialog goes.
    pumpMessagesUntil ([&] { return tab.statusLabel.getText() != "Status: Checking..."; }, 6000);
    dialog->ok();
    EXPECT_EQ (AiSettings().ollamaBaseUrl, "http://192.0.2.10:11434");
}

TEST_F (SettingsDialogTest, KeyTestReportsValidRejectedAndMissingKeys)
{
    auto dialog = open();
    auto& tab = dialog->getAiTab();
    chooseCloud (tab, "custom");
    tab.baseUrlEditor.setText (server.getBaseUrl() + "/v1/");

    tab.testButton.triggerClick();
    pumpMessagesUntil ([] { return false; }, 20);
    EXPECT_EQ (tab.testResultLabel.getText(), "Enter a key first.");

    struct Case
    {
        int status;
        const char* shown;
    };
    for (auto c : { Case{ 200, "Key valid \xe2\x9c\x93" }, Case{ 401, "Key rejected (HTTP 401)" } })
    {
        server.reset();
        server.setReply ("GET", "/v1/models", { c.status, "{}" });
        tab.keyEditor.setText (" sk-typed ");
        tab.testKey();
        EXPECT_EQ (tab.testResultLabel.getText(), "Testing...");
        EXPECT_FALSE (tab.testButton.isEnabled());
        ASSERT_TRUE (pumpMessagesUntil ([&] { return tab.testButton.isEnabled(); }));
        EXPECT_EQ (tab.testResultLabel.getText(), juce::String::fromUTF8 (c.shown));
        const auto requests = server.getRequests();
        ASSERT_EQ (requests.size(), 1u);
        EXPECT_EQ (requests[0].header ("Authorization"), "Bearer sk-typed");
    }
}

TEST_F (SettingsDialogTest, RerunBenchmarkMeasuresTheModelInTheBoxAndRecommends)
{
    server.setJsonReply ("GET", "/api/tags", R"({"models":[{"name":"llama3.2:3b"}]})");
    server.setJsonReply ("POST", "/api/chat", R"({"message":{"role":"assistant","content":"{}"}})");
    auto dialog = open();
    auto& tab = dialog->getAiTab();
    tab.localModelBox.setText ("llama3.2:3b");

    tab.rerunBenchmark();
    EXPECT_EQ (tab.benchmarkText.getText(), "Benchmark: Running... (this may take up to 2 minutes)");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return tab.benchmarkButton.isEnabled(); }, 20000));
    EXPECT_TRUE (tab.benchmarkText.getText().startsWith ("Benchmark: on this computer ("));
    EXPECT_TRUE (tab.benchmarkText.getText().endsWith ("Fast enough: the local model works well here."));
    EXPECT_TRUE (tab.isLocalSelected());
    EXPECT_FALSE (tab.switchProviderButton.isVisible()) << "no switch is offered when local works well";

    const auto chats = server.getRequests();
    ASSERT_FALSE (chats.empty());
    EXPECT_EQ (chats.back().json()["model"].toString(), "llama3.2:3b");
    const AiSettings stored;
    EXPECT_TRUE (stored.benchmarkRun);
    EXPECT_GT (stored.benchmarkTime, 0.0);

    server.setReply ("POST", "/api/chat", { 500, R"({"error":"boom"})" });
    tab.rerunBenchmark();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return tab.benchmarkButton.isEnabled(); }, 20000));
    EXPECT_TRUE (tab.benchmarkText.getText().startsWith (
        "Benchmark: Verification failed. Make sure Ollama is installed and running."));
    EXPECT_TRUE (tab.isLocalSelected()) << "a failed run recommends the cloud but never switches to it";
    EXPECT_TRUE (tab.switchProviderButton.isVisible());
    EXPECT_EQ (AiSettings().benchmarkTime, -1.0);
}

TEST_F (SettingsDialogTest, ASlowOrMissingLocalModelKeepsLocalSelectedThroughTheBenchmarkAndOk)
{
    server.setJsonReply ("GET", "/api/tags", R"({"models":[{"name":"tiny:latest"}]})");
    // A CPU model: the first words after a few seconds, the whole reply well past the pleasant limit.
    ModelServer::Reply slow;
    slow.body = R"({"message":{"role":"assistant","content":"{\"explanation\": \"Warm.\", \"parameters\": {}}"}})";
    // Five events (four word pieces and the closing one), each followed by a pause: just past the limit in all.
    slow.streamDelayMs = (int) (AiBenchmark::pleasantReplySeconds * 1000.0 / 4.5);
    ModelServer::Reply missing{ 404, R"({"error":"model \"tiny\" not found, try pulling it first"})" };

    struct Case
    {
        const char* name;
        ModelServer::Reply reply;
        const char* verdictStart;
    };
    for (const auto& c : { Case{ "slow", slow, "Benchmark: on this computer (" },
                           Case{ "model not found", missing, "Benchmark: Verification failed." } })
    {
        SCOPED_TRACE (c.name);
        server.setReply ("POST", "/api/chat", c.reply);
        auto dialog = open();
        auto& tab = dialog->getAiTab();
        tab.localModelBox.setText ("tiny");
        ASSERT_TRUE (tab.isLocalSelected());

        tab.rerunBenchmark();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return tab.benchmarkButton.isEnabled(); }, 60000));

        EXPECT_TRUE (tab.isLocalSelected());
        EXPECT_TRUE (tab.benchmarkText.isVisible()) << "the verdict stays in view";
        EXPECT_TRUE (tab.benchmarkText.getText().startsWith (c.verdictStart)) << tab.benchmarkText.getText();
        EXPECT_TRUE (tab.switchProviderButton.isVisible()) << "the cloud is offered, not imposed";
        dialog->ok();

        const AiSettings stored;
        EXPECT_EQ (stored.aiProvider, "local");
        EXPECT_EQ (stored.localModel, "tiny");
        EXPECT_TRUE (AiSettings::isConfiguredForUse (stored));
    }

    // Taking the offer is one click, and only then does the choice change.
    server.setReply ("POST", "/api/chat", missing);
    auto dialog = open();
    auto& tab = dialog->getAiTab();
    tab.rerunBenchmark();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return tab.benchmarkButton.isEnabled(); }, 60000));
    tab.switchProviderButton.triggerClick();
    pumpMessagesUntil ([&] { return !tab.isLocalSelected(); }, 2000);
    EXPECT_FALSE (tab.isLocalSelected());
}

TEST_F (SettingsDialogTest, ClosingRunsTheCallbackOnceWhateverClosedIt)
{
    int closed = 0;
    {
        auto dialog = open();
        dialog->onClosed = [&] { ++closed; };
        dialog->cancel();
        dialog->cancel();
    }
    EXPECT_EQ (closed, 1);
}

TEST_F (SettingsDialogTest, TheTitleRowNamesTheVersionClearOfTheTabs)
{
    auto dialog = open();
    const auto& label = dialog->versionLabel;
    EXPECT_EQ (label.getText(), "Tembra " + TembraVersion::text());
    EXPECT_TRUE (label.isVisible());
    EXPECT_TRUE (dialog->getLocalBounds().contains (label.getBounds()));
    const auto textWidth = label.getFont().getStringWidthFloat (label.getText());
    EXPECT_GE ((float) label.getWidth(), textWidth) << "the version would be cut short";
    for (auto* button : { &dialog->aiTabButton, &dialog->midiTabButton, &dialog->audioTabButton })
        EXPECT_FALSE (label.getBounds().intersects (button->getBounds())) << button->getButtonText();
}

// The switch and its note say what really happens to session logs, and no switch label is cut off.
TEST_F (SettingsDialogTest, SharingSwitchTellsTheTruthAndEverySwitchLabelFits)
{
    struct Case
    {
        const char* endpoint;
        const char* label;
        bool on;
        const char* noteStart;
    };
    const Case cases[] = {
        { "", "Share session logs (nothing is sent)", false, "Nothing is shared: no diagnostics service is set up" },
        { "https://diagnostics.example.com/upload", "Help improve Tembra by sharing session logs (recommended)", true,
          "During the free beta, Tembra shares your prompts" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.endpoint);
        settings.bugReportEndpoint = c.endpoint;
        auto dialog = open();
        auto& tab = dialog->getAiTab();
        EXPECT_EQ (tab.sharingSwitch.getButtonText(), c.label);
        EXPECT_EQ (tab.sharingSwitch.getToggleState(), c.on);
        EXPECT_FALSE (tab.sharingSwitch.isEnabled());
        EXPECT_TRUE (tab.sharingNote.getText().startsWith (c.noteStart)) << tab.sharingNote.getText();

        for (auto* child : tab.getChildren())
            if (auto* toggle = dynamic_cast<juce::ToggleButton*> (child); toggle != nullptr && toggle->isVisible())
            {
                const auto room = (float) (toggle->getWidth() - 4 - TembraLookAndFeel::toggleTrackWidth);
                const auto needed = Fonts::bold (13.0f).getStringWidthFloat (toggle->getButtonText()) *
                                    TembraLookAndFeel::toggleLabelMinimumScale;
                EXPECT_LE (needed, room) << toggle->getButtonText().toStdString() << " is cut off";
            }
    }
}
