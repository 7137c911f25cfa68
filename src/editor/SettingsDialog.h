#pragma once

#include "editor/SettingsAiTab.h"
#include "editor/SettingsAudioTab.h"
#include "editor/SettingsMidiTab.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The "Tembra Settings" window's content: an AI tab, a MIDI tab and an Audio tab, OK and Cancel. OK writes the
// AI tab's editors into the settings; Cancel leaves them as they were (the switches, the MIDI devices and
// mappings and the sound card, which act at once, stay as set). Whatever closes the window, the completion
// callback runs once.
class SettingsDialog : public juce::Component
{
public:
    enum Tab
    {
        aiTab = 0,
        midiTab = 1,
        audioTab = 2
    };

    // `midiManager` may be null (no MIDI tab), and so may `deviceManager` (no Audio tab).
    SettingsDialog (AiSettings&, MidiManager*, juce::AudioDeviceManager*, ApiKeyValidator::Hosts keyTestHosts = {});
    ~SettingsDialog() override;

    // Opens the dialog in its own window, centred on `centreAround`; `closed` runs when it goes away.
    static void showDialog (AiSettings&, MidiManager*, juce::AudioDeviceManager*, juce::Component* centreAround,
                            SessionLogger* logger, std::function<void()> closed);

    void switchTab (int tab);
    int getCurrentTab() const noexcept { return currentTab; }
    SettingsAiTab& getAiTab() noexcept { return aiTab_; }
    SettingsMidiTab* getMidiTab() noexcept { return midiTab_.get(); }

    // What OK and Cancel do besides closing the window; public so tests can press them without one.
    void ok();
    void cancel();

    std::function<void()> onClosed;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::TextButton okButton{ "OK" }, cancelButton{ "Cancel" }, aiTabButton{ "AI" }, midiTabButton{ "MIDI" },
        audioTabButton{ "Audio" };
    juce::Label versionLabel; // "Tembra" and the version, beside the title

private:
    void close (int result);

    juce::Component* tabContent (int tab) noexcept;

    SettingsAiTab aiTab_;
    std::unique_ptr<SettingsMidiTab> midiTab_;
    std::unique_ptr<SettingsAudioTab> audioTab_;
    int currentTab = aiTab;
    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsDialog)
};
