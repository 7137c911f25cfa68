#pragma once

#include "app/OnboardingFlow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The four-button provider picker of the first start.
class ProviderPickerDialog : public juce::Component
{
public:
    explicit ProviderPickerDialog (std::function<void (int)> chosen);
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::TextButton groqButton{ "Groq -- free online AI (Recommended for most users)" };
    juce::TextButton localButton{ "Local AI (Ollama) -- free, hardware intensive" };
    juce::TextButton paidButton{ "Paid provider (Anthropic, OpenAI, etc.) -- bring your own key" };
    juce::TextButton skipButton{ "Skip for now" };

private:
    juce::Label title;
    juce::TextEditor description;
    std::function<void (int)> onChoice;
};

// "Verifying Ollama": a progress bar that fills in two minutes while the benchmark runs.
class OllamaVerifyDialog : public juce::Component, private juce::Timer
{
public:
    OllamaVerifyDialog();
    void finish(); // fills the bar: the result is in
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;

    juce::Label title;
    juce::TextEditor text;
    double progress = 0.0;
    juce::ProgressBar bar{ progress };
};

// "Downloading <model>": Ollama's progress in a bar with the megabytes and the percentage, and a Cancel.
class OllamaDownloadDialog : public juce::Component
{
public:
    OllamaDownloadDialog (const juce::String& model, std::function<void()> cancelPressed);
    void update (const OllamaPullProgress&);
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::TextButton cancelButton{ "Cancel" };

private:
    juce::Label title;
    juce::TextEditor text;
    double progress = -1.0; // the framework's bar moves to and fro while no size is known
    juce::ProgressBar bar{ progress };
    juce::Label amount; // the megabytes and percent, beside the bar rather than on its fill, where they read poorly
    std::function<void()> onCancel;
};

// The onboarding's steps as real windows over the main window.
class OnboardingDialogs : public OnboardingFlow::Host
{
public:
    struct Links
    {
        std::function<void (std::function<void()>)> openSettings;
        std::function<void (const juce::String&)> addSystemMessage;
        std::function<void()> settingsChanged;
    };

    OnboardingDialogs (juce::Component& owner, Links links);
    ~OnboardingDialogs() override;

    void showPicker (std::function<void (int)> chosen) override;
    void showAlert (const OnboardingFlow::Alert&, std::function<void (int, juce::String)> closed) override;
    void listInstalledModels (const juce::String& baseUrl,
                              std::function<void (std::optional<juce::StringArray>)> done) override;
    void showDownload (const juce::String& model, std::function<void()> cancelPressed) override;
    void updateDownload (const OllamaPullProgress&) override;
    void hideDownload() override;
    void pullModel (const juce::String& baseUrl, const juce::String& model,
                    std::shared_ptr<const std::atomic<bool>> cancelled,
                    std::function<void (OllamaPullProgress)> progress,
                    std::function<void (OllamaPullResult)> done) override;
    void showVerification() override;
    void hideVerification() override;
    void runBenchmark (const AiBenchmark::Request&, std::function<void (AiBenchmarkResult)> done) override;
    void checkKey (const ApiKeyValidator::KeyTestEndpoint&, std::function<void (KeyCheckResult)> done) override;
    void openSettings (std::function<void()> closed) override;
    bool openBrowser (const juce::String& url) override;
    void addSystemMessage (const juce::String& text) override;
    void settingsChanged() override;

private:
    juce::Component& owner;
    Links links;
    juce::Component::SafePointer<juce::DialogWindow> verifyWindow;
    juce::Component::SafePointer<juce::DialogWindow> downloadWindow;
};
