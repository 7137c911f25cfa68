/*
 * Checks that the patch manager finds the text field that names the file inside a JUCE chooser
 * dialog, both in save and open mode, and that it returns null for a component that holds no
 * chooser.
 */
#include "patches/PatchManager.h"
#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>

// The chooser's name field is what gets the keyboard focus when a chooser opens: typing must name the file.
TEST (PatchDialogs, TheFileNameFieldIsTheOneThatNamesTheFile)
{
    const auto folder = createUniqueTempFolder ("tembra-chooser");
    {
        for (const int mode :
             { (int) juce::FileBrowserComponent::saveMode, (int) juce::FileBrowserComponent::openMode })
        {
            juce::FileBrowserComponent browser (mode | juce::FileBrowserComponent::canSelectFiles, folder, nullptr,
                                                nullptr);
            juce::FileChooserDialogBox dialog ("Save Patch As...", {}, browser, false, juce::Colours::black);

            auto* field = PatchManager::Dialogs::fileNameFieldOf (dialog);
            ASSERT_NE (field, nullptr);
            field->setText ("typed name", true);
            // Typing must change the browser's selection to that name inside the shown folder,
            // which proves the field found is the one wired to the file name.
            EXPECT_EQ (browser.getSelectedFile (0), folder.getChildFile ("typed name"));
        }

        juce::Component unrelated;
        EXPECT_EQ (PatchManager::Dialogs::fileNameFieldOf (unrelated), nullptr);
    }
    folder.deleteRecursively();
}
