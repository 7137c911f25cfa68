#pragma once

#include "ai/AiBenchmark.h"
#include "ai/AiSettings.h"
#include "ai/ApiKeyValidator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

class SessionLogger;

// The assistant's half of the settings dialog: provider, local model and Ollama address, cloud preset, base URL,
// key and model, the key test, the local benchmark, and the interface switches. Provider, models, address, preset,
// URL and key reach the settings only through applySettings() (the dialog's OK); the switches, demo auto-play and
// the benchmark result are saved at once. Message thread only; the Ollama model list, the key test and the
// benchmark run on worker threads and come back through posted calls that check the tab still exists.
class SettingsAiTab : public juce::Component
{
public:
    explicit SettingsAiTab (AiSettings& settings, ApiKeyValidator::Hosts keyTestHosts = {});
    ~SettingsAiTab() override;

    void setSessionLogger (SessionLogger* logger) noexcept { sessionLogger = logger; }

    // Writes what the editors hold into the settings and saves them.
    void applySettings();

    // Asks the Ollama server at the address in the editor for its installed models.
    void refreshInstalledModels();
    void testKey();
    void rerunBenchmark();

    bool isLocalSelected() const { return localRadio.getToggleState(); }
    juce::String selectedPresetId() const;

    void resized() override;

    juce::ToggleButton localRadio{ "Local (Ollama)" }, cloudRadio{ "Cloud API" };
    juce::Label addressLabel{ {}, "Address:" }, addressNote, localModelLabel{ {}, "Model:" }, statusLabel;
    juce::TextEditor addressEditor;
    juce::ComboBox localModelBox;
    juce::Label presetLabel{ {}, "Preset:" }, baseUrlLabel{ {}, "Base URL:" }, keyLabel{ {}, "API Key:" },
        cloudModelLabel{ {}, "Model:" }, testResultLabel;
    juce::ComboBox presetBox;
    juce::TextEditor baseUrlEditor, keyEditor, cloudModelEditor;
    juce::TextButton groqKeyButton{ "Get free Groq key" }, testButton{ "Test key" };
    juce::TextEditor benchmarkText;
    juce::TextButton benchmarkButton{ "Re-run Ollama Benchmark" };
    // Offered when the benchmark advises the other provider; the choice is the user's alone.
    juce::TextButton switchProviderButton;
    juce::Label autoPlayLabel{ {}, "Auto-Play Demo:" };
    juce::ComboBox autoPlayBox;
    juce::ToggleButton sharingSwitch{ "Help improve Tembra by sharing session logs (recommended)" };
    juce::TextEditor sharingNote;
    juce::ToggleButton tooltipsSwitch{ "Show parameter tooltips on hover" };
    juce::ToggleButton visualizerSwitch{ "Show sound visualizer" };
    juce::ToggleButton measureSwitch{ "Measure each change the assistant makes" };
    juce::Label unreachableLabel{ {}, "When no model is reachable:" };
    juce::ComboBox unreachableBox;
    juce::Label visualizerLabel{ {}, "Visualizer:" };
    juce::ComboBox visualizerBox;

    // Called after each immediate save (switches, auto-play, visualizer), so the window can follow at once.
    std::function<void()> onImmediateChange;

private:
    void buildLocalGroup();
    void buildCloudGroup();
    void buildGeneralGroup();
    void updateVisibility();
    void presetChanged();
    void showCustomAddressNote();
    void addressChanged();
    void showInstalledModels (std::optional<juce::StringArray> installed, const juce::String& unreadableList = {});
    // The status line for the model in the box, from the list the server last gave.
    void showModelStatus();
    void showBenchmarkResult (const AiBenchmarkResult&, const juce::String& model);
    void saveImmediately();

    AiSettings& settings;
    ApiKeyValidator::Hosts keyTestHosts;
    SessionLogger* sessionLogger = nullptr;
    std::optional<juce::StringArray> installedModels;
    juce::String unreadableModelList;
    int modelListRequest = 0; // answers to an older address are dropped

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsAiTab)
};
