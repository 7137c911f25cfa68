#include "patches/PatchManager.h"

// The real dialogs behind the patch manager's commands. Kept apart and thin: which texts they show is decided by
// the manager, where tests can reach it.
PatchManager::Dialogs PatchManager::Dialogs::onScreen()
{
    Dialogs dialogs;

    dialogs.chooseFile = [] (const ChooserRequest& request, std::function<void (const juce::File&)> done)
    {
        auto chooser = std::make_shared<juce::FileChooser> (request.title, request.startFolder, request.pattern);
        const int flags = request.saving
                              ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                    juce::FileBrowserComponent::warnAboutOverwriting
                              : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
        // The chooser must outlive its own callback.
        chooser->launchAsync (flags, [chooser, done = std::move (done)] (const juce::FileChooser& closed)
                              { done (closed.getResult()); });
    };

    dialogs.showWarning = [] (const juce::String& title, const juce::String& message)
    { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK"); };

    dialogs.askAboutUnsavedChanges = [] (juce::Component* parent, const juce::String& question)
    {
        const int answer =
            juce::AlertWindow::showYesNoCancelBox (juce::MessageBoxIconType::QuestionIcon, "Unsaved Changes", question,
                                                   "Save", "Don't Save", "Cancel", parent, nullptr);
        if (answer == 1)
            return UnsavedChoice::save;
        if (answer == 2)
            return UnsavedChoice::discard;
        return UnsavedChoice::cancel;
    };

    return dialogs;
}
