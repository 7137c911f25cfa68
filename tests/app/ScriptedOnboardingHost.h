#pragma once

#include "ai/OllamaModels.h"
#include "app/OnboardingFlow.h"

#include <utility>
#include <vector>

// Plays the user's part: each shown step is recorded, and answers are given by the test, one at a time.
struct ScriptedHost : OnboardingFlow::Host
{
    juce::StringArray shown; // "picker", alert titles, "verification", "benchmark", "key check", "settings"
    std::function<void (int)> picker;
    std::function<void (int, juce::String)> alert;
    OnboardingFlow::Alert lastAlert;
    std::function<void (std::optional<juce::StringArray>)> modelList;
    juce::String listedUrl;
    std::function<void (AiBenchmarkResult)> benchmark;
    AiBenchmark::Request benchmarkRequest;
    std::function<void (KeyCheckResult)> keyCheck;
    ApiKeyValidator::KeyTestEndpoint keyEndpoint;
    std::function<void()> settingsClosed;
    juce::StringArray messages, browsed;
    bool browserWorks = true, verifying = false;
    // The download window: what it was opened for, the progress it showed, and its Cancel.
    juce::String downloadingModel;
    std::vector<OllamaPullProgress> downloadProgress;
    std::function<void()> cancelDownload;
    bool downloading = false;
    int changes = 0;

    void showPicker (std::function<void (int)> chosen) override
    {
        shown.add ("picker");
        picker = std::move (chosen);
    }
    void showAlert (const OnboardingFlow::Alert& a, std::function<void (int, juce::String)> closed) override
    {
        shown.add (a.title);
        lastAlert = a;
        alert = std::move (closed);
    }
    void listInstalledModels (const juce::String& baseUrl,
                              std::function<void (std::optional<juce::StringArray>)> done) override
    {
        listedUrl = baseUrl;
        modelList = std::move (done);
    }
    void showDownload (const juce::String& model, std::function<void()> cancelPressed) override
    {
        shown.add ("download");
        downloadingModel = model;
        downloadProgress.clear();
        cancelDownload = std::move (cancelPressed);
        downloading = true;
    }
    void updateDownload (const OllamaPullProgress& progress) override { downloadProgress.push_back (progress); }
    void hideDownload() override { downloading = false; }
    // The real download, from the server the flow names: the test pumps the message loop until it ends.
    void pullModel (const juce::String& baseUrl, const juce::String& model,
                    std::shared_ptr<const std::atomic<bool>> cancelled,
                    std::function<void (OllamaPullProgress)> progress,
                    std::function<void (OllamaPullResult)> done) override
    {
        OllamaPull::start (baseUrl, model, std::move (cancelled), std::move (progress), std::move (done));
    }
    void showVerification() override
    {
        shown.add ("verification");
        verifying = true;
    }
    void hideVerification() override { verifying = false; }
    void runBenchmark (const AiBenchmark::Request& r, std::function<void (AiBenchmarkResult)> done) override
    {
        benchmarkRequest = r;
        benchmark = std::move (done);
    }
    void checkKey (const ApiKeyValidator::KeyTestEndpoint& e, std::function<void (KeyCheckResult)> done) override
    {
        shown.add ("key check");
        keyEndpoint = e;
        keyCheck = std::move (done);
    }
    void openSettings (std::function<void()> closed) override
    {
        shown.add ("settings");
        settingsClosed = std::move (closed);
    }
    bool openBrowser (const juce::String& url) override
    {
        browsed.add (url);
        return browserWorks;
    }
    void addSystemMessage (const juce::String& text) override { messages.add (text); }
    void settingsChanged() override { ++changes; }

    // Answers the step on screen; the callbacks are taken first because answering shows the next step.
    void choose (int choice) { std::exchange (picker, nullptr) (choice); }
    void press (int button, const juce::String& field = {}) { std::exchange (alert, nullptr) (button, field); }
    void answerModels (std::optional<juce::StringArray> installed) { std::exchange (modelList, nullptr) (installed); }
    // Asks the server the flow named, over HTTP, as the app does.
    void answerModelsFromServer() { answerModels (OllamaModels::fetchInstalled (listedUrl)); }
    void finishBenchmark (AiBenchmarkResult r) { std::exchange (benchmark, nullptr) (r); }
    void finishKeyCheck (int status) { std::exchange (keyCheck, nullptr) (KeyCheck::classify (status)); }
};
