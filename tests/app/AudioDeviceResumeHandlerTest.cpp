#include "app/AudioDeviceResumeHandler.h"
#include "support/MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// An output device that exists only in this process: the real AudioDeviceManager opens, starts, stops and closes
// it exactly as it would a sound card, and the test can make it pause as a sleeping machine would.
class TestOutputDevice : public juce::AudioIODevice
{
public:
    TestOutputDevice (double rate, int blockSize) :
        juce::AudioIODevice ("Test Output", "Test"), sampleRate (rate), block (blockSize)
    {
    }

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { block }; }
    int getDefaultBufferSize() override { return block; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        opened = true;
        return {};
    }
    void close() override { opened = playing = false; }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback*) override { playing = true; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    // What a machine going to sleep and waking up does to a device that stays open.
    void pause() { playing = false; }
    void resume() { playing = true; }

private:
    double sampleRate;
    int block;
    bool opened = false, playing = false;
};

class TestDeviceType : public juce::AudioIODeviceType
{
public:
    TestDeviceType (double rate, int blockSize, int& createdCount) :
        juce::AudioIODeviceType ("Test"), sampleRate (rate), block (blockSize), created (createdCount)
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray ("Test Output");
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr && !asInput ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        if (outputName != "Test Output")
            return nullptr;
        ++created;
        return new TestOutputDevice (sampleRate, block);
    }

private:
    double sampleRate;
    int block;
    int& created;
};

struct TestAudio
{
    explicit TestAudio (double rate = 48000.0, int blockSize = 512)
    {
        manager.addAudioDeviceType (std::make_unique<TestDeviceType> (rate, blockSize, devicesCreated));
        manager.setCurrentAudioDeviceType ("Test", false);
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.outputDeviceName = "Test Output";
        setup.useDefaultOutputChannels = true;
        EXPECT_EQ (manager.setAudioDeviceSetup (setup, false), "");
        flush();
    }

    TestOutputDevice& device() { return *dynamic_cast<TestOutputDevice*> (manager.getCurrentAudioDevice()); }

    // Delivers the change notifications that are still queued.
    static void flush() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

    int devicesCreated = 0;
    juce::AudioDeviceManager manager;
};

// Records how it was prepared and whether the audio thread could have been rendering at that moment.
class PrepareProbe : public juce::AudioProcessor
{
public:
    explicit PrepareProbe (juce::AudioDeviceManager& managerToWatch) : manager (managerToWatch) {}

    void prepareToPlay (double rate, int block) override
    {
        ++prepareCount;
        preparedRate = rate;
        preparedBlock = block;
        std::thread audioThread ([this] { audioThreadCouldRender = manager.getAudioCallbackLock().tryEnter(); });
        audioThread.join();
        if (audioThreadCouldRender)
            manager.getAudioCallbackLock().exit();
    }

    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    const juce::String getName() const override { return "Probe"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioDeviceManager& manager;
    int prepareCount = 0;
    double preparedRate = 0.0;
    int preparedBlock = 0;
    std::atomic<bool> audioThreadCouldRender{ true };
};
} // namespace

TEST (AudioDeviceResumeHandler, OnlyAStopThenStartOfThePlayingDeviceResumes)
{
    TestAudio audio;
    ASSERT_TRUE (audio.device().isPlaying());
    AudioDeviceResumeHandler handler (audio.manager);
    int resumes = 0;
    handler.onDeviceResumed = [&] { ++resumes; };

    audio.manager.sendSynchronousChangeMessage();
    EXPECT_EQ (resumes, 0) << "the first notification only observes, even with a playing device";

    audio.device().pause();
    audio.manager.sendSynchronousChangeMessage();
    audio.device().resume();
    audio.manager.sendSynchronousChangeMessage();
    audio.manager.sendSynchronousChangeMessage();
    EXPECT_EQ (resumes, 1);
}

TEST (AudioDeviceResumeHandler, AVanishedDeviceIsReopenedOnceWithoutAResume)
{
    TestAudio audio;
    AudioDeviceResumeHandler handler (audio.manager);
    int resumes = 0;
    handler.onDeviceResumed = [&] { ++resumes; };
    audio.manager.sendSynchronousChangeMessage();
    ASSERT_EQ (audio.devicesCreated, 1);

    audio.manager.closeAudioDevice();
    audio.manager.sendSynchronousChangeMessage();
    TestAudio::flush(); // the reopened device's own notification

    EXPECT_EQ (audio.devicesCreated, 2) << "one restart request";
    ASSERT_NE (audio.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (audio.device().isPlaying());
    EXPECT_EQ (resumes, 0);
}

TEST (AudioDeviceResumeHandler, ObservationsWithoutADeviceFollowTheSameRule)
{
    TestAudio audio;
    AudioDeviceResumeHandler handler (audio.manager);
    int resumes = 0;
    handler.onDeviceResumed = [&] { ++resumes; };

    const struct
    {
        bool running;
        int resumesAfter;
    } steps[] = { { false, 0 }, { true, 1 }, { true, 1 }, { false, 1 }, { true, 2 } };
    for (const auto& step : steps)
    {
        handler.handleDeviceState (step.running);
        EXPECT_EQ (resumes, step.resumesAfter);
    }

    AudioDeviceResumeHandler fresh (audio.manager);
    fresh.onDeviceResumed = [&] { ++resumes; };
    fresh.handleDeviceState (true);
    EXPECT_EQ (resumes, 2) << "a first observation never resumes";
}

TEST (AudioDeviceResumeHandler, ReprepareUsesTheDeviceSettingsAndKeepsTheAudioThreadOut)
{
    TestAudio audio (44100.0, 256);
    PrepareProbe processor (audio.manager);

    EXPECT_TRUE (AudioDeviceResumeHandler::reprepareForCurrentDevice (audio.manager, processor));
    EXPECT_EQ (processor.prepareCount, 1);
    EXPECT_EQ (processor.preparedRate, 44100.0);
    EXPECT_EQ (processor.preparedBlock, 256);
    EXPECT_FALSE (processor.audioThreadCouldRender) << "the audio callback lock is held while preparing";

    audio.manager.closeAudioDevice();
    EXPECT_FALSE (AudioDeviceResumeHandler::reprepareForCurrentDevice (audio.manager, processor));

    TestAudio silentDevice (0.0, 256);
    EXPECT_FALSE (AudioDeviceResumeHandler::reprepareForCurrentDevice (silentDevice.manager, processor));
    EXPECT_EQ (processor.prepareCount, 1);
}
