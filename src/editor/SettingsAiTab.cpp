/*
 * Builds and runs the assistant settings tab. A local/cloud radio pair decides which provider
 * group is visible, with general switches and boxes shown for both. General options write to
 * AiSettings and save as soon as they change, then call onImmediateChange. Provider, address,
 * model and key fields are written only by applySettings. The installed-model check and the key
 * test each run on a launched thread and post back with callAsync through a SafePointer, and the
 * model check also carries a request number so only the newest answer is shown.
 */
#include "editor/SettingsAiTab.h"

#include "ai/KeyCheck.h"
#include "ai/OllamaModels.h"
#include "diagnostics/DiagnosticsEndpoint.h"
#include "diagnostics/SessionLogger.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace
{
// Keys in the same order as visualizerBox's items: item id i+1 stands for key i, so both lists
// must stay aligned.
const juce::StringArray visualizerKeys{ "waveform", "spectrum", "scope", "spectrogram", "stereo" };
constexpr int labelWidth = 80;
constexpr int fieldWidth = 250;

void styleCaption (juce::Label& label)
{
    label.setColour (juce::Label::textColourId, Theme::textSecondary);
    label.setFont (Fonts::plain (13.0f));
}

void styleEditor (juce::TextEditor& editor)
{
    editor.setColour (juce::TextEditor::backgroundColourId, Theme::panelDark);
    editor.setColour (juce::TextEditor::textColourId, Theme::textPrimary);
    editor.setColour (juce::TextEditor::outlineColourId, Theme::inactive);
}

void styleSwitch (juce::ToggleButton& button)
{
    button.setColour (juce::ToggleButton::textColourId, Theme::textPrimary);
    button.setColour (juce::ToggleButton::tickColourId, Theme::accentCyan);
}

void styleButton (juce::TextButton& button, juce::Colour text)
{
    button.setColour (juce::TextButton::buttonColourId, Theme::panelDark);
    button.setColour (juce::TextButton::textColourOffId, text);
}

void styleNote (juce::TextEditor& note, float fontSize, bool scrollBars)
{
    note.setMultiLine (true, true);
    note.setReadOnly (true);
    note.setCaretVisible (false);
    note.setScrollbarsShown (scrollBars);
    note.setFont (Fonts::plain (fontSize));
    note.setColour (juce::TextEditor::textColourId, Theme::textSecondary);
}

// Takes a row of the given height off the top of area. The label gets 80 px and the field up to
// 250 px, or less when the line is narrower.
void row (juce::Rectangle<int>& area, int height, juce::Label& label, juce::Component& field)
{
    auto line = area.removeFromTop (height);
    label.setBounds (line.removeFromLeft (labelWidth));
    field.setBounds (line.removeFromLeft (juce::jmin (fieldWidth, line.getWidth())));
}

// Trims whitespace and drops every trailing slash, so "a/b//" becomes "a/b". Comparisons and saved
// addresses then agree however the user typed them.
juce::String withoutTrailingSlash (juce::String url)
{
    url = url.trim();
    while (url.endsWith ("/"))
        url = url.dropLastCharacters (1);
    return url;
}
} // namespace

SettingsAiTab::SettingsAiTab (AiSettings& settingsToEdit, ApiKeyValidator::Hosts hosts) :
    settings (settingsToEdit), keyTestHosts (std::move (hosts))
{
    // Both radios share group 1, and clicking either one re-runs updateVisibility. The next line
    // selects cloud only when the saved provider is exactly "cloud".
    for (auto* radio : { &localRadio, &cloudRadio })
    {
        radio->setRadioGroupId (1);
        styleSwitch (*radio);
        radio->onClick = [this] { updateVisibility(); };
        addAndMakeVisible (*radio);
    }
    (settings.aiProvider == "cloud" ? cloudRadio : localRadio).setToggleState (true, juce::dontSendNotification);

    // The groups are built before updateVisibility so every component exists to be shown or
    // hidden. The model check starts last, against the address the editor now holds.
    buildLocalGroup();
    buildCloudGroup();
    buildGeneralGroup();
    updateVisibility();
    refreshInstalledModels();
}

SettingsAiTab::~SettingsAiTab() = default;

void SettingsAiTab::buildLocalGroup()
{
    for (auto* label : { &addressLabel, &localModelLabel })
        styleCaption (*label);
    styleEditor (addressEditor);
    addressEditor.setText (settings.ollamaBaseUrl, false);
    addressEditor.setTooltip ("Where Ollama listens. Another computer on your network may serve the model.");
    // The address is committed on Return or focus loss, not on each keystroke, so a check is not
    // launched per character.
    addressEditor.onReturnKey = [this] { addressChanged(); };
    addressEditor.onFocusLost = [this] { addressChanged(); };
    addressNote.setColour (juce::Label::textColourId, Theme::error);
    addressNote.setFont (Fonts::plain (11.0f));

    localModelBox.setEditableText (true);
    // Picking or typing a model changes what the status line must say about it.
    localModelBox.onChange = [this]
    {
        // A request number of 0 means no check has started yet, so there is no list to judge the
        // model against.
        if (modelListRequest != 0)
            showModelStatus();
    };
    // The first fill: with no list known, the box offers the plain suggestions and shows no
    // status, because no request has been made yet.
    showInstalledModels (std::nullopt);
    // Sets the saved model as the box's text after the fill, which cleared it.
    localModelBox.setText (settings.localModel, juce::dontSendNotification);

    statusLabel.setText ("Status: Checking...", juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, Theme::textSecondary);
    statusLabel.setFont (Fonts::plain (12.0f));
    statusLabel.setMinimumHorizontalScale (1.0f);

    styleNote (benchmarkText, 11.0f, true);
    benchmarkText.setColour (juce::TextEditor::backgroundColourId, Theme::panelDark);
    benchmarkText.setColour (juce::TextEditor::outlineColourId, Theme::inactive);
    // Shows the verdict stored from the last benchmark, if any.
    benchmarkText.setText (AiBenchmark::recordedVerdictText (settings.benchmarkRun, settings.benchmarkTime), false);
    styleButton (benchmarkButton, Theme::accentCyan);
    benchmarkButton.onClick = [this] { rerunBenchmark(); };
    styleButton (switchProviderButton, Theme::accentCyan);
    switchProviderButton.setButtonText ("Switch to Cloud API");
    // setToggleState with sendNotification reaches the cloud radio's onClick, which calls
    // updateVisibility and shows the cloud group.
    switchProviderButton.onClick = [this]
    {
        switchProviderButton.setVisible (false);
        cloudRadio.setToggleState (true, juce::sendNotification);
    };
    // Added hidden; only showBenchmarkResult makes it visible.
    addChildComponent (switchProviderButton);

    // Runs once to set the unencrypted-address note. No check starts here, since the address
    // matches the saved one and no list has been fetched yet.
    addressChanged();
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{ &addressLabel, &addressEditor, &addressNote, &localModelLabel,
                                                  &localModelBox, &statusLabel, &benchmarkText, &benchmarkButton })
        addChildComponent (c);
}

void SettingsAiTab::buildCloudGroup()
{
    for (auto* label : { &presetLabel, &baseUrlLabel, &keyLabel, &cloudModelLabel })
        styleCaption (*label);
    for (auto* editor : { &baseUrlEditor, &keyEditor, &cloudModelEditor })
        styleEditor (*editor);

    // Preset ids are 1-based positions in getCloudPresets. If no preset matches the saved one,
    // nothing is selected, and selectedPresetId returns an empty string.
    int id = 1;
    for (auto& preset : AiSettings::getCloudPresets())
    {
        presetBox.addItem (preset.displayName, id);
        if (preset.id == settings.cloudPreset)
            presetBox.setSelectedId (id, juce::dontSendNotification);
        ++id;
    }
    presetBox.onChange = [this] { presetChanged(); };

    baseUrlEditor.setText (settings.cloudBaseUrl, false);
    // Re-evaluated on every keystroke, since the note depends on what the URL looks like.
    baseUrlEditor.onTextChange = [this] { showCustomAddressNote(); };
    keyEditor.setPasswordCharacter ((juce::juce_wchar) 0x2022);
    keyEditor.setText (settings.cloudApiKey, false);
    cloudModelEditor.setText (settings.cloudModel, false);

    styleButton (groqKeyButton, Theme::accentCyan);
    groqKeyButton.setTooltip ("Opens " + juce::String (ApiKeyValidator::groqKeysPage) + " in your browser.");
    groqKeyButton.onClick = [] { juce::URL (ApiKeyValidator::groqKeysPage).launchInDefaultBrowser(); };
    styleButton (testButton, Theme::accentCyan);
    testButton.setTooltip ("Fires a tiny request to the provider to confirm the key works.");
    testButton.onClick = [this] { testKey(); };
    testResultLabel.setColour (juce::Label::textColourId, Theme::textSecondary);
    testResultLabel.setFont (Fonts::plain (11.0f));

    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &presetLabel, &presetBox, &baseUrlLabel, &baseUrlEditor, &keyLabel, &keyEditor, &cloudModelLabel,
             &cloudModelEditor, &groqKeyButton, &testButton, &testResultLabel })
        addChildComponent (c);
    // Evaluates the note once for the saved base URL.
    showCustomAddressNote();
}

void SettingsAiTab::buildGeneralGroup()
{
    styleCaption (autoPlayLabel);
    autoPlayBox.addItemList ({ "Off", "Only on Creation", "Always" }, 1);
    // autoPlayMode 0 to 2 maps to ids 1 to 3; an id outside that range, such as 0 for no
    // selection, is ignored.
    autoPlayBox.setSelectedId (settings.autoPlayMode + 1, juce::dontSendNotification);
    autoPlayBox.onChange = [this]
    {
        const int id = autoPlayBox.getSelectedId();
        if (id < 1 || id > 3)
            return;
        settings.autoPlayMode = id - 1;
        saveImmediately();
    };

    styleSwitch (sharingSwitch);
    styleNote (sharingNote, 11.0f, false);
    sharingNote.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    sharingNote.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    sharingNote.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    sharingNote.setInterceptsMouseClicks (false, false);
    // The user cannot change this switch; its state only reports whether the configured endpoint
    // is allowed.
    sharingSwitch.setEnabled (false);
    if (DiagnosticsEndpoint::isAllowed (settings.bugReportEndpoint))
    {
        sharingSwitch.setToggleState (true, juce::dontSendNotification);
        sharingSwitch.setTooltip ("Data sharing is required during the free beta. Anonymous session logs (no audio, no "
                                  "personal info) help the developers improve Tembra.");
        sharingNote.setText ("During the free beta, Tembra shares your prompts, the AI's explanations, parameter "
                             "changes, and session metadata with the developers to improve the AI. No audio "
                             "recordings, no personal info. This is required while the beta is free.",
                             false);
    }
    else
    {
        // Without a diagnostics service nothing is uploaded, whatever the switch would say.
        sharingSwitch.setButtonText ("Share session logs (nothing is sent)");
        sharingSwitch.setToggleState (false, juce::dontSendNotification);
        sharingSwitch.setTooltip ("No diagnostics service is set up, so session logs are never uploaded.");
        sharingNote.setText ("Nothing is shared: no diagnostics service is set up, so your prompts, the AI's "
                             "explanations, parameter changes and session logs stay on this computer, in Tembra's "
                             "data folder.",
                             false);
    }

    styleSwitch (tooltipsSwitch);
    tooltipsSwitch.setToggleState (settings.showTooltips, juce::dontSendNotification);
    tooltipsSwitch.onClick = [this]
    {
        settings.showTooltips = tooltipsSwitch.getToggleState();
        saveImmediately();
    };

    styleSwitch (measureSwitch);
    measureSwitch.setTooltip ("After a reply changes the sound, Tembra plays it before and after in the background "
                              "and adds what it measured under the lesson: brighter or darker, louder or quieter, "
                              "attack, release and stereo width.");
    measureSwitch.setToggleState (settings.measureChanges, juce::dontSendNotification);
    measureSwitch.onClick = [this]
    {
        settings.measureChanges = measureSwitch.getToggleState();
        saveImmediately();
    };

    styleCaption (unreachableLabel);
    unreachableBox.addItemList ({ "use the built-in assistant", "show the error" }, 1);
    // Id 1 means use the built-in assistant and id 2 means show the error. The handler treats
    // anything but 2 as built-in, so a cleared box turns it on.
    unreachableBox.setSelectedId (settings.builtInWhenUnreachable ? 1 : 2, juce::dontSendNotification);
    unreachableBox.setTooltip ("When the model you set up cannot be reached (no connection, no answer in time, a rate "
                               "limit or a rejected key), Tembra's built-in assistant can answer instead: it makes "
                               "and changes sounds from describing words and explains the knobs, without a model.");
    unreachableBox.onChange = [this]
    {
        settings.builtInWhenUnreachable = unreachableBox.getSelectedId() != 2;
        saveImmediately();
    };

    styleSwitch (visualizerSwitch);
    visualizerSwitch.setTooltip ("Show the live sound display under the logo.");
    visualizerSwitch.setToggleState (settings.showVisualizer, juce::dontSendNotification);
    visualizerSwitch.onClick = [this]
    {
        settings.showVisualizer = visualizerSwitch.getToggleState();
        // The type box is usable only while the display is switched on.
        visualizerBox.setEnabled (settings.showVisualizer);
        saveImmediately();
    };
    visualizerLabel.setColour (juce::Label::textColourId, Theme::textPrimary);
    visualizerBox.addItemList ({ "Waveform (scrolling)", "Spectrum (frequency curve)", "Oscilloscope (wave shape)",
                                 "Spectrogram (frequency heatmap)", "Stereo Scope (Lissajous)" },
                               1);
    // indexOf gives -1 for an unknown saved type, and jmax turns that into 0, so the box falls
    // back to the first item.
    visualizerBox.setSelectedId (juce::jmax (0, visualizerKeys.indexOf (settings.visualizerType)) + 1,
                                 juce::dontSendNotification);
    visualizerBox.setEnabled (settings.showVisualizer);
    visualizerBox.setTooltip ("Waveform scrolls with the sound, Spectrum shows which frequencies are present, "
                              "Oscilloscope holds the wave shape still, Spectrogram paints frequency history as heat, "
                              "Stereo Scope draws the stereo image.");
    visualizerBox.onChange = [this]
    {
        const int index = visualizerBox.getSelectedId() - 1;
        // Id 0 (nothing selected) gives index -1, which is ignored rather than saved.
        if (!juce::isPositiveAndBelow (index, visualizerKeys.size()))
            return;
        settings.visualizerType = visualizerKeys[index];
        saveImmediately();
    };

    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &autoPlayLabel, &autoPlayBox, &sharingSwitch, &sharingNote, &tooltipsSwitch, &visualizerSwitch,
             &visualizerLabel, &visualizerBox, &measureSwitch, &unreachableLabel, &unreachableBox })
        addAndMakeVisible (c);
}

// Saves first, so whatever onImmediateChange does reads the stored settings.
void SettingsAiTab::saveImmediately()
{
    settings.save();
    if (onImmediateChange)
        onImmediateChange();
}

juce::String SettingsAiTab::selectedPresetId() const
{
    const auto& presets = AiSettings::getCloudPresets();
    const int index = presetBox.getSelectedId() - 1;
    // Returns an empty string when nothing is selected (id 0, index -1).
    return juce::isPositiveAndBelow (index, (int) presets.size()) ? presets[(size_t) index].id : juce::String();
}

void SettingsAiTab::presetChanged()
{
    const auto& presets = AiSettings::getCloudPresets();
    const int index = presetBox.getSelectedId() - 1;
    if (juce::isPositiveAndBelow (index, (int) presets.size()))
    {
        const auto& preset = presets[(size_t) index];
        // An empty preset URL or model leaves what the user typed in place.
        if (preset.baseUrl.isNotEmpty())
            baseUrlEditor.setText (preset.baseUrl, false);
        if (preset.defaultModel.isNotEmpty())
            cloudModelEditor.setText (preset.defaultModel, false);
    }
    showCustomAddressNote();
    // updateVisibility is needed because presets with a built-in base URL hide that row.
    updateVisibility();
}

void SettingsAiTab::showCustomAddressNote()
{
    // The warning note applies only to a preset without a built-in URL whose address looks like
    // Ollama.
    const bool ollama = !ApiKeyValidator::usesBuiltInBaseUrl (selectedPresetId()) &&
                        OllamaModels::looksLikeOllama (baseUrlEditor.getText());
    const auto note = OllamaModels::ollamaThroughCustomNote();
    if (ollama)
    {
        testResultLabel.setText (note, juce::dontSendNotification);
        testResultLabel.setColour (juce::Label::textColourId, Theme::error);
    }
    else if (testResultLabel.getText() == note)
    {
        testResultLabel.setText ({}, juce::dontSendNotification);
    }
}

void SettingsAiTab::updateVisibility()
{
    const bool local = localRadio.getToggleState();
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{ &addressLabel, &addressEditor, &localModelLabel, &localModelBox,
                                                  &statusLabel, &benchmarkText, &benchmarkButton })
        c->setVisible (local);
    // The address note shows only in local mode and only when it has text.
    addressNote.setVisible (local && addressNote.getText().isNotEmpty());
    if (!local)
        switchProviderButton.setVisible (false);

    for (juce::Component* c :
         std::initializer_list<juce::Component*>{ &presetLabel, &presetBox, &keyLabel, &keyEditor, &cloudModelLabel,
                                                  &cloudModelEditor, &groqKeyButton, &testButton, &testResultLabel })
        c->setVisible (!local);

    const bool showBaseUrl = !local && !ApiKeyValidator::usesBuiltInBaseUrl (selectedPresetId());
    baseUrlLabel.setVisible (showBaseUrl);
    baseUrlEditor.setVisible (showBaseUrl);
    // resized reads the base URL editor's visibility and the radio state, so the layout must be
    // redone after they change.
    resized();
    repaint();
}

void SettingsAiTab::addressChanged()
{
    const auto address = withoutTrailingSlash (addressEditor.getText());
    addressNote.setText (OllamaModels::isUnencryptedRemote (address) ? OllamaModels::unencryptedNote() : juce::String(),
                         juce::dontSendNotification);
    addressNote.setVisible (localRadio.getToggleState() && addressNote.getText().isNotEmpty());
    // A new check starts only when the address differs from the saved one or a list has already
    // been fetched, the latter so that every commit after the first fetch re-checks. The
    // constructor's own call starts the first check.
    if (address != withoutTrailingSlash (settings.ollamaBaseUrl) || installedModels.has_value())
        refreshInstalledModels();
}

void SettingsAiTab::refreshInstalledModels()
{
    const auto address = withoutTrailingSlash (addressEditor.getText());
    // Each refresh takes a new number. An answer is shown only if its number is still current, so
    // a slow reply for an old address cannot overwrite a newer one.
    const int request = ++modelListRequest;
    statusLabel.setText ("Status: Checking...", juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, Theme::textSecondary);

    juce::Thread::launch (
        [address, request, safeThis = juce::Component::SafePointer<SettingsAiTab> (this)]
        {
            juce::Thread::setCurrentThreadName ("OllamaCheck");
            juce::String unreadableList;
            // Runs off the message thread with a 3000 ms limit; the list and the unreadable-list
            // text are moved into the message-thread callback.
            auto installed = OllamaModels::fetchInstalled (address, 3000, &unreadableList);
            juce::MessageManager::callAsync (
                [safeThis, request, installed = std::move (installed), unreadableList]
                {
                    // A null SafePointer means the tab was deleted while the check ran.
                    if (safeThis != nullptr && safeThis->modelListRequest == request)
                        safeThis->showInstalledModels (installed, unreadableList);
                });
        });
}

void SettingsAiTab::showInstalledModels (std::optional<juce::StringArray> installed, const juce::String& unreadableList)
{
    installedModels = std::move (installed);
    unreadableModelList = unreadableList;
    // Keeps the user's text, because clear() wipes the editable box.
    const auto typed = localModelBox.getText();

    // The installed models first, then the usual suggestions that still need an "ollama pull".
    localModelBox.clear (juce::dontSendNotification);
    int id = 1;
    if (installedModels.has_value() && !installedModels->isEmpty())
    {
        localModelBox.addSectionHeading ("Installed");
        for (auto& name : *installedModels)
            localModelBox.addItem (name, id++);
    }
    // With no list known, every suggestion is offered; with a list, only the suggestions not
    // installed are.
    const auto missing = installedModels.has_value() ? OllamaModels::notInstalledSuggestions (*installedModels)
                                                     : OllamaModels::suggestions();
    if (!missing.isEmpty())
    {
        localModelBox.addSectionHeading (installedModels.has_value() ? "Not installed (ollama pull ...)" : "Suggested");
        for (auto& name : missing)
            localModelBox.addItem (name, id++);
    }
    localModelBox.setText (typed, juce::dontSendNotification);

    // Request 0 means this is the constructor's fill, with no answer to report yet.
    if (modelListRequest == 0)
        return; // the first fill, before any answer
    showModelStatus();
}

void SettingsAiTab::showModelStatus()
{
    const auto typed = localModelBox.getText().trim();
    // An empty box falls back to the saved model.
    const auto model = typed.isNotEmpty() ? typed : settings.localModel;
    statusLabel.setText (OllamaModels::statusText (installedModels, model, unreadableModelList),
                         juce::dontSendNotification);
    // Cyan only when the list is known and contains the model; an unknown list or a missing model
    // shows in the error colour.
    const bool good = installedModels.has_value() && OllamaModels::isInstalled (*installedModels, model);
    statusLabel.setColour (juce::Label::textColourId, good ? Theme::accentCyan : Theme::error);
    statusLabel.setTooltip (statusLabel.getText());
}

void SettingsAiTab::testKey()
{
    const auto presetId = selectedPresetId();
    // With no preset selected there is no endpoint to test, so the button does nothing.
    if (presetId.isEmpty())
        return;
    // The key is cleaned before the empty check, so the test uses the same form of the key that
    // applySettings saves.
    const auto key = ApiKeyValidator::cleanKey (keyEditor.getText());
    if (key.isEmpty())
    {
        testResultLabel.setText ("Enter a key first.", juce::dontSendNotification);
        testResultLabel.setColour (juce::Label::textColourId, Theme::error);
        return;
    }

    const auto endpoint =
        ApiKeyValidator::getKeyTestEndpoint (presetId, baseUrlEditor.getText().trim(), key, keyTestHosts);
    // The button stays disabled until the result arrives, and is re-enabled only if the tab still
    // exists.
    testButton.setEnabled (false);
    testResultLabel.setText ("Testing...", juce::dontSendNotification);
    testResultLabel.setColour (juce::Label::textColourId, Theme::textSecondary);

    juce::Thread::launch (
        [endpoint, safeThis = juce::Component::SafePointer<SettingsAiTab> (this)]
        {
            juce::Thread::setCurrentThreadName ("KeyValidate");
            const auto result = KeyCheck::run (endpoint);
            juce::MessageManager::callAsync (
                [safeThis, result]
                {
                    if (safeThis == nullptr)
                        return;
                    using Outcome = KeyCheckResult::Outcome;
                    safeThis->testButton.setEnabled (true);
                    safeThis->testResultLabel.setText (result.describe(), juce::dontSendNotification);
                    // A valid key shows cyan, an unreachable provider neutral grey (no verdict on
                    // the key), and any other outcome the error colour.
                    safeThis->testResultLabel.setColour (juce::Label::textColourId,
                                                         result.outcome == Outcome::valid         ? Theme::accentCyan
                                                         : result.outcome == Outcome::unreachable ? Theme::textSecondary
                                                                                                  : Theme::error);
                });
        });
}

void SettingsAiTab::rerunBenchmark()
{
    // The model and address in the editors: what the user is about to choose is what gets measured.
    const auto model = localModelBox.getText().trim();
    // The address is normalised the same way applySettings saves it.
    const AiBenchmark::Request request{ withoutTrailingSlash (addressEditor.getText()), model,
                                        AiBenchmark::defaultTimeLimitMs };
    benchmarkButton.setEnabled (false);
    benchmarkText.setText (AiBenchmark::runningText(), false);
    AiBenchmark::run (request,
                      [safeThis = juce::Component::SafePointer<SettingsAiTab> (this), model] (AiBenchmarkResult result)
                      {
                          if (safeThis != nullptr)
                              safeThis->showBenchmarkResult (result, model);
                      });
}

void SettingsAiTab::showBenchmarkResult (const AiBenchmarkResult& result, const juce::String& model)
{
    const bool completed = result.kind == AiBenchmarkResult::Completed;
    // Any run that did not complete is stored as -1 seconds.
    const double seconds = completed ? result.seconds : -1.0;
    // Only the measurement is saved now; the provider it recommends is preselected and takes effect on OK.
    settings.benchmarkRun = true;
    // benchmarkRun is set even for a failed run, so the recorded verdict reflects that it was
    // tried.
    settings.benchmarkTime = seconds;
    settings.save();

    benchmarkButton.setEnabled (true);
    auto verdict = AiBenchmark::verdictText (result);
    if (result.detail.isNotEmpty())
        verdict << "\nOllama said: " << result.detail;
    benchmarkText.setText (verdict, false);

    if (sessionLogger != nullptr)
        sessionLogger->logBenchmarkResult (model, completed && seconds > 0.0 ? 1024.0 / seconds : 0.0, verdict);

    // The verdict informs; switching a working set-up away (to a cloud with no key, say) is the user's call.
    switchProviderButton.setVisible (localRadio.getToggleState() &&
                                     AiBenchmark::adviceFor (result) == BenchmarkAdvice::considerCloud);
    resized();
}

void SettingsAiTab::applySettings()
{
    // Any state other than local, that is the cloud radio, saves "cloud".
    settings.aiProvider = localRadio.getToggleState() ? "local" : "cloud";
    settings.localModel = localModelBox.getText().trim();
    settings.ollamaBaseUrl = withoutTrailingSlash (addressEditor.getText());
    // With no preset selected, the saved preset is kept.
    if (const auto presetId = selectedPresetId(); presetId.isNotEmpty())
        settings.cloudPreset = presetId;
    // Choosing a preset already filled these editors; what they hold now is what the user wants, typed model
    // included.
    settings.cloudBaseUrl = baseUrlEditor.getText().trim();
    settings.cloudApiKey = ApiKeyValidator::cleanKey (keyEditor.getText());
    settings.cloudModel = cloudModelEditor.getText().trim();
    settings.save();
}

void SettingsAiTab::resized()
{
    auto area = getLocalBounds();

    // The fixed top stack: 30 px of radios, 10 px gap, 26 px sharing switch, 48 px note, 8 px gap,
    // 26 px tooltips switch, 4 px gap, then a 26 px visualizer row.
    auto radios = area.removeFromTop (30);
    localRadio.setBounds (radios.removeFromLeft (140));
    radios.removeFromLeft (90);
    cloudRadio.setBounds (radios.removeFromLeft (120));
    area.removeFromTop (10);

    sharingSwitch.setBounds (area.removeFromTop (26));
    sharingNote.setBounds (area.removeFromTop (48));
    area.removeFromTop (8);
    tooltipsSwitch.setBounds (area.removeFromTop (26));
    area.removeFromTop (4);
    auto visualizerRow = area.removeFromTop (26);
    visualizerSwitch.setBounds (visualizerRow.removeFromLeft (190));
    visualizerLabel.setBounds (visualizerRow.removeFromLeft (70));
    visualizerBox.setBounds (visualizerRow.removeFromLeft (juce::jmin (210, visualizerRow.getWidth())));
    area.removeFromTop (12);

    const bool local = localRadio.getToggleState();
    if (local)
    {
        row (area, 28, addressLabel, addressEditor);
        // A hidden note takes a 0 px row, so no gap is left.
        addressNote.setBounds (area.removeFromTop (addressNote.isVisible() ? 18 : 0));
        area.removeFromTop (6);
        row (area, 28, localModelLabel, localModelBox);
        area.removeFromTop (6);
        statusLabel.setBounds (area.removeFromTop (32));
    }
    else
    {
        row (area, 28, presetLabel, presetBox);
        area.removeFromTop (6);
        // Follows updateVisibility's decision, so presets with a built-in URL skip the row and its
        // gap.
        if (baseUrlEditor.isVisible())
        {
            row (area, 28, baseUrlLabel, baseUrlEditor);
            area.removeFromTop (6);
        }
        row (area, 28, keyLabel, keyEditor);
        area.removeFromTop (6);
        auto buttons = area.removeFromTop (26);
        groqKeyButton.setBounds (buttons.removeFromLeft (150));
        buttons.removeFromLeft (8);
        testButton.setBounds (buttons.removeFromLeft (90));
        buttons.removeFromLeft (8);
        testResultLabel.setBounds (buttons);
        area.removeFromTop (6);
        row (area, 28, cloudModelLabel, cloudModelEditor);
    }

    area.removeFromTop (10);
    auto autoPlayRow = area.removeFromTop (28);
    autoPlayLabel.setBounds (autoPlayRow.removeFromLeft (120));
    autoPlayBox.setBounds (autoPlayRow.removeFromLeft (juce::jmin (210, autoPlayRow.getWidth())));
    area.removeFromTop (4);
    measureSwitch.setBounds (area.removeFromTop (26));
    area.removeFromTop (4);
    auto unreachableRow = area.removeFromTop (28);
    unreachableLabel.setBounds (unreachableRow.removeFromLeft (190));
    unreachableBox.setBounds (unreachableRow.removeFromLeft (juce::jmin (230, unreachableRow.getWidth())));

    // Only local mode has the benchmark controls. Their buttons are right-aligned, and the verdict
    // text fills whatever height remains.
    if (local)
    {
        area.removeFromTop (10);
        auto buttons = area.removeFromTop (28);
        benchmarkButton.setBounds (buttons.removeFromRight (180));
        buttons.removeFromRight (8);
        switchProviderButton.setBounds (buttons.removeFromRight (150));
        area.removeFromTop (6);
        benchmarkText.setBounds (area);
    }
}
