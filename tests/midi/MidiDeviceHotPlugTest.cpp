/*
 * Tests how MidiManager follows MIDI devices coming and going on a FakeMidiDevices list. Each step
 * plugs or unplugs a device, calls `checkForDeviceChanges`, then plays one note and counts the
 * callbacks that hear it. The devices the user enabled are remembered, and saved in the settings
 * file, apart from whether they are present; presence decides only whether a remembered device is
 * open. A count of 1 rather than 2 shows that a device reopened or enabled again is registered
 * once.
 */
#include "midi/MidiManagerFixture.h"

namespace
{
using Ids = std::vector<juce::String>;

class MidiDeviceHotPlugTest : public MidiManagerFixture
{
protected:
    // Plays one note-on on `device` and returns how many registered callbacks heard it; 0 when the
    // device is closed or unplugged.
    int play (const juce::String& device) { return devices.play (device, juce::MidiMessage::noteOn (1, 60, 0.5f)); }
};
} // namespace

TEST_F (MidiDeviceHotPlugTest, AnEnabledDeviceClosesWhenUnpluggedAndReopensOnceWhenPluggedBackIn)
{
    devices.plugIn ("dev-a");
    auto& midi = makeManager();
    EXPECT_TRUE (midi.enableDevice ("dev-a"));
    EXPECT_EQ (play ("dev-a"), 1);

    devices.unplug ("dev-a");
    // After the unplug, the check closes the device but keeps it among the enabled ids, so it can
    // reopen later.
    midi.checkForDeviceChanges();
    EXPECT_FALSE (devices.isOpen ("dev-a"));
    EXPECT_EQ (midi.getEnabledDeviceIds(), Ids{ "dev-a" }) << "still remembered";

    devices.plugIn ("dev-a");
    midi.checkForDeviceChanges();
    EXPECT_TRUE (devices.isOpen ("dev-a"));
    EXPECT_EQ (play ("dev-a"), 1) << "heard once, not twice";

    // Unplugged and back with a new name between two checks: the same device, left as it is.
    devices.unplug ("dev-a");
    devices.plugIn ("dev-a", "Renamed Keys");
    midi.checkForDeviceChanges();
    EXPECT_TRUE (devices.isOpen ("dev-a"));

    EXPECT_TRUE (midi.enableDevice ("dev-a"));
    // `enableDevice` on a device that is already open leaves a single registration, and the saved
    // list still holds the id once.
    EXPECT_EQ (play ("dev-a"), 1) << "enabling again does not double the messages";
    EXPECT_EQ (midi.getEnabledDeviceIds(), Ids{ "dev-a" });
    EXPECT_EQ (MidiMappingsFile::read (settingsFile).enabledDeviceIds, Ids{ "dev-a" });

    midi.disableDevice ("dev-a");
    EXPECT_FALSE (devices.isOpen ("dev-a"));
    EXPECT_EQ (play ("dev-a"), 0);
    EXPECT_TRUE (MidiMappingsFile::read (settingsFile).enabledDeviceIds.empty());
}

TEST_F (MidiDeviceHotPlugTest, ADeviceTheUserNeverEnabledStaysClosed)
{
    auto& midi = makeManager();
    devices.plugIn ("dev-b");
    midi.checkForDeviceChanges();
    EXPECT_FALSE (devices.isOpen ("dev-b"));
    EXPECT_EQ (play ("dev-b"), 0);
    EXPECT_EQ (midi.getAvailableDevices().size(), 1);
    // Noticing a new device opens nothing and writes no settings file.
    EXPECT_FALSE (settingsFile.exists()) << "noticing a device changes no setting";
}

TEST_F (MidiDeviceHotPlugTest, RememberedDevicesOpenAtStartUpAndWhenTheyArrive)
{
    writeSettingsText (R"({"enabled_devices": ["dev-a", "dev-late"]})");
    devices.plugIn ("dev-a");
    devices.plugIn ("dev-b");
    auto& midi = makeManager();
    // Building the manager opens nothing, not even a remembered device; opening waits for
    // `openRememberedDevices`.
    EXPECT_FALSE (devices.isOpen ("dev-a")) << "the main component decides when MIDI may start";

    midi.openRememberedDevices();
    EXPECT_TRUE (devices.isOpen ("dev-a"));
    EXPECT_FALSE (devices.isOpen ("dev-b"));
    EXPECT_EQ (play ("dev-a"), 1);

    // "dev-late" was named in the settings before it existed, so its arrival alone opens it at the
    // next check.
    devices.plugIn ("dev-late");
    midi.checkForDeviceChanges();
    EXPECT_EQ (play ("dev-late"), 1);

    // After `detachCallback`, no open device reaches the synth's callback.
    midi.detachCallback();
    EXPECT_EQ (play ("dev-a"), 0);
    EXPECT_EQ (play ("dev-late"), 0);
}

TEST_F (MidiDeviceHotPlugTest, EnablingAnAbsentDeviceRemembersItForWhenItArrives)
{
    auto& midi = makeManager();
    // Enabling a device that is not plugged in returns false, but the id is still remembered, so
    // its arrival opens it.
    EXPECT_FALSE (midi.enableDevice ("dev-c"));
    EXPECT_TRUE (midi.isDeviceEnabled ("dev-c"));

    devices.plugIn ("dev-c");
    midi.checkForDeviceChanges();
    EXPECT_EQ (play ("dev-c"), 1);
}
