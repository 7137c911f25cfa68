#include "EditorFixture.h"

#include "editor/SettingsDialog.h"
#include "editor/SynthPanel.h"
#include "midi/FakeMidiDevices.h"
#include "midi/MidiManager.h"
#include "midi/MidiMappingsFile.h"
#include "support/MessagePump.h"
#include "support/ModelServer.h"
#include "support/PaintedImage.h"
#include "support/TemporaryHome.h"
#include "ui/Theme.h"

namespace
{
// The settings dialog opened on its MIDI tab, over a MIDI manager on a fake device list whose mappings start
// in its settings file, as after an earlier run.
class SettingsMidiTabTest : public EditorFixture
{
protected:
    SettingsMidiTabTest()
    {
        devices.plugIn ("hw:keys", "Keystation 49");
        devices.plugIn ("hw:pads", "Pad Controller");
        settingsFile.getParentDirectory().createDirectory();
        settingsFile.replaceWithText (juce::JSON::toString (MidiMappingsFile::toJson (
            { { { 1, "osc_mix" }, { 74, "filter_cutoff" }, { 75, "filter_cutoff" }, { 71, "filter_resonance" } },
              { "hw:pads" } })));
        midi = std::make_unique<MidiManager> (processor.apvts, devices.makePort(), nullptr, settingsFile);
        midi->openRememberedDevices();

        // As the main window does: every removed mapping redraws the knobs' MIDI dots.
        panel.setMidiManager (midi.get());
        midi->onMappingsCleared = [this]
        {
            ++clearedCalls;
            panel.setMidiManager (midi.get());
        };
    }

    ~SettingsMidiTabTest() override
    {
        dialog.reset();
        panel.setMidiManager (nullptr);
        midi.reset();
    }

    SettingsMidiTab& openMidiTab()
    {
        settings.ollamaBaseUrl = server.getBaseUrl();
        dialog = std::make_unique<SettingsDialog> (settings, midi.get(), nullptr,
                                                   ApiKeyValidator::Hosts{ server.getBaseUrl(), server.getBaseUrl() });
        pumpMessagesUntil ([&] { return dialog->getAiTab().statusLabel.getText() != "Status: Checking..."; });
        dialog->midiTabButton.triggerClick();
        pumpMessagesUntil ([] { return false; }, 20);
        EXPECT_EQ (dialog->getCurrentTab(), SettingsDialog::midiTab);
        return *dialog->getMidiTab();
    }

    // A real press and release on a list row, `x` pixels from the row's left edge.
    static void clickRow (juce::ListBox& list, int row, int x = 20)
    {
        auto* rows = list.getViewport()->getViewedComponent();
        ASSERT_NE (rows, nullptr);
        auto* rowComponent = rows->getComponentAt (x, row * list.getRowHeight() + 10);
        ASSERT_NE (rowComponent, rows) << "row " << row;
        ASSERT_NE (rowComponent, nullptr) << "row " << row;
        const juce::Point<float> at ((float) x, 10.0f);
        const auto now = juce::Time::getCurrentTime();
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent down (source, at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                     rowComponent, rowComponent, now, at, now, 1, false);
        rowComponent->mouseDown (down);
        rowComponent->mouseUp (down.withNewPosition (at));
    }

    std::map<int, juce::String> mappingsInFile() const { return MidiMappingsFile::read (settingsFile).ccMappings; }

    bool knobShowsMapping (const juce::String& id) const
    {
        for (auto* knob : panel.getKnobs())
            if (knob->getParameterId() == id)
                return knob->getMidiIndicator().isMapped();
        ADD_FAILURE() << "no knob for " << id;
        return false;
    }

    TemporaryHome home;
    ModelServer server;
    AiSettings settings;
    FakeMidiDevices devices;
    juce::File settingsFile = home.tembraFolder().getChildFile ("midi_mappings.json");
    std::unique_ptr<MidiManager> midi;
    SynthPanel panel;
    std::unique_ptr<SettingsDialog> dialog;
    int clearedCalls = 0;
};
} // namespace

TEST_F (SettingsMidiTabTest, TheTabListsTheDevicesAndTheMappingsInControllerOrder)
{
    auto& tab = openMidiTab();
    EXPECT_FALSE (dialog->getAiTab().isVisible());
    for (juce::Component* c : { (juce::Component*) &tab.deviceList, (juce::Component*) &tab.mappingList,
                                (juce::Component*) &tab.clearButton })
        EXPECT_TRUE (c->isVisible() && c->getParentComponent()->isVisible());
    EXPECT_EQ (tab.clearButton.getButtonText(), "Clear All Mappings");
    EXPECT_EQ (tab.clearButton.getWidth(), 150);
    EXPECT_EQ (tab.deviceList.getRowHeight(), 28);

    ASSERT_EQ (tab.deviceModel.getNumRows(), 2);
    EXPECT_EQ (tab.deviceModel.getDevices()[0].name, "Keystation 49");
    EXPECT_EQ (tab.deviceModel.getDevices()[1].name, "Pad Controller");
    using Mapping = std::pair<int, juce::String>;
    EXPECT_EQ (tab.mappingModel.getMappings(),
               (std::vector<Mapping>{
                   { 1, "osc_mix" }, { 71, "filter_resonance" }, { 74, "filter_cutoff" }, { 75, "filter_cutoff" } }));

    // The enabled device's row is cyan, the other's is not; every mapping row carries a red "X" at its end.
    const auto image = PaintedImage::paint (*dialog);
    const auto rowArea = [&] (juce::ListBox& list, int row)
    { return dialog->getLocalArea (&list, list.getRowPosition (row, true)); };
    EXPECT_EQ (PaintedImage::countHue (image, Theme::accentCyan, rowArea (tab.deviceList, 0)), 0);
    EXPECT_GT (PaintedImage::countHue (image, Theme::accentCyan, rowArea (tab.deviceList, 1)), 20);
    for (int row = 0; row < 3; ++row)
    {
        const auto area = rowArea (tab.mappingList, row);
        EXPECT_GT (PaintedImage::countHue (image, Theme::error, area.withLeft (area.getRight() - 40)), 5) << row;
        EXPECT_EQ (PaintedImage::countHue (image, Theme::error, area.withWidth (area.getWidth() - 40)), 0) << row;
    }

    // Devices plugged in while the dialog was closed show when the tab is shown again.
    devices.plugIn ("hw:drums", "Drum Pads");
    midi->checkForDeviceChanges();
    dialog->switchTab (SettingsDialog::aiTab);
    dialog->switchTab (SettingsDialog::midiTab);
    EXPECT_EQ (tab.deviceModel.getNumRows(), 3);
}

TEST_F (SettingsMidiTabTest, ClickingADeviceSwitchesItOnOrOffAndTheChoiceIsKept)
{
    auto& tab = openMidiTab();
    ASSERT_FALSE (midi->isDeviceEnabled ("hw:keys"));
    ASSERT_TRUE (devices.isOpen ("hw:pads"));

    clickRow (tab.deviceList, 0);
    EXPECT_TRUE (midi->isDeviceEnabled ("hw:keys"));
    EXPECT_TRUE (devices.isOpen ("hw:keys"));

    clickRow (tab.deviceList, 1);
    EXPECT_FALSE (midi->isDeviceEnabled ("hw:pads"));
    EXPECT_FALSE (devices.isOpen ("hw:pads"));

    const auto image = PaintedImage::paint (*dialog);
    const auto area = dialog->getLocalArea (&tab.deviceList, tab.deviceList.getRowPosition (0, true));
    EXPECT_GT (PaintedImage::countHue (image, Theme::accentCyan, area), 20) << "the switched-on row turns cyan";

    const auto stored = MidiMappingsFile::read (settingsFile).enabledDeviceIds;
    EXPECT_EQ (stored, (std::vector<juce::String>{ "hw:keys" })) << "saved at once, no OK needed";
    dialog->cancel();
    EXPECT_TRUE (midi->isDeviceEnabled ("hw:keys")) << "Cancel does not undo a device switch";
}

TEST_F (SettingsMidiTabTest, TheXRemovesItsOwnRowAndClearAllRemovesEveryMapping)
{
    auto& tab = openMidiTab();
    const int width = tab.mappingList.getVisibleRowWidth();
    ASSERT_TRUE (knobShowsMapping ("filter_cutoff"));

    clickRow (tab.mappingList, 3, width - 60);
    EXPECT_EQ (midi->getAllMappings().size(), 4u) << "a click on the text removes nothing";

    // Row 3 is CC 75; CC 74 drives the same knob and must stay.
    clickRow (tab.mappingList, 3, width - 15);
    const std::map<int, juce::String> afterOne{ { 1, "osc_mix" }, { 71, "filter_resonance" }, { 74, "filter_cutoff" } };
    EXPECT_EQ (midi->getAllMappings(), afterOne);
    EXPECT_EQ (mappingsInFile(), afterOne);
    EXPECT_EQ (tab.mappingModel.getNumRows(), 3);
    EXPECT_EQ (clearedCalls, 1);
    EXPECT_TRUE (knobShowsMapping ("filter_cutoff")) << "still driven by CC 74";

    clickRow (tab.mappingList, 2, width - 15);
    EXPECT_FALSE (knobShowsMapping ("filter_cutoff")) << "the knob's dot goes with its last mapping";
    EXPECT_TRUE (knobShowsMapping ("filter_resonance"));

    tab.clearButton.triggerClick();
    pumpMessagesUntil ([] { return false; }, 20);
    EXPECT_TRUE (midi->getAllMappings().empty());
    EXPECT_TRUE (mappingsInFile().empty());
    EXPECT_EQ (tab.mappingModel.getNumRows(), 0);
    EXPECT_FALSE (knobShowsMapping ("filter_resonance"));
    EXPECT_EQ (clearedCalls, 3);
}

TEST_F (SettingsMidiTabTest, ADialogWithoutAMidiManagerHasNoMidiTab)
{
    settings.ollamaBaseUrl = server.getBaseUrl();
    SettingsDialog plain (settings, nullptr, nullptr,
                          ApiKeyValidator::Hosts{ server.getBaseUrl(), server.getBaseUrl() });
    pumpMessagesUntil ([&] { return plain.getAiTab().statusLabel.getText() != "Status: Checking..."; });
    EXPECT_EQ (plain.getMidiTab(), nullptr);
    EXPECT_FALSE (plain.midiTabButton.isVisible());
    plain.switchTab (SettingsDialog::midiTab);
    EXPECT_EQ (plain.getCurrentTab(), SettingsDialog::aiTab);
    EXPECT_TRUE (plain.getAiTab().isVisible());
}

// Two blank boxes tell a user nothing: each list has a heading, and an empty one says why it is empty.
TEST_F (SettingsMidiTabTest, EmptyListsSayWhyTheyAreEmpty)
{
    auto& tab = openMidiTab();
    EXPECT_EQ (tab.deviceListEmptyText(), "");
    EXPECT_EQ (tab.mappingListEmptyText(), "");

    devices.unplug ("hw:keys");
    devices.unplug ("hw:pads");
    midi->checkForDeviceChanges();
    tab.clearButton.onClick();
    EXPECT_TRUE (tab.deviceListEmptyText().startsWith ("No MIDI inputs found")) << tab.deviceListEmptyText();
    EXPECT_TRUE (tab.mappingListEmptyText().contains ("MIDI Learn")) << tab.mappingListEmptyText();

    // Text on the dark list: light pixels where otherwise there would be none.
    const auto image = PaintedImage::paint (*dialog);
    for (auto* list : { &tab.deviceList, &tab.mappingList })
    {
        const auto area = dialog->getLocalArea (list, list->getLocalBounds());
        int light = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                light += image.getPixelAt (x, y).getBrightness() > 0.45f ? 1 : 0;
        EXPECT_GT (light, 20) << "the empty-list line is painted";
    }
}
