#pragma once

#include "core/TembraVersion.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TembraApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Tembra"; }
    const juce::String getApplicationVersion() override { return TembraVersion::text(); }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    // The one window; its content is MainComponent. Closing it quits the program once unsaved changes are safe.
    class MainWindow : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (const juce::String& name);
        void closeButtonPressed() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    std::unique_ptr<MainWindow> mainWindow;
};
