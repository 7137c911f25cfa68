#pragma once

#include "ai/AiBenchmark.h"
#include "ai/AiSettings.h"
#include "ai/KeyCheck.h"
#include "ai/OllamaPull.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The first-run walk through choosing a model provider, as a chain of steps. The flow decides what comes next;
// a Host shows each step (real dialogs in the app, a script in tests) and reports the user's answer, so every
// path through the chain can be run without a screen. Message thread only.
class OnboardingFlow
{
public:
    enum class Step
    {
        idle,
        picker,
        ollamaInfo,
        listingModels,
        modelChoice,
        downloading,
        verification,
        benchmarkResult,
        groqWalkthrough,
        keyError,
        verifier,
        paidInfo,
        settings,
        skipWarning,
        completed, // saved as done; nothing of the flow runs again
        ended      // stopped without finishing; it starts again at the next launch
    };

    enum Choice
    {
        closed = 0,
        local = 1,
        groq = 2,
        paid = 3,
        skip = 4
    };

    struct Alert
    {
        bool warning = false;
        juce::String title, message;
        juce::StringArray buttons;  // answered with their number, 1 for the first; 0 when closed otherwise
        juce::String keyFieldLabel; // not empty: the alert carries a text field for a key
        juce::String keyFieldText;  // what the key field holds when it opens
        juce::StringArray choices;  // not empty: the alert carries a list to pick one from, answered as the text
    };

    struct Host
    {
        virtual ~Host() = default;
        virtual void showPicker (std::function<void (int choice)> chosen) = 0;
        virtual void showAlert (const Alert&, std::function<void (int button, juce::String fieldText)> closed) = 0;
        // The progress window shown while the benchmark runs; hidden again before the result is shown.
        // Asks the Ollama server at `baseUrl` which models it has; nothing when no server answers with a list.
        virtual void listInstalledModels (const juce::String& baseUrl,
                                          std::function<void (std::optional<juce::StringArray>)> done) = 0;
        // The download window: a bar fed by updateDownload, and a Cancel that calls `cancelPressed`.
        virtual void showDownload (const juce::String& model, std::function<void()> cancelPressed) = 0;
        virtual void updateDownload (const OllamaPullProgress&) = 0;
        virtual void hideDownload() = 0;
        // Downloads `model` through the Ollama server at `baseUrl`; `progress`, then `done` once, on the message
        // thread. Turning `cancelled` true stops it, and `done` then reports it cancelled.
        virtual void pullModel (const juce::String& baseUrl, const juce::String& model,
                                std::shared_ptr<const std::atomic<bool>> cancelled,
                                std::function<void (OllamaPullProgress)> progress,
                                std::function<void (OllamaPullResult)> done) = 0;
        virtual void showVerification() = 0;
        virtual void hideVerification() = 0;
        virtual void runBenchmark (const AiBenchmark::Request&, std::function<void (AiBenchmarkResult)> done) = 0;
        virtual void checkKey (const ApiKeyValidator::KeyTestEndpoint&, std::function<void (KeyCheckResult)> done) = 0;
        virtual void openSettings (std::function<void()> closed) = 0;
        virtual bool openBrowser (const juce::String& url) = 0;
        virtual void addSystemMessage (const juce::String& text) = 0;
        // Hands the live settings to the assistant and refreshes the chat's ready state.
        virtual void settingsChanged() = 0;
    };

    static constexpr const char* ollamaWebsite = "https://ollama.com/download";

    OnboardingFlow (AiSettings& settings, Host& host);
    ~OnboardingFlow();

    // Starts at the picker unless onboarding is already complete.
    void start();
    Step getStep() const noexcept { return step; }

    // Whether Ollama would run `model` from this list; a name without a tag means its "latest" tag.
    static bool isInstalled (const juce::StringArray& installed, const juce::String& model);

    // The warning before skipping, true to what the chat will do with the settings as they are.
    static Alert skipWarning (const AiSettings&);

    // The result alert for a finished benchmark, chosen by kind and time.
    static Alert benchmarkAlert (const AiBenchmarkResult&);

    // The alert for a download that did not succeed (nor was cancelled), chosen by what went wrong.
    static Alert downloadProblemAlert (const OllamaPullResult&, const juce::String& model, const juce::String& baseUrl);

private:
    void showPicker();
    void showOllamaInfo();
    void verify();
    void modelsListed (const std::optional<juce::StringArray>& installed);
    void showModelChoice (const juce::StringArray& installed);
    void showNoModels();
    juce::String suggestedModel() const;
    void download (const juce::String& model);
    void downloadEnded (const juce::String& model, const OllamaPullResult&);
    void runBenchmark();
    void showBenchmarkResult (const AiBenchmarkResult&);
    void showGroqWalkthrough (const juce::String& typedKey = {});
    void showKeyError (const juce::String& typedKey);
    void acceptGroqKey (const juce::String& key);
    void handleKeyCheck (const KeyCheckResult&);
    void showPaidInfo();
    void showSkipWarning();
    void useLocal (double seconds);
    void complete();
    void end();
    void showBrowserProblem (const juce::String& url, const juce::String& what, std::function<void()> then);
    void saveAndApply();

    template <typename Fn>
    auto guarded (Fn&& fn);

    AiSettings& settings;
    Host& host;
    Step step = Step::idle;
    juce::String remembered[3];                           // provider, key and preset before "Open Settings"
    std::shared_ptr<std::atomic<bool>> downloadCancelled; // set while a download runs

    JUCE_DECLARE_WEAK_REFERENCEABLE (OnboardingFlow)
};
