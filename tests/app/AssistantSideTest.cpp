/*
 * Builds the whole window in a temporary home and checks the bottom bar, the save menu and the
 * patch shortcuts. RecordedDialogs swaps the patch manager's dialog callbacks for recorders, so no
 * modal dialog ever opens. The file chooser's completion is stored instead of called, so each test
 * picks which file the dialog "returns" and when. Layout checks pin exact bounds at the default
 * size, then resize the window to the minimum and to a tiny size. The shortcut test then checks
 * label text, parameter values and chat contents after each step.
 */
#include "app/AppTestHome.h"
#include "app/MainComponent.h"
#include "patches/PatchFiles.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
// Replaces the window's patch dialogs with ones that record what would have been shown.
struct RecordedDialogs
{
    // Each callback captures this, so the recorder has to be built after the window it hooks into.
    explicit RecordedDialogs (PatchManager& patches)
    {
        // The chooser only records its title and keeps done; nothing is saved or loaded until the
        // test calls pendingChooser with a file.
        patches.dialogs.chooseFile =
            [this] (const PatchManager::ChooserRequest& request, std::function<void (const juce::File&)> done)
        {
            chooserTitles.add (request.title);
            pendingChooser = std::move (done);
        };
        patches.dialogs.showWarning = [this] (const juce::String& title, const juce::String&) { warnings.add (title); };
        // Always answers discard, so a load or new patch goes ahead without asking to save;
        // questions counts how often the window asked.
        patches.dialogs.askAboutUnsavedChanges = [this] (juce::Component*, const juce::String&)
        {
            ++questions;
            return PatchManager::UnsavedChoice::discard;
        };
    }

    juce::StringArray chooserTitles, warnings;
    std::function<void (const juce::File&)> pendingChooser;
    int questions = 0;
};

TEST (AssistantSide, BottomBarSitsAlongTheBottomEdge)
{
    AppTestHome home;
    MainComponent window;
    auto& bar = window.getBottomBar();

    // Bottom-bar items sit 4 px apart. Undo spans 856–908 and redo 912–964. From the right,
    // settings ends at 1248 and starts at 1182, init ends at 1178, load spans 1062–1118, the menu
    // arrow 1040–1058 and save 980–1036.
    EXPECT_EQ (bar.patchNameLabel.getBounds(), juce::Rectangle<int> (6, 674, 158, 22));
    EXPECT_EQ (bar.undoButton.getBounds(), juce::Rectangle<int> (856, 672, 52, 26));
    EXPECT_EQ (bar.redoButton.getBounds(), juce::Rectangle<int> (912, 672, 52, 26));
    // Between them, from the left: the browser and its arrows, the colour key, then where typing goes.
    EXPECT_GT (bar.previousPatchButton.getX(), bar.patchNameLabel.getRight());
    EXPECT_GT (bar.colourKey.getX(), bar.nextPatchButton.getRight());
    EXPECT_GE (bar.colourKey.getWidth(), OwnerColourKey::preferredWidth());
    EXPECT_GT (bar.keysHint.getX(), bar.colourKey.getRight());
    EXPECT_LT (bar.keysHint.getRight(), bar.undoButton.getX());
    EXPECT_EQ (bar.settingsButton.getBounds(), juce::Rectangle<int> (1182, 672, 66, 26));
    EXPECT_EQ (bar.initButton.getBounds(), juce::Rectangle<int> (1122, 672, 56, 26));
    EXPECT_EQ (bar.loadButton.getBounds(), juce::Rectangle<int> (1062, 672, 56, 26));
    EXPECT_EQ (bar.saveMenuButton.getBounds(), juce::Rectangle<int> (1040, 672, 18, 26));
    EXPECT_EQ (bar.saveButton.getBounds(), juce::Rectangle<int> (980, 672, 56, 26));
    // The expected glyph is written as UTF-8 bytes, so the check does not depend on how the source
    // file is encoded.
    EXPECT_EQ (bar.saveMenuButton.getButtonText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xbe")));
    EXPECT_EQ (bar.saveButton.getTooltip(),
               "Save (overwrite the active patch). Use the menu for Save As / Save As Copy.");
    // The casts give the initializer list one element type, Component*, for three different widget
    // classes.
    for (auto* child : { (juce::Component*) &bar.patchNameLabel, (juce::Component*) &bar.saveButton,
                         (juce::Component*) &bar.settingsButton })
        EXPECT_TRUE (child->isVisible() && child->getParentComponent() == &window.getView());

    // In the smallest window the key and either hint still read whole.
    window.setSize (MainComponent::minimumWidth, MainComponent::minimumHeight);
    EXPECT_GE (bar.colourKey.getWidth(), OwnerColourKey::preferredWidth());
    // Each hint's text width in the label's own font must fit in the label minus a 4-pixel
    // allowance, so neither hint is cut off at the minimum size.
    for (const auto* hint : { InstrumentView::keysPlayNotesHint, InstrumentView::keysTypeInChatHint })
        EXPECT_LE (bar.keysHint.getLookAndFeel().getLabelFont (bar.keysHint).getStringWidthFloat (hint),
                   (float) bar.keysHint.getWidth() - 4.0f)
            << hint;

    // A window too small for everything squeezes the slots but never gives a negative size.
    window.setSize (100, 20);
    EXPECT_GE (bar.patchNameLabel.getWidth(), 0);
    EXPECT_GE (bar.saveButton.getHeight(), 0);
}

TEST (AssistantSide, SaveMenuItemsReachTheirOperations)
{
    AppTestHome home;
    MainComponent window;
    RecordedDialogs dialogs (window.getPatchManager());

    // Menu items are flattened to "text=id", skipping separators, so both the labels and the IDs
    // the result handler switches on are checked.
    const auto menu = BottomBar::createSaveMenu();
    juce::PopupMenu::MenuItemIterator items (menu);
    juce::StringArray names;
    while (items.next())
        if (!items.getItem().isSeparator)
            names.add (items.getItem().text + "=" + juce::String (items.getItem().itemID));
    juce::StringArray expected ("Save As...=2", "Save As Copy...=3");
    // The third label is built from UTF-8 bytes for the same reason as the arrow glyph above.
    expected.add (juce::String (juce::CharPointer_UTF8 ("Match a Sound\xe2\x80\xa6=4")));
    EXPECT_EQ (names, expected);

    // A popup menu result of 0 means it was dismissed; the handler must open no dialog for it.
    window.handleSaveMenuResult (0);
    EXPECT_TRUE (dialogs.chooserTitles.isEmpty()) << "dismissing the menu does nothing";

    window.handleSaveMenuResult (BottomBar::saveAsCopyItem);
    EXPECT_EQ (dialogs.chooserTitles, juce::StringArray ({ "Save Patch As Copy..." }));
    // The chosen name has no extension, yet copy.json appears: the save adds it. Saving a copy
    // leaves the active patch name alone.
    dialogs.pendingChooser (PatchFiles::getPatchesDirectory().getChildFile ("copy"));
    EXPECT_TRUE (PatchFiles::getPatchesDirectory().getChildFile ("copy.json").existsAsFile());
    EXPECT_EQ (window.getBottomBar().patchNameLabel.getText(), "Untitled") << "a copy keeps the current name";

    window.handleSaveMenuResult (BottomBar::saveAsItem);
    EXPECT_EQ (dialogs.chooserTitles[1], "Save Patch As...");
    // Save As, unlike Save As Copy, makes the new file the active patch, so the label takes its
    // name.
    dialogs.pendingChooser (PatchFiles::getPatchesDirectory().getChildFile ("mine"));
    EXPECT_EQ (window.getBottomBar().patchNameLabel.getText(), "mine");
}

TEST (AssistantSide, PatchShortcutsAndNameLabel)
{
    AppTestHome home;
    MainComponent window;
    RecordedDialogs dialogs (window.getPatchManager());
    auto& label = window.getBottomBar().patchNameLabel;
    EXPECT_EQ (label.getText(), "Untitled");
    EXPECT_TRUE (PatchFiles::getFactoryPatchesDirectory().getChildFile ("acid_303.json").existsAsFile())
        << "factory patches are installed at start-up";

    auto* cutoff = window.getProcessor().apvts.getParameter ("filter_cutoff");
    // The label refreshes on the window's timer, not on the parameter change, so the test pumps
    // messages for up to a second before the asterisk shows.
    cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (900.0f));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return label.getText() == "Untitled*"; }, 1000))
        << "the window's timer shows the asterisk";

    const auto command = juce::ModifierKeys::commandModifier;
    // The octave is read before the shortcuts so the test can check at the end that command keys
    // never reached the note keyboard.
    const auto octave = window.getProcessor().apvts.getRawParameterValue ("keyboard_octave")->load();
    EXPECT_TRUE (window.keyPressed (juce::KeyPress ('s', command, 's'), nullptr));
    EXPECT_EQ (dialogs.chooserTitles, juce::StringArray ({ "Save Patch As..." })) << "an unnamed patch asks for a file";
    // Completing the chooser with an empty File saves nothing, so the patch is still modified when
    // Cmd+O comes.
    dialogs.pendingChooser ({});

    EXPECT_TRUE (window.keyPressed (juce::KeyPress ('o', command, 'o'), nullptr));
    // Because the patch is still modified, loading first asks about unsaved changes. The recorder
    // answers discard, and the load chooser opens after that.
    EXPECT_EQ (dialogs.questions, 1);
    EXPECT_EQ (dialogs.chooserTitles[1], "Load Patch");
    dialogs.pendingChooser (PatchFiles::getFactoryPatchesDirectory().getChildFile ("acid_303.json"));
    EXPECT_EQ (label.getText(), "Acid 303");
    // Loading sets the cutoff from the patch: 900 Hz before, 400 Hz after.
    EXPECT_NEAR (cutoff->convertFrom0to1 (cutoff->getValue()), 400.0f, 0.05f);

    // An upper-case N with command also counts as new; it restores the default 8000 Hz cutoff and
    // leaves only the welcome message in the chat.
    EXPECT_TRUE (window.keyPressed (juce::KeyPress ('N', command, 'N'), nullptr));
    EXPECT_EQ (label.getText(), "Untitled");
    EXPECT_NEAR (cutoff->convertFrom0to1 (cutoff->getValue()), 8000.0f, 0.05f);
    ASSERT_EQ (window.getChatPanel().getMessages().size(), 1u);
    EXPECT_EQ (window.getChatPanel().getMessages()[0].text, ChatPanel::createWelcomeMessage().text);

    EXPECT_EQ (window.getProcessor().apvts.getRawParameterValue ("keyboard_octave")->load(), octave)
        << "Cmd+S, Cmd+O and Cmd+N play no note and change no octave";
}
} // namespace
