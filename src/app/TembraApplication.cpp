#include "app/TembraApplication.h"

#include "app/MainComponent.h"
#include "diagnostics/AppDataMigration.h"

void TembraApplication::initialise (const juce::String&)
{
    // Before anything reads the settings, so everything below finds its data in the current folder.
    AppDataMigration::migrateLegacyDataFolderIfNeeded (
        juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
    mainWindow = std::make_unique<MainWindow> (getApplicationName());
}

void TembraApplication::shutdown()
{
    mainWindow.reset();
}

void TembraApplication::systemRequestedQuit()
{
    // The window asks about unsaved changes first; it quits by itself once they are safe.
    if (mainWindow != nullptr)
        if (auto* content = dynamic_cast<MainComponent*> (mainWindow->getContentComponent()))
        {
            content->requestQuit();
            return;
        }
    quit();
}

TembraApplication::MainWindow::MainWindow (const juce::String& name) :
    // Kept off the desktop until it has its content and size: a window that joins the desktop at construction
    // is mapped once at a placeholder size first, which shows as a small empty "Tembra" window.
    juce::DocumentWindow (name, juce::Colour (0xFF1A1C1F), juce::DocumentWindow::allButtons, false)
{
    setUsingNativeTitleBar (true);
    // A top-level window takes the keyboard focus for itself whenever it is activated; handing it on to the
    // content is what lets the computer keyboard play notes and reach the shortcuts.
    setWantsKeyboardFocus (false);
    setContentOwned (new MainComponent(), true);
    setResizable (true, true);
    setResizeLimits (MainComponent::minimumWidth, MainComponent::minimumHeight, 2560, 1440);
    centreWithSize (getWidth(), getHeight());
    addToDesktop (getDesktopWindowStyleFlags());
    setVisible (true);
}

void TembraApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
