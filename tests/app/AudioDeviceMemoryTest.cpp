/*
 * Checks that AudioDeviceMemory saves a device manager's setup to a file and loads it back for the
 * next start. The loaded state is handed to a new manager's initialise, so the card, rate and
 * buffer size come back. If the card is gone, the manager falls back to the default device and
 * fallbackNotice explains the change. Devices come from a fake device type listing only the given
 * names, so no hardware is touched.
 */
#include "app/AudioDeviceMemory.h"
#include "support/FakeAudioDevices.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// initialise asks for no inputs and two outputs and falls back to the default device when the
// remembered one fails. The returned error must be empty.
std::unique_ptr<juce::AudioDeviceManager> managerWith (const juce::StringArray& present,
                                                       const juce::XmlElement* remembered)
{
    auto manager = std::make_unique<juce::AudioDeviceManager>();
    manager->addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (present));
    EXPECT_EQ (manager->initialise (0, 2, remembered, true), "");
    return manager;
}
} // namespace

TEST (AudioDeviceMemory, TheChosenCardRateAndBufferComeBackAtTheNextStart)
{
    TemporaryHome home;
    EXPECT_EQ (AudioDeviceMemory::load(), nullptr) << "first start: the default device";
    {
        auto manager = managerWith ({ "Card A", "Card B" }, nullptr);
        auto setup = manager->getAudioDeviceSetup();
        setup.outputDeviceName = "Card B";
        setup.sampleRate = 44100.0;
        setup.bufferSize = 256;
        ASSERT_EQ (manager->setAudioDeviceSetup (setup, true), "");
        ASSERT_TRUE (AudioDeviceMemory::save (*manager));
    }
    // The stat buffer starts zeroed, and only its permission bits are compared.
    struct stat info
    {
    };
    ASSERT_EQ (::stat (AudioDeviceMemory::stateFile().getFullPathName().toRawUTF8(), &info), 0);
    // 0600 means only the owner may read or write the saved state.
    EXPECT_EQ (info.st_mode & 0777u, 0600u);

    const auto remembered = AudioDeviceMemory::load();
    ASSERT_NE (remembered, nullptr);
    auto manager = managerWith ({ "Card A", "Card B" }, remembered.get());
    auto* device = manager->getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), "Card B");
    EXPECT_EQ (device->getCurrentSampleRate(), 44100.0);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 256);
    // When the remembered device opened as saved, the notice is empty, so nothing is shown to the
    // user.
    EXPECT_EQ (AudioDeviceMemory::fallbackNotice (remembered.get(), *manager), "");
}

TEST (AudioDeviceMemory, AMissingCardFallsBackToTheDefaultWithANotice)
{
    TemporaryHome home;
    {
        auto manager = managerWith ({ "Card A", "USB Interface" }, nullptr);
        auto setup = manager->getAudioDeviceSetup();
        setup.outputDeviceName = "USB Interface";
        ASSERT_EQ (manager->setAudioDeviceSetup (setup, true), "");
        ASSERT_TRUE (AudioDeviceMemory::save (*manager));
    }
    const auto remembered = AudioDeviceMemory::load();
    ASSERT_NE (remembered, nullptr);
    // The remembered card is absent, so initialise picks the default, which is the only card
    // listed.
    auto manager = managerWith ({ "Card A" }, remembered.get()); // the interface was unplugged
    ASSERT_NE (manager->getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (manager->getCurrentAudioDevice()->getName(), "Card A");
    EXPECT_EQ (AudioDeviceMemory::fallbackNotice (remembered.get(), *manager),
               "The audio device \"USB Interface\" is not available; Tembra plays through \"Card A\" instead. Choose "
               "another in Settings > Audio.");
}

TEST (AudioDeviceMemory, AnUnreadableFileMeansTheDefaultDevice)
{
    TemporaryHome home;
    // Empty text, text that is not XML and XML with a different root all count as unreadable, and
    // each must give nullptr.
    for (auto* text : { "", "not xml", "<OTHER/>" })
    {
        SCOPED_TRACE (text);
        // The folder is created on every pass; a folder that already exists is simply kept.
        AudioDeviceMemory::stateFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (AudioDeviceMemory::stateFile().replaceWithText (text));
        EXPECT_EQ (AudioDeviceMemory::load(), nullptr);
    }
}
