#pragma once

#include "midi/MidiManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

// The MIDI half of the settings dialog: the input devices, each switched on or off with a click, and the
// controller mappings, each removed with its "X" or all at once. Every change goes straight to the MIDI manager,
// which saves it; there is nothing for OK or Cancel to do here.
class SettingsMidiTab : public juce::Component
{
public:
    explicit SettingsMidiTab (MidiManager&);
    ~SettingsMidiTab() override;

    // Re-reads devices and mappings from the manager (when the tab is shown, and after every change).
    void refresh();
    void resized() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;

    static constexpr const char* inputsHeading = "MIDI inputs (click one to switch it on or off)";
    static constexpr const char* mappingsHeading = "Controller mappings";
    // What an empty list says instead of staying blank; empty while the list has rows.
    juce::String deviceListEmptyText() const;
    juce::String mappingListEmptyText() const;

    class DeviceListModel : public juce::ListBoxModel
    {
    public:
        DeviceListModel (MidiManager& m, juce::ListBox& box) : midiManager (m), listBox (box) {}
        void refresh();
        const juce::Array<juce::MidiDeviceInfo>& getDevices() const noexcept { return devices; }
        // Switches the device in this row on when it is off, off when it is on.
        void toggleRow (int row);

        int getNumRows() override { return devices.size(); }
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    private:
        MidiManager& midiManager;
        juce::ListBox& listBox;
        juce::Array<juce::MidiDeviceInfo> devices;
    };

    class MappingListModel : public juce::ListBoxModel
    {
    public:
        MappingListModel (MidiManager& m, juce::ListBox& box) : midiManager (m), listBox (box) {}
        void refresh();
        const std::vector<std::pair<int, juce::String>>& getMappings() const noexcept { return mappings; }
        // A click at `x` in a row `rowWidth` wide removes the row's mapping when it lands on the "X".
        void clickRow (int row, int x, int rowWidth);

        int getNumRows() override { return (int) mappings.size(); }
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    private:
        MidiManager& midiManager;
        juce::ListBox& listBox;
        std::vector<std::pair<int, juce::String>> mappings;
    };

    juce::ListBox deviceList, mappingList;
    juce::TextButton clearButton{ "Clear All Mappings" };
    DeviceListModel deviceModel;
    MappingListModel mappingModel;

private:
    MidiManager& midiManager;
    juce::Rectangle<int> inputsHeadingArea, mappingsHeadingArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsMidiTab)
};
