/*
 * Hosts the AI tab always, and MIDI and audio tabs only when their managers are given, switching
 * between them with a row of tab buttons. showDialog builds one, hands it to an asynchronous
 * dialog window that owns it, and the window deletes it when its modal state ends, at which point
 * the destructor runs onClosed. OK first writes the AI tab's editors into the settings, while
 * Cancel only closes. close() runs once however often it is called. Every tab's content is given
 * the same area under the tab row.
 */
#include "editor/SettingsDialog.h"

#include "core/TembraVersion.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

SettingsDialog::SettingsDialog (AiSettings& settings, MidiManager* midiManager, juce::AudioDeviceManager* deviceManager,
                                ApiKeyValidator::Hosts keyTestHosts) :
    aiTab_ (settings, std::move (keyTestHosts))
{
    addAndMakeVisible (aiTab_);
    if (midiManager != nullptr)
    {
        midiTab_ = std::make_unique<SettingsMidiTab> (*midiManager);
        // Added hidden; switchTab decides which tab is shown.
        addChildComponent (*midiTab_);
        // The button appears only with its tab, and resized() leaves out buttons that are not
        // visible.
        addAndMakeVisible (midiTabButton);
    }
    if (deviceManager != nullptr)
    {
        audioTab_ = std::make_unique<SettingsAudioTab> (*deviceManager);
        addChildComponent (*audioTab_);
        addAndMakeVisible (audioTabButton);
    }
    addAndMakeVisible (aiTabButton);
    // Buttons for tabs that were not built are never shown, and switchTab falls back to the AI tab
    // in any case.
    aiTabButton.onClick = [this] { switchTab (aiTab); };
    midiTabButton.onClick = [this] { switchTab (midiTab); };
    audioTabButton.onClick = [this] { switchTab (audioTab); };

    okButton.setColour (juce::TextButton::buttonColourId, Theme::accentCyan.withAlpha (0.3f));
    okButton.setColour (juce::TextButton::textColourOffId, Theme::accentCyan);
    cancelButton.setColour (juce::TextButton::buttonColourId, Theme::panelDark);
    cancelButton.setColour (juce::TextButton::textColourOffId, Theme::textSecondary);
    okButton.onClick = [this] { ok(); };
    cancelButton.onClick = [this] { cancel(); };
    addAndMakeVisible (okButton);
    addAndMakeVisible (cancelButton);

    // Which Tembra this is, for bug reports and for comparing with an update notice.
    versionLabel.setText ("Tembra " + TembraVersion::text(), juce::dontSendNotification);
    versionLabel.setFont (Fonts::plain (12.0f));
    versionLabel.setColour (juce::Label::textColourId, Theme::textSecondary);
    versionLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (versionLabel);

    setSize (450, 640);
    switchTab (aiTab);
}

SettingsDialog::~SettingsDialog()
{
    // Moved out so the member is already empty while the callback runs.
    if (auto callback = std::move (onClosed))
        callback();
}

void SettingsDialog::showDialog (AiSettings& settings, MidiManager* midiManager,
                                 juce::AudioDeviceManager* deviceManager, juce::Component* centreAround,
                                 SessionLogger* logger, std::function<void()> closed, int firstTab)
{
    // Built with the default key-test hosts, since none are passed here.
    auto dialog = std::make_unique<SettingsDialog> (settings, midiManager, deviceManager);
    // A first tab that is unknown or was not built ends up on the AI tab.
    dialog->switchTab (firstTab);
    dialog->getAiTab().setSessionLogger (logger);
    dialog->onClosed = std::move (closed);

    juce::DialogWindow::LaunchOptions options;
    // The window takes ownership from here on and deletes the dialog along with itself.
    options.content.setOwned (dialog.release());
    options.dialogTitle = "Tembra Settings";
    options.dialogBackgroundColour = Theme::background;
    options.componentToCentreAround = centreAround;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
}

juce::Component* SettingsDialog::tabContent (int tab) noexcept
{
    // Null for any tab whose manager was not given, and for any unknown index.
    switch (tab)
    {
        case aiTab:
            return &aiTab_;
        case midiTab:
            return midiTab_.get();
        case audioTab:
            return audioTab_.get();
        default:
            return nullptr;
    }
}

void SettingsDialog::switchTab (int tab)
{
    // A tab this dialog was built without falls back to the AI tab.
    currentTab = tabContent (tab) != nullptr ? tab : aiTab;
    // Recolours all three buttons, including ones that are hidden, so only the current tab looks
    // active.
    for (auto [button, index] : { std::pair{ &aiTabButton, (int) aiTab }, std::pair{ &midiTabButton, (int) midiTab },
                                  std::pair{ &audioTabButton, (int) audioTab } })
    {
        const bool active = index == currentTab;
        button->setColour (juce::TextButton::buttonColourId,
                           active ? Theme::accentCyan.withAlpha (0.3f) : Theme::panelDark);
        button->setColour (juce::TextButton::textColourOffId, active ? Theme::accentCyan : Theme::textSecondary);
        // A missing tab has no content to show or hide.
        if (auto* content = tabContent (index))
            content->setVisible (active);
    }
    // Lays the buttons and content out again, since resized() depends on which buttons are
    // visible.
    resized();
    // Devices may have come or gone and mappings been learned since the tab was last shown.
    if (currentTab == midiTab)
        midiTab_->refresh();
    repaint();
}

void SettingsDialog::ok()
{
    // Written before close(), because once the window leaves its modal state this component may be
    // deleted.
    aiTab_.applySettings();
    close (1);
}

void SettingsDialog::cancel()
{
    close (0);
}

void SettingsDialog::close (int result)
{
    // Guards against a second click on OK or Cancel arriving while the first close is still under
    // way.
    if (closing)
        return;
    closing = true;
    // The window was launched to delete itself when its modal state ends, and this component with it.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
    {
        window->exitModalState (result);
        window->setVisible (false);
    }
}

void SettingsDialog::paint (juce::Graphics& g)
{
    g.fillAll (Theme::background);
    g.setColour (Theme::textPrimary);
    g.setFont (Fonts::bold (18.0f));
    g.drawText ("Settings", juce::Rectangle<int> (20, 10, getWidth() - 40, 30), juce::Justification::centredLeft);
}

void SettingsDialog::resized()
{
    auto content = getLocalBounds().reduced (20);
    // The version takes the right half of the title band, across from the heading drawn in
    // paint().
    versionLabel.setBounds (content.getX() + content.getWidth() / 2, 10, content.getWidth() / 2, 30);
    content.removeFromTop (35);
    auto tabs = content.removeFromTop (28);
    aiTabButton.setBounds (tabs.removeFromLeft (80));
    // Hidden buttons are skipped, so the buttons that remain pack to the left with 4-pixel gaps.
    for (auto* button : { &midiTabButton, &audioTabButton })
    {
        if (!button->isVisible())
            continue;
        tabs.removeFromLeft (4);
        button->setBounds (tabs.removeFromLeft (80));
    }
    content.removeFromTop (10);

    // Cancel sits at the far right and OK sits 10 pixels to its left.
    auto buttons = content.removeFromBottom (30);
    cancelButton.setBounds (buttons.removeFromRight (80));
    buttons.removeFromRight (10);
    okButton.setBounds (buttons.removeFromRight (80));
    content.removeFromBottom (10);

    // Every tab gets the same bounds, and only the visible one is seen.
    for (int tab : { (int) aiTab, (int) midiTab, (int) audioTab })
        if (auto* c = tabContent (tab))
            c->setBounds (content);
}
