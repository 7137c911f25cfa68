#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The notice over the chat while no sound card is open: without it a new user plays keys into silence and cannot
// tell why. It stays until a device opens; its button leads to where one is chosen.
class NoAudioBanner : public juce::Component
{
public:
    static constexpr int height = 66;

    explicit NoAudioBanner (std::function<void()> openAudioSettings);

    static juce::String messageText();

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::TextButton& getSettingsButton() noexcept { return settingsButton; }

private:
    juce::Rectangle<int> textArea() const;

    juce::TextButton settingsButton{ "Audio Settings..." };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoAudioBanner)
};
