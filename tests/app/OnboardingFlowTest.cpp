#include "app/OnboardingFlow.h"
#include "app/ScriptedOnboardingHost.h"
#include "support/MessagePump.h"
#include "support/ModelServer.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
struct Onboarding : ::testing::Test
{
    TemporaryHome home;
    AiSettings settings;
    ScriptedHost host;
    OnboardingFlow flow{ settings, host };

    void SetUp() override { flow.start(); }

    AiSettings saved() const { return AiSettings(); }

    void reachBenchmarkResult (AiBenchmarkResult::Kind kind, double seconds)
    {
        host.choose (OnboardingFlow::local);
        host.press (2); // "Verify Ollama is running"
        host.answerModels (juce::StringArray (settings.localModel));
        ASSERT_TRUE (host.verifying);
        host.finishBenchmark ({ kind, seconds, {} });
        ASSERT_FALSE (host.verifying);
    }
};
} // namespace

TEST_F (Onboarding, PickerLeadsToEachBranchAndClosingEndsTheFlow)
{
    const std::pair<int, const char*> branches[] = {
        { OnboardingFlow::local, "Local AI (Ollama)" },
        { OnboardingFlow::groq, "Groq -- free online AI" },
        { OnboardingFlow::paid, "Paid provider" },
        { OnboardingFlow::skip, "Skip for now?" },
    };
    for (auto [choice, title] : branches)
    {
        SCOPED_TRACE (title);
        ASSERT_EQ (flow.getStep(), OnboardingFlow::Step::picker);
        const int changesBefore = host.changes;
        host.choose (choice);
        EXPECT_EQ (host.shown[host.shown.size() - 1], title);
        EXPECT_GT (host.changes, changesBefore) << "choosing refreshes the ready state";
        host.press (juce::String (title) == "Skip for now?" ? 2 : 3 - (choice == OnboardingFlow::paid)); // back
        EXPECT_EQ (host.shown[host.shown.size() - 1], "picker");
    }
    host.choose (OnboardingFlow::closed);
    EXPECT_EQ (flow.getStep(), OnboardingFlow::Step::ended);
    EXPECT_FALSE (saved().firstLaunchOnboardingComplete);
}

TEST_F (Onboarding, OllamaInformationOpensTheWebsiteAndStaysOnScreen)
{
    host.choose (OnboardingFlow::local);
    host.press (1);
    EXPECT_EQ (host.browsed, juce::StringArray ({ OnboardingFlow::ollamaWebsite }));
    EXPECT_EQ (host.shown[host.shown.size() - 1], "Local AI (Ollama)");

    host.browserWorks = false;
    host.press (1);
    EXPECT_EQ (host.lastAlert.title, "Couldn't open your browser");
    EXPECT_TRUE (host.lastAlert.message.contains (OnboardingFlow::ollamaWebsite));
    host.press (1);
    EXPECT_EQ (host.lastAlert.title, "Local AI (Ollama)");
}

TEST_F (Onboarding, TheBenchmarkMeasuresTheConfiguredModelAtTheConfiguredAddress)
{
    settings.localModel = "qwen3:7b";
    settings.ollamaBaseUrl = "http://gpu-box.local:11434";
    host.choose (OnboardingFlow::local);
    host.press (2);
    EXPECT_EQ (host.listedUrl, "http://gpu-box.local:11434");
    host.answerModels (juce::StringArray ("qwen3:7b"));
    EXPECT_EQ (flow.getStep(), OnboardingFlow::Step::verification);
    EXPECT_EQ (host.benchmarkRequest.model, "qwen3:7b");
    EXPECT_EQ (host.benchmarkRequest.baseUrl, "http://gpu-box.local:11434");
}

TEST_F (Onboarding, BenchmarkResultAlertsByKindAndTime)
{
    struct Case
    {
        AiBenchmarkResult::Kind kind;
        double seconds;
        bool warning;
        const char* title;
        const char* messagePart;
        juce::StringArray buttons;
    };
    const Case cases[] = {
        { AiBenchmarkResult::Completed, 2.4, false, "Local AI ready", "take ~2.4s to complete", { "OK" } },
        { AiBenchmarkResult::Completed,
          12.6,
          false,
          "Local AI ready (moderate)",
          "take ~13s to complete",
          { "Use Ollama", "Back to picker" } },
        { AiBenchmarkResult::Completed,
          45.0,
          false,
          "Local AI ready (slow)",
          "take ~45s to complete",
          { "Use Ollama anyway", "Back to picker" } },
        { AiBenchmarkResult::Completed, 125.0, true, "Local AI too slow", "more than 2 minutes", { "Back to picker" } },
        { AiBenchmarkResult::TooSlow, 118.0, true, "Local AI too slow", "more than 2 minutes", { "Back to picker" } },
        { AiBenchmarkResult::NotRunning,
          0.0,
          true,
          "Ollama isn't responding",
          "Install it from ollama.com",
          { "Install Ollama", "Try again", "Back to picker" } },
        { AiBenchmarkResult::Failed,
          4.0,
          true,
          "Verification failed",
          "Couldn't run the benchmark",
          { "Try again", "Back to picker" } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        const auto alert = OnboardingFlow::benchmarkAlert ({ c.kind, c.seconds, {} });
        EXPECT_EQ (alert.warning, c.warning);
        EXPECT_EQ (alert.title, c.title);
        EXPECT_TRUE (alert.message.contains (c.messagePart)) << alert.message;
        EXPECT_EQ (alert.buttons, c.buttons);
    }
    const auto failed =
        OnboardingFlow::benchmarkAlert ({ AiBenchmarkResult::Failed, 1.0, 0.0, "model \"x\" not found" });
    EXPECT_TRUE (failed.message.endsWith ("Ollama said: model \"x\" not found"));
}

TEST_F (Onboarding, UseOllamaAnywayAfterFortyFiveSecondsCompletesOnLocal)
{
    settings.aiProvider = "cloud";
    reachBenchmarkResult (AiBenchmarkResult::Completed, 45.0);
    host.press (1);
    EXPECT_EQ (flow.getStep(), OnboardingFlow::Step::completed);
    const auto s = saved();
    EXPECT_EQ (s.aiProvider, "local");
    EXPECT_TRUE (s.benchmarkRun);
    EXPECT_EQ (s.benchmarkTime, 45.0);
    EXPECT_TRUE (s.firstLaunchOnboardingComplete);
    EXPECT_GT (host.changes, 0);
}

TEST_F (Onboarding, EveryBenchmarkAnswerLeadsWhereItShould)
{
    using Step = OnboardingFlow::Step;
    struct Case
    {
        AiBenchmarkResult::Kind kind;
        double seconds;
        int button;
        const char* next; // title of the next alert, "picker", or "completed"
    };
    const Case cases[] = {
        { AiBenchmarkResult::Completed, 1.0, 0, "completed" }, // a fast result completes however it is closed
        { AiBenchmarkResult::Completed, 12.0, 1, "completed" },
        { AiBenchmarkResult::Completed, 12.0, 2, "picker" },
        { AiBenchmarkResult::Completed, 45.0, 2, "picker" },
        { AiBenchmarkResult::Completed, 125.0, 1, "picker" },
        { AiBenchmarkResult::TooSlow, 116.0, 1, "picker" },
        { AiBenchmarkResult::NotRunning, 0.0, 2, "Local AI (Ollama)" },
        { AiBenchmarkResult::NotRunning, 0.0, 3, "picker" },
        { AiBenchmarkResult::NotRunning, 0.0, 1, "Ollama isn't responding" }, // the website opens, the alert stays
        { AiBenchmarkResult::Failed, 3.0, 1, "Local AI (Ollama)" },
        { AiBenchmarkResult::Failed, 3.0, 0, "picker" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.kind) + " " + juce::String (c.seconds) + " button " + juce::String (c.button));
        TemporaryHome caseHome;
        AiSettings s;
        ScriptedHost h;
        OnboardingFlow f (s, h);
        f.start();
        h.choose (OnboardingFlow::local);
        h.press (2);
        h.answerModels (juce::StringArray (s.localModel));
        h.finishBenchmark ({ c.kind, c.seconds, {} });
        h.press (c.button);
        if (juce::String (c.next) == "completed")
            EXPECT_EQ (f.getStep(), Step::completed);
        else
        {
            EXPECT_NE (f.getStep(), Step::completed);
            EXPECT_EQ (h.shown[h.shown.size() - 1], c.next);
            EXPECT_FALSE (AiSettings().firstLaunchOnboardingComplete);
        }
    }
}

TEST_F (Onboarding, GroqKeyIsTrimmedCheckedForItsPrefixAndVerified)
{
    host.choose (OnboardingFlow::groq);
    EXPECT_EQ (host.lastAlert.keyFieldLabel, "API key (starts with gsk_):");

    host.press (2, "   ");
    EXPECT_EQ (host.lastAlert.title, "No key entered");
    host.press (1);
    host.press (2, "sk-wrong");
    EXPECT_EQ (host.lastAlert.title, "That doesn't look like a Groq key");
    EXPECT_EQ (host.lastAlert.message, "Groq keys start with 'gsk_'. Double-check the key you pasted.");
    host.press (1);
    EXPECT_EQ (host.lastAlert.keyFieldText, "sk-wrong") << "trying again starts from what was pasted";

    settings.cloudModel = "something-else";
    host.press (2, "  gsk_pasted-key\n");
    EXPECT_EQ (flow.getStep(), OnboardingFlow::Step::verifier);
    auto s = saved();
    EXPECT_EQ (s.cloudApiKey, "gsk_pasted-key");
    EXPECT_EQ (s.aiProvider, "cloud");
    EXPECT_EQ (s.cloudPreset, "groq");
    EXPECT_EQ (s.cloudModel, "llama-3.3-70b-versatile");
    EXPECT_EQ (host.keyEndpoint.url, "https://api.groq.com/openai/v1/models");
    EXPECT_EQ (host.keyEndpoint.header, "Authorization: Bearer gsk_pasted-key");

    host.finishKeyCheck (200);
    EXPECT_EQ (host.messages, juce::StringArray ({ "Groq key verified! You're ready to go." }));
    EXPECT_EQ (flow.getStep(), OnboardingFlow::Step::completed);
    EXPECT_TRUE (saved().firstLaunchOnboardingComplete);
}

TEST_F (Onboarding, OnlyARefusedKeyIsDeletedAndAnUnreachableProviderKeepsIt)
{
    struct Case
    {
        int status;
        bool keyKept, completed;
        const char* messageStart;
    };
    const Case cases[] = {
        { 401, false, false, "Groq says that key is invalid -- the picker will reappear next launch" },
        { 403, false, false, "Groq says that key is invalid" },
        { 0, true, true, "Couldn't reach Groq to check your key (no response (network / timeout))" },
        { 503, true, true, "Couldn't reach Groq to check your key (HTTP 503)" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        TemporaryHome caseHome;
        AiSettings s;
        ScriptedHost h;
        OnboardingFlow f (s, h);
        f.start();
        h.choose (OnboardingFlow::groq);
        h.press (2, "gsk_key");
        h.finishKeyCheck (c.status);

        const AiSettings stored;
        EXPECT_EQ (stored.cloudApiKey, c.keyKept ? "gsk_key" : "");
        EXPECT_EQ (stored.firstLaunchOnboardingComplete, c.completed);
        ASSERT_EQ (h.messages.size(), 1);
        EXPECT_TRUE (h.messages[0].startsWith (c.messageStart)) << h.messages[0];
    }
}

TEST_F (Onboarding, PaidProviderCompletesWhenTheSettingsGainAKeyAndReturnsToThePickerOtherwise)
{
    host.choose (OnboardingFlow::paid);
    host.press (1);
    EXPECT_EQ (host.shown[host.shown.size() - 1], "settings");
    EXPECT_EQ (saved().aiProvider, "cloud") << "the dialog opens on the cloud settings";

    // Closed without a key: back to the picker, and the provider the user had before.
    std::exchange (host.settingsClosed, nullptr)();
    EXPECT_EQ (host.shown[host.shown.size() - 1], "picker");
    EXPECT_EQ (saved().aiProvider, "local");

    host.choose (OnboardingFlow::paid);
    host.press (1);
    settings.cloudPreset = "anthropic";
    settings.cloudApiKey = "sk-ant-key";
    settings.save();
    std::exchange (host.settingsClosed, nullptr)();
    EXPECT_EQ (flow.getStep(), OnboardingFlow::Step::completed);
    EXPECT_TRUE (saved().firstLaunchOnboardingComplete);
}

TEST_F (Onboarding, SkippingEndsUntilTheNextStartWhereThePickerReturns)
{
    host.choose (OnboardingFlow::skip);
    host.press (1);
    EXPECT_EQ (flow.getStep(), OnboardingFlow::Step::ended);
    EXPECT_FALSE (saved().firstLaunchOnboardingComplete);

    // The next start: a fresh flow over the settings as saved.
    AiSettings nextRun;
    ScriptedHost nextHost;
    OnboardingFlow next (nextRun, nextHost);
    next.start();
    EXPECT_EQ (nextHost.shown, juce::StringArray ({ "picker" }));

    // Once complete, nothing of the flow runs again.
    nextRun.firstLaunchOnboardingComplete = true;
    ScriptedHost doneHost;
    OnboardingFlow done (nextRun, doneHost);
    done.start();
    EXPECT_TRUE (doneHost.shown.isEmpty());
}

TEST_F (Onboarding, AnswersArrivingAfterTheFlowIsGoneAreIgnored)
{
    TemporaryHome caseHome;
    AiSettings s;
    ScriptedHost h;
    auto f = std::make_unique<OnboardingFlow> (s, h);
    f->start();
    h.choose (OnboardingFlow::local);
    h.press (2);
    h.answerModels (juce::StringArray (s.localModel));
    f.reset();
    h.finishBenchmark ({ AiBenchmarkResult::Completed, 1.0, {} });
    EXPECT_EQ (h.shown[h.shown.size() - 1], "verification");
    EXPECT_FALSE (AiSettings().firstLaunchOnboardingComplete);
}

// Ollama answers, but not with the model the settings name: the user picks from what the server really has
// instead of meeting a failed benchmark.
TEST_F (Onboarding, VerifyingListsTheInstalledModelsWhenTheConfiguredOneIsMissing)
{
    using Step = OnboardingFlow::Step;
    struct Case
    {
        const char* configured;
        const char* tagsReply; // nullptr: no server at the address
        const char* next;      // the alert shown next, or "verification"
    };
    const Case cases[] = {
        { "gemma3:4b", R"({"models":[{"name":"llama3.2:3b"},{"name":"qwen2.5:7b"}]})", "Choose a local model" },
        { "gemma3:4b", R"({"models":[{"name":"gemma3:4b"}]})", "verification" },
        { "llama3.2", R"({"models":[{"name":"llama3.2:latest"}]})", "verification" },
        { "gemma3:4b", R"({"models":[]})", "No local model yet" },
        { "gemma3:4b", nullptr, "Ollama isn't responding" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.configured) + " " + (c.tagsReply != nullptr ? c.tagsReply : "no server"));
        TemporaryHome caseHome;
        ModelServer server;
        ASSERT_TRUE (server.isRunning());
        AiSettings s;
        s.localModel = c.configured;
        s.ollamaBaseUrl = c.tagsReply != nullptr ? server.getBaseUrl()
                                                 : "http://127.0.0.1:" + juce::String (ModelServer::findUnusedPort());
        if (c.tagsReply != nullptr)
            server.setJsonReply ("GET", "/api/tags", c.tagsReply);
        ScriptedHost h;
        OnboardingFlow f (s, h);
        f.start();
        h.choose (OnboardingFlow::local);
        h.press (2);
        h.answerModelsFromServer();
        EXPECT_EQ (h.shown[h.shown.size() - 1], c.next);
        EXPECT_EQ (f.getStep() == Step::verification, juce::String (c.next) == "verification");
        EXPECT_EQ (h.benchmark != nullptr, juce::String (c.next) == "verification")
            << "a benchmark of a model the server lacks could only fail";
    }
}

TEST_F (Onboarding, APickedModelIsSavedAndMeasuredAndNoModelsOffersToTryAgain)
{
    ModelServer server;
    ASSERT_TRUE (server.isRunning());
    settings.ollamaBaseUrl = server.getBaseUrl();
    server.setJsonReply ("GET", "/api/tags", R"({"models":[{"name":"llama3.2:3b"},{"name":"qwen2.5:7b"}]})");
    host.choose (OnboardingFlow::local);
    host.press (2);
    host.answerModelsFromServer();
    EXPECT_EQ (host.lastAlert.choices, juce::StringArray ({ "llama3.2:3b", "qwen2.5:7b" }));
    EXPECT_TRUE (host.lastAlert.message.contains ("'gemma3:4b' isn't installed")) << host.lastAlert.message;

    EXPECT_EQ (host.lastAlert.buttons,
               juce::StringArray ({ "Use this model", "Download gemma3:4b", "Back to picker" }));
    host.press (3, "llama3.2:3b"); // "Back to picker" keeps the setting
    EXPECT_EQ (host.shown[host.shown.size() - 1], "picker");
    EXPECT_EQ (saved().localModel, "gemma3:4b");

    host.choose (OnboardingFlow::local);
    host.press (2);
    host.answerModelsFromServer();
    host.press (1, "qwen2.5:7b");
    EXPECT_EQ (saved().localModel, "qwen2.5:7b");
    EXPECT_TRUE (host.verifying);
    EXPECT_EQ (host.benchmarkRequest.model, "qwen2.5:7b");
    host.finishBenchmark ({ AiBenchmarkResult::Completed, 2.0, {} });
    host.press (1);
    EXPECT_EQ (flow.getStep(), OnboardingFlow::Step::completed);

    // A server without any model: the step says how to get one and checks again on "Try again".
    TemporaryHome caseHome;
    AiSettings s;
    s.ollamaBaseUrl = server.getBaseUrl();
    server.setJsonReply ("GET", "/api/tags", R"({"models":[]})");
    ScriptedHost h;
    OnboardingFlow f (s, h);
    f.start();
    h.choose (OnboardingFlow::local);
    h.press (2);
    h.answerModelsFromServer();
    EXPECT_TRUE (h.lastAlert.message.contains ("ollama pull gemma3:4b")) << h.lastAlert.message;
    EXPECT_EQ (h.lastAlert.buttons, juce::StringArray ({ "Download gemma3:4b", "Try again", "Back to picker" }));
    h.press (2);
    EXPECT_EQ (f.getStep(), OnboardingFlow::Step::listingModels);
    server.setJsonReply ("GET", "/api/tags", R"({"models":[{"name":"gemma3:4b"}]})");
    h.answerModelsFromServer();
    EXPECT_TRUE (h.verifying);
}

namespace
{
// The onboarding of a user whose Ollama at `server` has other models than the one the settings name.
struct DownloadOnboarding : Onboarding
{
    ModelServer server;

    void SetUp() override
    {
        ASSERT_TRUE (server.isRunning());
        settings.ollamaBaseUrl = server.getBaseUrl();
        settings.localModel = "qwen3:8b"; // suggested, but not saved: a saved "qwen3:8b" can only come from the flow
        server.setJsonReply ("GET", "/api/tags", R"({"models":[{"name":"llama3.2:3b"}]})");
        Onboarding::SetUp();
        host.choose (OnboardingFlow::local);
        host.press (2);
        host.answerModelsFromServer();
        ASSERT_EQ (host.lastAlert.title, "Choose a local model");
    }

    // Presses "Download qwen3:8b" and waits for the download to end, however it ends.
    void download()
    {
        host.press (2, "llama3.2:3b");
        ASSERT_EQ (flow.getStep(), OnboardingFlow::Step::downloading);
        ASSERT_TRUE (host.downloading);
        EXPECT_EQ (host.downloadingModel, "qwen3:8b");
        ASSERT_TRUE (pumpMessagesUntil ([this] { return flow.getStep() != OnboardingFlow::Step::downloading; }, 30000))
            << "the download never ended";
        EXPECT_FALSE (host.downloading) << "the download window closes when it ends";
    }

    int pullRequests() const
    {
        int count = 0;
        for (auto& request : server.getRequests())
            count += request.path == "/api/pull" ? 1 : 0;
        return count;
    }
};
} // namespace

TEST_F (DownloadOnboarding, TheSuggestedModelDownloadsWithProgressAndIsThenChosenSavedAndMeasured)
{
    ModelServer::Pull pull;
    pull.totalBytes = 2000000000;
    pull.steps = 10;
    pull.stepDelayMs = 60;
    server.setPullReply (pull);
    download();

    const auto requests = server.getRequests();
    const auto sent = requests.back().json();
    EXPECT_EQ (requests.back().path, "/api/pull");
    EXPECT_EQ (sent["model"].toString(), "qwen3:8b");
    EXPECT_TRUE ((bool) sent["stream"]) << "progress needs the streamed answer";

    // The bar moved forward through the download, in megabytes and percent of the whole model.
    ASSERT_GE (host.downloadProgress.size(), 2u);
    double before = -1.0;
    for (const auto& progress : host.downloadProgress)
    {
        EXPECT_GE (progress.fraction(), before);
        before = progress.fraction();
    }
    const auto& midway = host.downloadProgress[host.downloadProgress.size() / 2];
    EXPECT_GT (midway.fraction(), 0.0);
    EXPECT_LT (midway.fraction(), 1.0);
    EXPECT_EQ (midway.totalBytes, 2000000000);
    EXPECT_TRUE (OllamaPull::progressText (midway).contains (" MB of 2000 MB (")) << OllamaPull::progressText (midway);

    // Then as if picked from the list: saved, and measured.
    EXPECT_EQ (saved().localModel, "qwen3:8b");
    EXPECT_EQ (flow.getStep(), OnboardingFlow::Step::verification);
    EXPECT_TRUE (host.verifying);
    EXPECT_EQ (host.benchmarkRequest.model, "qwen3:8b");
}

TEST_F (DownloadOnboarding, AFailedDownloadSaysWhyChangesNothingAndCanBeTriedAgain)
{
    using Outcome = ModelServer::Pull::Outcome;
    struct Case
    {
        Outcome outcome;
        bool serverGone;
        const char* title;
        const char* says;
    };
    const Case cases[] = {
        { Outcome::error, false, "Download failed", "Details: pull model manifest: file does not exist" },
        { Outcome::diskFull, false, "Not enough disk space", "Details: write /usr/share/ollama" },
        { Outcome::drop, false, "Download interrupted", "Make sure Ollama is still running" },
        { Outcome::success, true, "Couldn't reach Ollama", "No Ollama server answered at http://127.0.0.1:" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        ModelServer::Pull pull;
        pull.outcome = c.outcome;
        server.setPullReply (pull);
        const auto address = settings.ollamaBaseUrl;
        if (c.serverGone)
            settings.ollamaBaseUrl = "http://127.0.0.1:" + juce::String (ModelServer::findUnusedPort());
        const auto pullsBefore = pullRequests();
        download();

        EXPECT_EQ (host.lastAlert.title, c.title);
        EXPECT_TRUE (host.lastAlert.message.contains (c.says)) << host.lastAlert.message;
        EXPECT_TRUE (host.lastAlert.message.contains ("'qwen3:8b'") || c.serverGone) << host.lastAlert.message;
        EXPECT_EQ (host.lastAlert.buttons, juce::StringArray ({ "Try again", "Back to picker" }));
        EXPECT_FALSE (host.verifying);
        EXPECT_EQ (saved().localModel, "gemma3:4b") << "nothing chosen";

        host.press (1); // "Try again" downloads again at once
        EXPECT_EQ (flow.getStep(), OnboardingFlow::Step::downloading);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return flow.getStep() != OnboardingFlow::Step::downloading; }, 30000));
        EXPECT_EQ (pullRequests(), pullsBefore + (c.serverGone ? 0 : 2));
        EXPECT_EQ (host.lastAlert.title, c.title);

        host.press (2); // "Back to picker"
        EXPECT_EQ (host.shown[host.shown.size() - 1], "picker");
        settings.ollamaBaseUrl = address;
        host.choose (OnboardingFlow::local);
        host.press (2);
        host.answerModelsFromServer();
        ASSERT_EQ (host.lastAlert.title, "Choose a local model");
    }
}

TEST_F (DownloadOnboarding, CancelStopsAStalledDownloadAndOffersTheModelsAgain)
{
    ModelServer::Pull pull;
    pull.outcome = ModelServer::Pull::Outcome::stall;
    server.setPullReply (pull);
    host.press (2, "llama3.2:3b");
    ASSERT_TRUE (pumpMessagesUntil ([this] { return !host.downloadProgress.empty(); }, 20000));
    ASSERT_EQ (flow.getStep(), OnboardingFlow::Step::downloading) << "the server holds the rest back";

    // The server would hold the download for minutes: ending within seconds means curl was stopped.
    const auto pressed = juce::Time::getMillisecondCounter();
    host.cancelDownload();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return flow.getStep() != OnboardingFlow::Step::downloading; }, 20000));
    EXPECT_LT (juce::Time::getMillisecondCounter() - pressed, 20000u);
    EXPECT_FALSE (host.downloading);

    // Nothing half-chosen: the settings are as they were and the list is asked for again.
    EXPECT_EQ (settings.localModel, "qwen3:8b");
    EXPECT_EQ (saved().localModel, "gemma3:4b");
    EXPECT_FALSE (host.verifying);
    EXPECT_EQ (flow.getStep(), OnboardingFlow::Step::listingModels);
    host.answerModelsFromServer();
    EXPECT_EQ (host.lastAlert.title, "Choose a local model");
    EXPECT_EQ (host.lastAlert.choices, juce::StringArray ({ "llama3.2:3b" })) << "the cut download left no model";
}

TEST (OllamaPull, ProgressSumsEveryFileAndReadsAsMegabytesAndPercent)
{
    OllamaPullStream stream;
    EXPECT_TRUE (stream.read (juce::JSON::parse (R"({"status":"pulling manifest"})")));
    EXPECT_EQ (OllamaPull::progressText (stream.progress()), "pulling manifest") << "no size known yet";
    EXPECT_LT (stream.progress().fraction(), 0.0);

    const char* lines[] = {
        R"({"status":"pulling a","digest":"sha256:a","total":3000000000,"completed":400000000})",
        R"({"status":"pulling b","digest":"sha256:b","total":12000000,"completed":12000000})",
        R"({"status":"pulling a","digest":"sha256:a","total":3000000000,"completed":9000000000})",
        R"({"status":"pulling a","digest":"sha256:a","total":3000000000,"completed":100})",
    };
    for (const auto* line : lines)
        EXPECT_TRUE (stream.read (juce::JSON::parse (line)));
    EXPECT_EQ (stream.progress().totalBytes, 3012000000);
    EXPECT_EQ (stream.progress().completedBytes, 3012000000) << "never past a file's size nor backwards";
    EXPECT_EQ (OllamaPull::progressText ({ "pulling a", 412000000, 3338000000 }), "412 MB of 3338 MB (12%)");
    EXPECT_FALSE (stream.succeeded());

    EXPECT_FALSE (stream.read (juce::var ("not an object")));
    EXPECT_TRUE (stream.read (juce::JSON::parse (R"({"status":"success"})")));
    EXPECT_TRUE (stream.succeeded());

    for (const auto* full : { "write /x/blobs/sha256-1-partial: no space left on device", "Not enough space on disk" })
        EXPECT_TRUE (OllamaPull::reportsFullDisk (full)) << full;
    EXPECT_FALSE (OllamaPull::reportsFullDisk ("pull model manifest: file does not exist"));
}

TEST_F (Onboarding, SkipWarningSaysWhatTheChatWillDoWithTheSettingsAsTheyAre)
{
    struct Case
    {
        const char* provider;
        const char* key;
        const char* says;
    };
    const Case cases[] = {
        { "local", "", "the built-in assistant is active: it makes and changes sounds from describing words" },
        { "local", "", "still tries a local Ollama server at http://127.0.0.1:11434 with the model 'gemma3:4b'" },
        { "cloud", "gsk_key", "keeps using the provider already set up (groq" },
        { "cloud", "", "until you set up a provider, the built-in assistant is active" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.provider + juce::String (" ") + c.key);
        AiSettings s;
        s.aiProvider = c.provider;
        s.cloudApiKey = c.key;
        const auto alert = OnboardingFlow::skipWarning (s);
        EXPECT_EQ (alert.title, "Skip for now?");
        EXPECT_TRUE (alert.message.contains (c.says)) << alert.message;
        EXPECT_TRUE (alert.message.contains ("The picker will reappear next time you launch Tembra"));
    }
}
