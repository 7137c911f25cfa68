#include "patches/PatchManager.h"

namespace
{
// The framework's chooser opens with nothing focused, so a typed name goes nowhere until the user clicks into the
// field. The chooser's window appears a moment after it is launched; keep trying briefly until it is showing.
void focusFileNameFieldOnceShown (int attemptsLeft)
{
    juce::Timer::callAfterDelay (
        40,
        [attemptsLeft]
        {
            auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
            auto* field = dialog != nullptr ? PatchManager::Dialogs::fileNameFieldOf (*dialog) : nullptr;
            if (field != nullptr && field->isShowing())
            {
                field->grabKeyboardFocus();
                if (field->hasKeyboardFocus (false))
                    return;
            }
            if (attemptsLeft > 0)
                focusFileNameFieldOnceShown (attemptsLeft - 1);
        });
}

juce::FileBrowserComponent* fileBrowserIn (juce::Component& component)
{
    if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&component))
        return browser;
    for (auto* child : component.getChildren())
        if (auto* browser = fileBrowserIn (*child))
            return browser;
    return nullptr;
}
} // namespace

juce::TextEditor* PatchManager::Dialogs::fileNameFieldOf (juce::Component& chooserDialog)
{
    // The browser's only text field of its own is the file name; the path box is a combo box.
    if (auto* browser = fileBrowserIn (chooserDialog))
        for (auto* child : browser->getChildren())
            if (auto* field = dynamic_cast<juce::TextEditor*> (child))
                return field;
    return nullptr;
}

// The real dialogs behind the patch manager's commands. Kept apart and thin: which texts they show is decided by
// the manager, where tests can reach it.
PatchManager::Dialogs PatchManager::Dialogs::onScreen()
{
    Dialogs dialogs;

    dialogs.chooseFile = [] (const ChooserRequest& request, std::function<void (const juce::File&)> done)
    {
        const auto start = request.proposedFileName.isNotEmpty()
                               ? request.startFolder.getChildFile (request.proposedFileName)
                               : request.startFolder;
        auto chooser = std::make_shared<juce::FileChooser> (request.title, start, request.pattern);
        const int flags = request.saving
                              ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                    juce::FileBrowserComponent::warnAboutOverwriting
                              : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
        // The chooser must outlive its own callback.
        chooser->launchAsync (flags, [chooser, done = std::move (done)] (const juce::FileChooser& closed)
                              { done (closed.getResult()); });
        focusFileNameFieldOnceShown (25);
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
