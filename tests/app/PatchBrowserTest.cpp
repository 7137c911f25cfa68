/*
 * Drives the patch browser of a full main window through its public accessors and hand-built mouse
 * events. The tests check where the browser sits, category and text filtering, one-click loading
 * behind the unsaved-changes question, next and previous stepping with wraparound, a broken file
 * reported as a warning, and closing on presses outside it. The fixture swaps the patch manager's
 * dialog callbacks for recorders: questions are counted and answered from a field the test sets,
 * and warnings are kept by title. Filter helpers set the text and then pump the message loop, so
 * the browser has seen the change before its shown entries are read.
 */
#include "app/AppTestHome.h"
#include "app/MainComponent.h"
#include "patches/PatchFiles.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
// Keeps the browser's display order, so a comparison against a literal array checks order as well
// as membership.
juce::StringArray shownNames (const PatchBrowser& browser)
{
    juce::StringArray names;
    for (const auto& entry : browser.getShownEntries())
        names.add (entry.name);
    return names;
}

// Looks for the visible child of the list's viewed component whose top equals row times the row
// height, so row 0 is the child at y 0. It then calls that child's mouseDown and mouseUp directly,
// with no real input, at its centre.
void clickRow (PatchBrowser& browser, int row)
{
    // The list's row components (the framework hands out only custom ones) sit one row height apart.
    auto& list = browser.getList();
    juce::Component* rowComponent = nullptr;
    for (auto* child : list.getViewport()->getViewedComponent()->getChildren())
        if (child->isVisible() && child->getY() == row * list.getRowHeight())
            rowComponent = child;
    // A fatal assertion in a void helper only returns from the helper, so the calling test carries
    // on after reporting a row that is not on screen.
    ASSERT_NE (rowComponent, nullptr) << "row " << row << " is not on screen";
    const auto position = rowComponent->getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    // Built in the row's own coordinates, with the left button held and a click count of 1, so the
    // row sees a single plain left click.
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), position,
                                  juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, rowComponent,
                                  rowComponent, now, position, now, 1, false);
    rowComponent->mouseDown (event);
    // The release reuses the press position, so the row sees no movement between down and up.
    rowComponent->mouseUp (event.withNewPosition (position));
}

// A mouse press on `target` as the browser, listening to every press on the desktop, hears of it.
void pressOn (PatchBrowser& browser, juce::Component& target)
{
    const auto position = target.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    // The event goes to the browser's own mouseDown, not the target's, with the target as event
    // component, so the browser must tell inside from outside by the event's component alone.
    browser.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                                         juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target,
                                         &target, now, position, now, 1, false));
}

void typeFilter (PatchBrowser& browser, const juce::String& text)
{
    auto& field = browser.getFilterField();
    // Passing true makes the field send its change notification rather than changing silently.
    field.setText (text, true);
    // The condition never holds, so this simply pumps for the whole given time to let the queued
    // change reach the browser.
    pumpMessagesUntil ([&] { return false; }, 50); // the field reports its change through the message loop
}

// The whole window with its patch dialogs answered by the test.
class PatchBrowserTest : public ::testing::Test
{
protected:
    // Installs the recorders before any test body runs, so every unsaved-changes question is
    // counted and answered with answer, and every warning title lands in warnings.
    PatchBrowserTest()
    {
        auto& patches = window.getPatchManager();
        patches.dialogs.askAboutUnsavedChanges = [this] (juce::Component*, const juce::String&)
        {
            ++questions;
            return answer;
        };
        patches.dialogs.showWarning = [this] (const juce::String& title, const juce::String&) { warnings.add (title); };
    }

    // Clicks the browse button only while the browser is hidden, because that button toggles it;
    // either way the same browser reference comes back.
    PatchBrowser& openBrowser()
    {
        auto& view = window.getView();
        if (!view.getPatchBrowser().isVisible())
            window.getBottomBar().browseButton.onClick();
        return view.getPatchBrowser();
    }

    // Goes through setValueNotifyingHost with a normalised value, the path the patch manager
    // notices, and asserts the patch is now dirty before the test relies on it.
    void makeUnsavedChange()
    {
        auto* cutoff = window.getProcessor().apvts.getParameter ("filter_cutoff");
        cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (1234.0f));
        ASSERT_TRUE (window.getPatchManager().isDirty());
    }

    juce::String patchName() { return window.getPatchManager().getName(); }

    AppTestHome home;
    MainComponent window;
    int questions = 0;
    // Cancel by default, so a question the test did not expect leaves the current sound in place.
    PatchManager::UnsavedChoice answer = PatchManager::UnsavedChoice::cancel;
    juce::StringArray warnings;
};

TEST_F (PatchBrowserTest, OpensAboveThePatchBarWithTheFactoryPatchesByCategory)
{
    auto& browser = openBrowser();
    ASSERT_TRUE (browser.isVisible());
    const auto barTop = window.getBottomBar().browseButton.getY();
    EXPECT_LE (browser.getBottom(), barTop);
    EXPECT_TRUE (window.getView().getLocalBounds().contains (browser.getBounds()));
    // More than five row heights of list, so several patches are visible at once.
    EXPECT_GT (browser.getList().getHeight(), 5 * browser.getList().getRowHeight()) << "room for several rows";

    // Display names, not file names, grouped by the assistant's sound classes.
    const auto names = shownNames (browser);
    EXPECT_TRUE (names.contains ("Acid 303"));
    EXPECT_FALSE (names.contains ("acid_303"));
    juce::StringArray categories;
    for (const auto& entry : browser.getShownEntries())
        categories.addIfNotAlreadyThere (entry.category);
    // Each of the assistant's eight sound classes must hold at least one factory patch.
    for (const auto* soundClass : { "Bass", "Pad", "Lead", "Pluck", "Arp", "Keys", "FX", "Percussion" })
        EXPECT_TRUE (categories.contains (soundClass)) << "no factory patch in " << soundClass;

    browser.showCategory ("Pad");
    ASSERT_FALSE (browser.getShownEntries().empty());
    for (const auto& entry : browser.getShownEntries())
        EXPECT_EQ (entry.category, "Pad") << entry.name;

    // An empty category shows all categories again, so the text filter below searches the whole
    // library.
    browser.showCategory ({});
    typeFilter (browser, "acid");
    // "acid" matches both patches, and the bass one comes first. Adding "lead" narrows the list to
    // one, so each extra word must also match.
    EXPECT_EQ (shownNames (browser), juce::StringArray ({ "Acid 303", "Acid Lead" })) << "bass before lead";
    typeFilter (browser, "acid lead");
    EXPECT_EQ (shownNames (browser), juce::StringArray ({ "Acid Lead" }));
    typeFilter (browser, "no such sound");
    EXPECT_TRUE (browser.getShownEntries().empty());

    // A painted browser shows its rows in the window's colours without trouble.
    typeFilter (browser, "");
    // Taking a snapshot forces a full paint of the browser and its rows.
    const auto image = browser.createComponentSnapshot (browser.getLocalBounds());
    EXPECT_EQ (image.getWidth(), browser.getWidth());

    EXPECT_TRUE (window.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), nullptr));
    EXPECT_FALSE (browser.isVisible()) << "Esc closes the browser";
}

TEST_F (PatchBrowserTest, OneClickLoadsButUnsavedChangesAreAskedAboutFirst)
{
    makeUnsavedChange();
    auto& browser = openBrowser();
    typeFilter (browser, "acid 303");
    ASSERT_EQ (shownNames (browser), juce::StringArray ({ "Acid 303" }));

    answer = PatchManager::UnsavedChoice::cancel;
    // With Cancel, one question is asked and the patch stays "Untitled" and dirty.
    clickRow (browser, 0);
    EXPECT_EQ (questions, 1);
    EXPECT_EQ (patchName(), "Untitled") << "Cancel keeps the sound";
    EXPECT_TRUE (window.getPatchManager().isDirty());

    answer = PatchManager::UnsavedChoice::discard;
    // openBrowser reopens the browser only if the cancelled click closed it; Discard then loads
    // the patch and closes the browser.
    clickRow (openBrowser(), 0);
    EXPECT_EQ (questions, 2);
    EXPECT_EQ (patchName(), "Acid 303");
    EXPECT_FALSE (browser.isVisible()) << "choosing closes the browser";
    EXPECT_TRUE (warnings.isEmpty());

    // A clean patch loads without a question.
    typeFilter (openBrowser(), "init");
    clickRow (browser, 0);
    EXPECT_EQ (questions, 2);
    EXPECT_EQ (patchName(), "Init");
}

TEST_F (PatchBrowserTest, ArrowsStepThroughTheListAndAskFirstToo)
{
    // The installed library's scan order is the order the arrows step through. Three entries are
    // needed so that wrapping back to the last one is told apart from stepping back to index 0.
    const auto entries = PatchLibrary::scanInstalled();
    ASSERT_GE (entries.size(), 3u);
    auto& bar = window.getBottomBar();

    bar.nextPatchButton.onClick();
    EXPECT_EQ (patchName(), entries[0].name) << "from an unsaved sound, the first patch";
    bar.nextPatchButton.onClick();
    EXPECT_EQ (patchName(), entries[1].name);
    bar.previousPatchButton.onClick();
    // From index 1, the first press reaches index 0 and the second wraps to the last entry.
    bar.previousPatchButton.onClick();
    EXPECT_EQ (patchName(), entries.back().name) << "wraps round";
    EXPECT_EQ (questions, 0);

    makeUnsavedChange();
    answer = PatchManager::UnsavedChoice::cancel;
    // Cancel on the question leaves the last patch loaded.
    bar.nextPatchButton.onClick();
    EXPECT_EQ (questions, 1);
    EXPECT_EQ (patchName(), entries.back().name);

    // A patch file that breaks between listing and loading is a warning, and the sound stays.
    answer = PatchManager::UnsavedChoice::discard;
    auto& browser = openBrowser();
    typeFilter (browser, "acid 303");
    ASSERT_EQ (shownNames (browser), juce::StringArray ({ "Acid 303" }));
    // The file is corrupted after the browser listed it, so the failure only shows up at load
    // time.
    browser.getShownEntries().front().file.replaceWithText ("{ not json");
    clickRow (browser, 0);
    // The load fails with a "Load Failed" warning, and the name is still the patch from before,
    // not "Acid 303".
    EXPECT_EQ (warnings, juce::StringArray ({ "Load Failed" }));
    EXPECT_EQ (patchName(), entries.back().name);
}
} // namespace

TEST_F (PatchBrowserTest, APressElsewhereInTheWindowClosesItButNotOneInsideIt)
{
    auto& browser = openBrowser();
    pressOn (browser, browser.getFilterField());
    pressOn (browser, browser.getCategoryBox());
    EXPECT_TRUE (browser.isVisible()) << "presses inside the browser keep it open";

    pressOn (browser, window.getBottomBar().browseButton);
    EXPECT_TRUE (browser.isVisible()) << "the browser's own button toggles it by its click";

    // A component with no parent stands in for a separate window such as the category menu's
    // popup.
    juce::Component otherWindow;
    pressOn (browser, otherWindow);
    EXPECT_TRUE (browser.isVisible()) << "a press in another window (the category menu) is not one in this";

    pressOn (browser, window.getView().getSynthPanel());
    EXPECT_FALSE (browser.isVisible()) << "a press on the panel closes the browser";

    openBrowser();
    pressOn (browser, window.getView().getChatPanel());
    EXPECT_FALSE (browser.isVisible()) << "and so does one on the chat";
}
