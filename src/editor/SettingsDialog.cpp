#include "editor/SettingsDialog.h"

#include "ui/Fonts.h"
#include "ui/Theme.h"

SettingsDialog::SettingsDialog (AiSettings& settings, juce::AudioDeviceManager* deviceManager,
                                ApiKeyValidator::Hosts keyTestHosts) :
    aiTab_ (settings, std::move (keyTestHosts))
{
    addAndMakeVisible (aiTab_);
    if (deviceManager != nullptr)
    {
        audioTab_ = std::make_unique<SettingsAudioTab> (*deviceManager);
        addChildComponent (*audioTab_);
        addAndMakeVisible (audioTabButton);
    }
    addAndMakeVisible (aiTabButton);
    aiTabButton.onClick = [this] { switchTab (aiTab); };
    audioTabButton.onClick = [this] { switchTab (audioTab); };

    okButton.setColour (juce::TextButton::buttonColourId, Theme::accentCyan.withAlpha (0.3f));
    okButton.setColour (juce::TextButton::textColourOffId, Theme::accentCyan);
    cancelButton.setColour (juce::TextButton::buttonColourId, Theme::panelDark);
    cancelButton.setColour (juce::TextButton::textColourOffId, Theme::textSecondary);
    okButton.onClick = [this] { ok(); };
    cancelButton.onClick = [this] { cancel(); };
    addAndMakeVisible (okButton);
    addAndMakeVisible (cancelButton);

    setSize (450, 640);
    switchTab (aiTab);
}

SettingsDialog::~SettingsDialog()
{
    if (auto callback = std::move (onClosed))
        callback();
}

void SettingsDialog::showDialog (AiSettings& settings, juce::AudioDeviceManager* deviceManager,
                                 juce::Component* centreAround, SessionLogger* logger, std::function<void()> closed)
{
    auto dialog = std::make_unique<SettingsDialog> (settings, deviceManager);
    dialog->getAiTab().setSessionLogger (logger);
    dialog->onClosed = std::move (closed);

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (dialog.release());
    options.dialogTitle = "Tembra Settings";
    options.dialogBackgroundColour = Theme::background;
    options.componentToCentreAround = centreAround;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
}

void SettingsDialog::switchTab (int tab)
{
    currentTab = (tab == audioTab && audioTab_ != nullptr) ? audioTab : aiTab;
    for (auto [button, index] :
         { std::pair{ &aiTabButton, (int) aiTab }, std::pair{ &audioTabButton, (int) audioTab } })
    {
        const bool active = index == currentTab;
        button->setColour (juce::TextButton::buttonColourId,
                           active ? Theme::accentCyan.withAlpha (0.3f) : Theme::panelDark);
        button->setColour (juce::TextButton::textColourOffId, active ? Theme::accentCyan : Theme::textSecondary);
    }
    aiTab_.setVisible (currentTab == aiTab);
    if (audioTab_ != nullptr)
        audioTab_->setVisible (currentTab == audioTab);
    resized();
    repaint();
}

void SettingsDialog::ok()
{
    aiTab_.applySettings();
    close (1);
}

void SettingsDialog::cancel()
{
    close (0);
}

void SettingsDialog::close (int result)
{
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
    content.removeFromTop (35);
    auto tabs = content.removeFromTop (28);
    aiTabButton.setBounds (tabs.removeFromLeft (80));
    tabs.removeFromLeft (4);
    audioTabButton.setBounds (tabs.removeFromLeft (80));
    content.removeFromTop (10);

    auto buttons = content.removeFromBottom (30);
    cancelButton.setBounds (buttons.removeFromRight (80));
    buttons.removeFromRight (10);
    okButton.setBounds (buttons.removeFromRight (80));
    content.removeFromBottom (10);

    aiTab_.setBounds (content);
    if (audioTab_ != nullptr)
        audioTab_->setBounds (content);
}
