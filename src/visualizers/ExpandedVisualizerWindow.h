#pragma once

#include "visualizers/VisualizerDisplay.h"

#include <functional>

// The pop-out: an always-on-top, resizable window hosting the active display at a larger size, with a box to
// switch between the five modes. The chat panel owns it and moves the display in and out.
class ExpandedVisualizerWindow : public juce::DocumentWindow
{
public:
    class ContentComp : public juce::Component
    {
    public:
        ContentComp();

        std::function<void (const juce::String& modeKey)> onModeSelected;

        // The display shown below the box; null hosts nothing. The content does not own it.
        void setHostedDisplay (VisualizerDisplay* display);
        VisualizerDisplay* getHostedDisplay() const noexcept { return hosted; }
        juce::ComboBox& getModeBox() noexcept { return modeBox; }

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        juce::ComboBox modeBox;
        VisualizerDisplay* hosted = nullptr;
    };

    // onDesktop false builds the window without putting it on a screen (for tests without a display).
    explicit ExpandedVisualizerWindow (bool onDesktop = true);
    ~ExpandedVisualizerWindow() override;

    std::function<void()> onCloseRequested;
    std::function<void (const juce::String& modeKey)> onModeSelected;

    ContentComp& getContent() noexcept { return *content; }

    void closeButtonPressed() override;

private:
    ContentComp* content = nullptr; // owned by the window as its content component
};
