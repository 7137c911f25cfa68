/*
 * A pop-up patch picker. The constructor wires the filter field, the category box and the list to
 * refilter, onChoose and onDismiss. setEntries stores the full entry set and the current file, and
 * refilter rebuilds `shown` from the typed text and chosen category, then reselects the current
 * patch's row. The list box reads `shown` only through the ListBoxModel overrides, so `shown` must
 * be rebuilt before updateContent. While visible, it hears every desktop mouse press and calls
 * onDismiss for a press elsewhere in its own window, except on the opener.
 */
#include "app/PatchBrowser.h"

#include "ui/Fonts.h"
#include "ui/Theme.h"

PatchBrowser::PatchBrowser()
{
    filterField.setTextToShowWhenEmpty ("Type to filter", Theme::textSecondary);
    filterField.setTitle ("Filter patches");
    filterField.setColour (juce::TextEditor::backgroundColourId, Theme::background);
    filterField.setColour (juce::TextEditor::textColourId, Theme::textPrimary);
    // Every keystroke refilters, so the list follows the text with no delay and no explicit search
    // step.
    filterField.onTextChange = [this] { refilter(); };
    filterField.onReturnKey = [this]
    {
        // Return picks the first shown row, which need not be the highlighted current patch; an
        // empty result list makes Return do nothing.
        if (!shown.empty() && onChoose)
            onChoose (shown.front());
    };
    filterField.onEscapeKey = [this]
    {
        if (onDismiss)
            onDismiss();
    };
    addAndMakeVisible (filterField);

    categoryBox.setTitle ("Category");
    // Category ids are the library's category index shifted by allCategoriesId + 1, so with
    // allCategoriesId 1 the category at index 2 gets id 4; showCategory and chosenCategory undo
    // exactly this shift.
    categoryBox.addItem ("All categories", allCategoriesId);
    for (int index = 0; index < PatchLibrary::categories().size(); ++index)
        categoryBox.addItem (PatchLibrary::categories()[index], allCategoriesId + 1 + index);
    // No notification here, so construction does not run refilter before any entries have been
    // set.
    categoryBox.setSelectedId (allCategoriesId, juce::dontSendNotification);
    categoryBox.onChange = [this] { refilter(); };
    addAndMakeVisible (categoryBox);

    list.setRowHeight (24);
    list.setColour (juce::ListBox::backgroundColourId, Theme::background);
    list.setTitle ("Patches");
    addAndMakeVisible (list);

    emptyNote.setText ("No patch matches.", juce::dontSendNotification);
    emptyNote.setJustificationType (juce::Justification::centredTop);
    emptyNote.setColour (juce::Label::textColourId, Theme::textSecondary);
    emptyNote.setInterceptsMouseClicks (false, false);
    // Hidden until refilter finds no match; it ignores mouse clicks so presses over it still reach
    // the list beneath.
    addChildComponent (emptyNote);
}

PatchBrowser::~PatchBrowser()
{
    // Also removed here because the browser can be destroyed while still visible, in which case
    // visibilityChanged never ran with it hidden and the desktop would keep a pointer to a dead
    // listener.
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    // The list was built with this object as its model; clearing it stops the list calling back
    // into a browser that is being torn down.
    list.setModel (nullptr);
}

void PatchBrowser::setEntries (std::vector<PatchLibrary::Entry> entries, const juce::File& currentFile)
{
    // The typed filter and the chosen category are left alone, so the new entries come up already
    // narrowed by them.
    all = std::move (entries);
    current = currentFile;
    refilter();
}

void PatchBrowser::showCategory (const juce::String& category)
{
    const auto index = PatchLibrary::categories().indexOf (category);
    // An unknown or empty category gives index -1 and falls back to all categories; the
    // synchronous notification runs onChange, so the list is refiltered before this returns.
    categoryBox.setSelectedId (index < 0 ? allCategoriesId : allCategoriesId + 1 + index, juce::sendNotificationSync);
}

juce::String PatchBrowser::chosenCategory() const
{
    const auto id = categoryBox.getSelectedId();
    // Reverses the id shift: id 4 maps to index 4 - 1 - 1 = 2; the "All categories" id yields an
    // empty string, which is passed to the filter as no category.
    return id > allCategoriesId ? PatchLibrary::categories()[id - allCategoriesId - 1] : juce::String();
}

void PatchBrowser::refilter()
{
    // Always rebuilt from the full set `all`, never narrowed from the previous `shown`, so
    // deleting typed characters widens the list again.
    shown = PatchLibrary::filter (all, filterField.getText(), chosenCategory());
    // Must follow the rebuild of `shown` so getNumRows reports the new count.
    list.updateContent();
    list.deselectAllRows();
    // Only the first row whose file matches `current` is selected; if the current patch is
    // filtered out, no row stays selected.
    for (size_t row = 0; row < shown.size(); ++row)
        if (shown[row].file == current)
        {
            list.selectRow ((int) row, false, true);
            break;
        }
    emptyNote.setVisible (shown.empty());
    list.repaint();
}

void PatchBrowser::visibilityChanged()
{
    // A floating list closes when the user turns to something else, as a menu does.
    if (isVisible())
        juce::Desktop::getInstance().addGlobalMouseListener (this);
    else
        juce::Desktop::getInstance().removeGlobalMouseListener (this);

    // Typing starts filtering at once, as a search field should.
    if (isShowing())
        filterField.grabKeyboardFocus();
}

void PatchBrowser::mouseDown (const juce::MouseEvent& event)
{
    auto* target = event.eventComponent;
    if (!isVisible() || target == nullptr || target == this || isParentOf (target))
        return;
    if (opener != nullptr && (target == opener || opener->isParentOf (target)))
        return;
    // Other windows (the category box's menu, a dialog) are no press in this one.
    if (target->getTopLevelComponent() != getTopLevelComponent())
        return;
    if (onDismiss)
        onDismiss();
}

void PatchBrowser::resized()
{
    // Stacks, inside an 8 px margin, the 26 px filter, a 6 px gap, the 26 px category box, another
    // gap and the list; at the preferred 340 x 420 the list gets 324 x 340.
    auto area = getLocalBounds().reduced (8);
    filterField.setBounds (area.removeFromTop (26));
    area.removeFromTop (6);
    categoryBox.setBounds (area.removeFromTop (26));
    area.removeFromTop (6);
    list.setBounds (area);
    // The note sits over the list's own area, 12 px down from its top, so it shows where rows
    // would be.
    emptyNote.setBounds (area.withTrimmedTop (12));
}

void PatchBrowser::paint (juce::Graphics& g)
{
    g.fillAll (Theme::panelDark);
    g.setColour (Theme::inactive);
    g.drawRect (getLocalBounds());
}

int PatchBrowser::getNumRows()
{
    return (int) shown.size();
}

void PatchBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A row index outside `shown` paints nothing.
    if (row < 0 || row >= (int) shown.size())
        return;
    const auto& entry = shown[(size_t) row];
    if (selected)
        g.fillAll (Theme::panel);

    auto area = juce::Rectangle<int> (0, 0, width, height).reduced (6, 0);
    // Entries that are not factory patches get " (yours)" after their category.
    const auto detail = entry.factory ? entry.category : entry.category + " (yours)";
    g.setFont (Fonts::plain (12.0f));
    g.setColour (Theme::textSecondary);
    // The category text gets its measured width plus 4 px, but never more than half the row; in a
    // row 300 px wide (288 after padding) it is capped at 144.
    const auto detailWidth = juce::jmin (area.getWidth() / 2, Fonts::plain (12.0f).getStringWidth (detail) + 4);
    // removeFromRight takes the category's space first, so the name is drawn in what remains and
    // is clipped before it reaches the category.
    g.drawText (detail, area.removeFromRight (detailWidth), juce::Justification::centredRight, true);

    g.setFont (Fonts::plain (14.0f));
    g.setColour (selected ? Theme::accentCyan : Theme::textPrimary);
    g.drawText (entry.name, area, juce::Justification::centredLeft, true);
}

void PatchBrowser::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (row >= 0 && row < (int) shown.size() && onChoose)
        onChoose (shown[(size_t) row]);
}

// Return with the list itself focused chooses that row, whereas Return in the filter field chooses
// the first row.
void PatchBrowser::returnKeyPressed (int row)
{
    if (row >= 0 && row < (int) shown.size() && onChoose)
        onChoose (shown[(size_t) row]);
}
