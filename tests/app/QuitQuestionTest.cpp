/*
 * Checks the window's quit path. When nothing is unsaved, requestQuit and Ctrl+Q quit at once;
 * otherwise one "Save changes to <name>?" question comes first, and only Discard or a save that
 * really wrote the file ends in a quit. QuitRig replaces the patch dialogs and the window's quit
 * function with recorders. It also holds on to the file chooser's callback, so a test can answer
 * the chooser later with a file or an empty one, or leave it open.
 */
#include "app/AppTestHome.h"
#include "app/MainComponent.h"
#include "patches/PatchFiles.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

namespace
{
// The whole window with dialogs that answer as told and remember what they were asked.
struct QuitRig
{
    QuitRig()
    {
        auto& dialogs = window.getPatchManager().dialogs;
        dialogs.askAboutUnsavedChanges = [this] (juce::Component*, const juce::String& question)
        {
            questions.add (question);
            return answer;
        };
        dialogs.chooseFile = [this] (const PatchManager::ChooserRequest&, std::function<void (const juce::File&)> done)
        { pendingChooser = std::move (done); };
        dialogs.showWarning = [this] (const juce::String& title, const juce::String&) { warnings.add (title); };
        // Counts quit calls rather than ending the process, so a test can see whether and how
        // often a quit happened.
        window.quit = [this] { ++quits; };
    }

    void turnCutoff (float hz)
    {
        auto* cutoff = window.getProcessor().apvts.getParameter ("filter_cutoff");
        cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (hz));
    }

    AppTestHome home;
    MainComponent window;
    PatchManager::UnsavedChoice answer = PatchManager::UnsavedChoice::cancel;
    juce::StringArray questions, warnings;
    std::function<void (const juce::File&)> pendingChooser;
    int quits = 0;
};
} // namespace

TEST (QuitQuestion, NothingUnsavedQuitsAtOnce)
{
    QuitRig rig;
    rig.window.requestQuit();
    EXPECT_EQ (rig.quits, 1);
    EXPECT_TRUE (rig.questions.isEmpty());
}

TEST (QuitQuestion, UnsavedChangesAskFirstAndOnlyASafeAnswerQuits)
{
    using Choice = PatchManager::UnsavedChoice;
    struct Case
    {
        Choice answer;
        bool quits;
    };
    // One fresh rig per answer: Cancel must not quit, and Discard must quit once, each after the
    // same single question.
    for (const auto& c : { Case{ Choice::cancel, false }, Case{ Choice::discard, true } })
    {
        QuitRig rig;
        rig.answer = c.answer;
        rig.turnCutoff (900.0f);
        rig.window.requestQuit();
        EXPECT_EQ (rig.questions, juce::StringArray ({ "Save changes to Untitled?" }));
        EXPECT_EQ (rig.quits, c.quits ? 1 : 0);
    }
}

TEST (QuitQuestion, CtrlQAsksTheSameQuestion)
{
    QuitRig rig;
    rig.turnCutoff (900.0f);
    EXPECT_TRUE (rig.window.keyPressed (juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 'q'), nullptr));
    EXPECT_EQ (rig.questions, juce::StringArray ({ "Save changes to Untitled?" }));
    EXPECT_EQ (rig.quits, 0);
}

TEST (QuitQuestion, SaveQuitsOnlyOnceThePatchIsWritten)
{
    QuitRig rig;
    rig.answer = PatchManager::UnsavedChoice::save;
    rig.turnCutoff (900.0f);

    // An unnamed patch asks for a file first; cancelling that chooser keeps the window.
    rig.window.requestQuit();
    ASSERT_TRUE (rig.pendingChooser != nullptr);
    // std::exchange clears the stored callback before calling it, so a callback that opens a new
    // chooser can store its own. An empty File stands for a cancelled chooser.
    std::exchange (rig.pendingChooser, nullptr) ({});
    EXPECT_EQ (rig.quits, 0);

    rig.window.requestQuit();
    ASSERT_TRUE (rig.pendingChooser != nullptr);
    // The question count is 2 and not 3: one for each of the first two requests, and none for this
    // repeat while the chooser is still open.
    rig.window.requestQuit(); // a second close while the chooser is open asks nothing more
    EXPECT_EQ (rig.questions.size(), 2);
    const auto file = PatchFiles::getPatchesDirectory().getChildFile ("kept.json");
    std::exchange (rig.pendingChooser, nullptr) (file);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (rig.quits, 1);
}

TEST (QuitQuestion, AFailedSaveKeepsTheWindowOpen)
{
    QuitRig rig;
    rig.turnCutoff (900.0f);
    const auto file = PatchFiles::getPatchesDirectory().getChildFile ("bound.json");
    // Ctrl+S on the unnamed patch opens the chooser. Answering with bound.json names the patch
    // "bound", so the later question uses that name and Save needs no chooser.
    ASSERT_TRUE (rig.window.keyPressed (juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 's'), nullptr));
    ASSERT_TRUE (rig.pendingChooser != nullptr);
    std::exchange (rig.pendingChooser, nullptr) (file);
    ASSERT_EQ (rig.window.getPatchManager().getName(), "bound");

    // The disk runs full: the quick save behind "Save" fails.
    rig.turnCutoff (1500.0f);
    rig.answer = PatchManager::UnsavedChoice::save;
    {
        // The limit lasts only for this block, so the quick save during the quit hits a 1024-byte
        // write limit and fails, and is lifted before the checks below.
        FileSizeLimit limit (1024);
        rig.window.requestQuit();
    }

    EXPECT_EQ (rig.questions, juce::StringArray ({ "Save changes to bound?" }));
    EXPECT_EQ (rig.warnings, juce::StringArray ({ "Save Failed" }));
    EXPECT_EQ (rig.quits, 0);
}
