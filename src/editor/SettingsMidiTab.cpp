/*
 * Shows the MIDI input devices and the controller mappings in two list boxes, each driven by its
 * own model that keeps a copy of what the MIDI manager reports. Clicks go from the list box to its
 * model, which calls the manager and then redraws from the manager's current state. refresh
 * re-reads both copies and must follow any change made elsewhere. Headings are painted under the
 * children, and each list's empty text is painted over them.
 */
#include "editor/SettingsMidiTab.h"

#include "ui/Fonts.h"
#include "ui/Theme.h"

SettingsMidiTab::SettingsMidiTab (MidiManager& manager) :
    deviceModel (manager, deviceList), mappingModel (manager, mappingList), midiManager (manager)
{
    // Both models are cast to the base pointer type so the two pairs share one type and can sit in
    // one initializer list.
    for (auto [list, model] : { std::pair{ &deviceList, (juce::ListBoxModel*) &deviceModel },
                                std::pair{ &mappingList, (juce::ListBoxModel*) &mappingModel } })
    {
        list->setModel (model);
        list->setRowHeight (28);
        list->setColour (juce::ListBox::backgroundColourId, Theme::panelDark);
        addAndMakeVisible (*list);
    }

    clearButton.setColour (juce::TextButton::buttonColourId, Theme::panelDark);
    clearButton.setColour (juce::TextButton::textColourOffId, Theme::error);
    // Clearing goes to the manager first; refresh then empties the mapping copy so the list stops
    // showing rows that no longer exist.
    clearButton.onClick = [this]
    {
        midiManager.clearAllMappings();
        refresh();
    };
    addAndMakeVisible (clearButton);
    // Fills both lists once at construction, so they are not blank before the tab is first shown.
    refresh();
}

SettingsMidiTab::~SettingsMidiTab()
{
    // The list boxes outlive the models declared after them only until here; never let them paint without one.
    deviceList.setModel (nullptr);
    mappingList.setModel (nullptr);
}

void SettingsMidiTab::refresh()
{
    // Each model re-reads first so that updateContent asks it for the new row count; the order
    // matters, because the other order shows stale rows.
    deviceModel.refresh();
    deviceList.updateContent();
    deviceList.repaint();
    mappingModel.refresh();
    mappingList.updateContent();
    mappingList.repaint();
    repaint();
}

juce::String SettingsMidiTab::deviceListEmptyText() const
{
    // Returns text only when the model's copy holds no devices, so the hint disappears as soon as
    // one row exists.
    return deviceModel.getDevices().isEmpty() ? "No MIDI inputs found. Connect a MIDI device; it appears here." : "";
}

juce::String SettingsMidiTab::mappingListEmptyText() const
{
    return mappingModel.getMappings().empty() ? "No mappings yet. Right-click a knob and choose MIDI Learn." : "";
}

void SettingsMidiTab::resized()
{
    // The stack has fixed sizes: 20 for a heading, 100 for devices, a 6 gap, 20, 120 for mappings,
    // 6, then a 24 row whose right 150 px hold the button, 296 px in all. Anything below that is
    // left empty.
    auto area = getLocalBounds();
    inputsHeadingArea = area.removeFromTop (20);
    deviceList.setBounds (area.removeFromTop (100));
    area.removeFromTop (6);
    mappingsHeadingArea = area.removeFromTop (20);
    mappingList.setBounds (area.removeFromTop (120));
    area.removeFromTop (6);
    clearButton.setBounds (area.removeFromTop (24).removeFromRight (150));
}

void SettingsMidiTab::paint (juce::Graphics& g)
{
    g.setFont (Fonts::bold (13.0f));
    g.setColour (Theme::textPrimary);
    g.drawFittedText (inputsHeading, inputsHeadingArea, juce::Justification::centredLeft, 1, 0.9f);
    g.drawFittedText (mappingsHeading, mappingsHeadingArea, juce::Justification::centredLeft, 1, 0.9f);
}

// The hints are drawn here rather than in paint because the list boxes fill their own backgrounds
// and would cover anything painted beneath them.
void SettingsMidiTab::paintOverChildren (juce::Graphics& g)
{
    g.setFont (Fonts::italic (12.0f));
    g.setColour (Theme::textSecondary);
    for (const auto& [list, text] :
         { std::pair{ &deviceList, deviceListEmptyText() }, std::pair{ &mappingList, mappingListEmptyText() } })
        if (text.isNotEmpty())
            g.drawFittedText (text, list->getBounds().reduced (10, 6), juce::Justification::centredLeft, 2, 1.0f);
}

//======================================================================================================================
void SettingsMidiTab::DeviceListModel::refresh()
{
    // Keeps a copy so row indices stay the same between repaints until the next refresh.
    devices = midiManager.getAvailableDevices();
}

void SettingsMidiTab::DeviceListModel::toggleRow (int row)
{
    // Clicks below the last row, or on a row index from before a refresh that shrank the list, are
    // ignored.
    if (!juce::isPositiveAndBelow (row, devices.size()))
        return;
    const auto identifier = devices[row].identifier;
    if (midiManager.isDeviceEnabled (identifier))
        midiManager.disableDevice (identifier);
    else
        midiManager.enableDevice (identifier);
    // Only this row is repainted, since toggling changes the row's look but not how many rows
    // there are.
    listBox.repaintRow (row);
}

void SettingsMidiTab::DeviceListModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    if (!juce::isPositiveAndBelow (row, devices.size()))
        return;
    const auto& device = devices.getReference (row);
    // Whether a device is on is asked from the manager at each paint rather than stored in the
    // copy, so it never goes stale.
    const bool enabled = midiManager.isDeviceEnabled (device.identifier);
    g.setFont (Fonts::plain (13.0f));
    g.setColour (enabled ? Theme::accentCyan : Theme::textSecondary);
    // Disabled rows get three spaces in place of the enabled marker, so the device names stay
    // roughly in line.
    const auto text = (enabled ? juce::String::fromUTF8 ("\xe2\x9c\x93 ") : juce::String ("   ")) + device.name;
    g.drawText (text, 8, 0, width - 16, height, juce::Justification::centredLeft, true);
}

void SettingsMidiTab::DeviceListModel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    toggleRow (row);
}

//======================================================================================================================
void SettingsMidiTab::MappingListModel::refresh()
{
    // The manager's mappings are copied into a vector so a row number picks one controller and
    // parameter pair by index.
    mappings.clear();
    for (const auto& [controller, paramId] : midiManager.getAllMappings())
        mappings.emplace_back (controller, paramId);
}

void SettingsMidiTab::MappingListModel::clickRow (int row, int x, int rowWidth)
{
    // Only clicks in the rightmost 40 px count. With a 300 px row, x from 261 to 299 removes the
    // mapping and x 260 does nothing. The "X" drawn at 270 to 292 lies inside that zone.
    if (!juce::isPositiveAndBelow (row, (int) mappings.size()) || x <= rowWidth - 40)
        return;
    // By controller, not by parameter: with two controllers on one parameter the row's own one must go.
    midiManager.clearController (mappings[(size_t) row].first);
    // The copy, the row count and the drawing are all renewed here because the removed row has to
    // disappear at once.
    refresh();
    listBox.updateContent();
    listBox.repaint();
}

void SettingsMidiTab::MappingListModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    if (!juce::isPositiveAndBelow (row, (int) mappings.size()))
        return;
    const auto& [controller, paramId] = mappings[(size_t) row];
    g.setFont (Fonts::plain (13.0f));
    g.setColour (Theme::textPrimary);
    // The text stops 80 px short of the edge so a long parameter id is cut off before it reaches
    // the "X".
    g.drawText ("CC " + juce::String (controller) + "  ->  " + paramId, 8, 0, width - 80, height,
                juce::Justification::centredLeft, true);
    g.setColour (Theme::error);
    g.drawText ("X", width - 30, 0, 22, height, juce::Justification::centred, false);
}

void SettingsMidiTab::MappingListModel::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    // The event is converted to list-box coordinates and measured against the visible row width,
    // the same frame that the 40 px zone in clickRow assumes.
    const auto inRow = event.getEventRelativeTo (&listBox);
    clickRow (row, inRow.x, listBox.getVisibleRowWidth());
}
