#include "app/AudioDeviceMemory.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// Sound cards that exist only in this process; which of them are plugged in is up to the test.
class FakeCard : public juce::AudioIODevice
{
public:
    explicit FakeCard (const juce::String& deviceName) : juce::AudioIODevice (deviceName, "Fake") {}
    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256, 512 }; }
    int getDefaultBufferSize() override { return 512; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double rate, int block) override
    {
        sampleRate = rate > 0 ? rate : 48000.0;
        bufferSize = block > 0 ? block : 512;
        opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return opened; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    double sampleRate = 48000.0;
    int bufferSize = 512;
    bool opened = false;
};

class FakeCards : public juce::AudioIODeviceType
{
public:
    explicit FakeCards (juce::StringArray present) : juce::AudioIODeviceType ("Fake"), names (std::move (present)) {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : names;
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr && !asInput ? names.indexOf (device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        return names.contains (outputName) ? new FakeCard (outputName) : nullptr;
    }

private:
    juce::StringArray names;
};

std::unique_ptr<juce::AudioDeviceManager> managerWith (const juce::StringArray& present,
                                                       const juce::XmlElement* remembered)
{
    auto manager = std::make_unique<juce::AudioDeviceManager>();
    manager->addAudioDeviceType (std::make_unique<FakeCards> (present));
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
    struct stat info
    {
    };
    ASSERT_EQ (::stat (AudioDeviceMemory::stateFile().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777u, 0600u);

    const auto remembered = AudioDeviceMemory::load();
    ASSERT_NE (remembered, nullptr);
    auto manager = managerWith ({ "Card A", "Card B" }, remembered.get());
    auto* device = manager->getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), "Card B");
    EXPECT_EQ (device->getCurrentSampleRate(), 44100.0);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 256);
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
    for (auto* text : { "", "not xml", "<OTHER/>" })
    {
        SCOPED_TRACE (text);
        AudioDeviceMemory::stateFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (AudioDeviceMemory::stateFile().replaceWithText (text));
        EXPECT_EQ (AudioDeviceMemory::load(), nullptr);
    }
}
