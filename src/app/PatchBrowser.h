#pragma once

#include "patches/PatchLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The patch list that opens from the patch bar: a filter field (typing narrows the list at once), a category
// choice and one row per patch with its name and category. One click on a row chooses it; Return in the filter
// field chooses the first row shown.
class PatchBrowser : public juce::Component, private juce::ListBoxModel
{
public:
    static constexpr int preferredWidth = 340, preferredHeight = 420;
    static constexpr int allCategoriesId = 1;

    PatchBrowser();
    ~PatchBrowser() override;

    // Shows `entries`, marking the one for `current`; keeps what is typed and the chosen category.
    void setEntries (std::vector<PatchLibrary::Entry> entries, const juce::File& current);
    // The chosen patch; the browser stays as it is, its owner decides whether to close it.
    std::function<void (const PatchLibrary::Entry&)> onChoose;
    // Esc in the filter field, or a mouse press anywhere else in the window: the owner closes the browser.
    std::function<void()> onDismiss;
    // The button that opens and closes the browser: a press on it is its own toggle, not a press elsewhere.
    void setOpener (juce::Component* button) noexcept { opener = button; }

    // Shows only `category` ("Bass", ...); empty shows every category.
    void showCategory (const juce::String& category);

    juce::TextEditor& getFilterField() noexcept { return filterField; }
    juce::ComboBox& getCategoryBox() noexcept { return categoryBox; }
    juce::ListBox& getList() noexcept { return list; }
    const std::vector<PatchLibrary::Entry>& getShownEntries() const noexcept { return shown; }

    void resized() override;
    void paint (juce::Graphics&) override;
    void visibilityChanged() override;
    // Sees every mouse press while the browser is shown, its own and the rest of the desktop's.
    void mouseDown (const juce::MouseEvent&) override;

private:
    void refilter();
    juce::String chosenCategory() const;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;

    std::vector<PatchLibrary::Entry> all, shown;
    juce::File current;
    juce::Component* opener = nullptr;
    juce::TextEditor filterField;
    juce::ComboBox categoryBox;
    juce::ListBox list{ "Patches", this };
    juce::Label emptyNote;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchBrowser)
};
