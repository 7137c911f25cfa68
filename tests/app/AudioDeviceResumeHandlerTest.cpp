/*
 * Tests AudioDeviceResumeHandler against a fake device type. TestAudio builds a manager with one
 * fake output device open, and the handler watches that manager's change messages, with
 * onDeviceResumed counting resumes. Each synchronous change message drives one observation of the
 * device. The tests check that only a stop followed by a start counts as a resume, and that a
 * closed device is reopened once without a resume. They also check that reprepareForCurrentDevice
 * prepares with the device's rate and block size while the audio callback lock is held, and that
 * it refuses when there is no device or the rate is zero.
 */
#include "app/AudioDeviceResumeHandler.h"
#include "engine/InertAudioProcessor.h"
#include "support/FakeAudioDevices.h"
#include "support/MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
struct TestAudio
{
    // Registers a fake device type that offers one output with a single rate and block size, and
    // opens that output; devicesCreated lets tests count how often a device is built.
    explicit TestAudio (double rate = 48000.0, int blockSize = 512)
    {
        manager.addAudioDeviceType (
            std::make_unique<FakeAudioDeviceType> (juce::StringArray ("Test Output"), juce::Array<double> (rate),
                                                   juce::Array<int> (blockSize), &devicesCreated));
        // The type name passed here must match the one the fake type registers, or no device type
        // is selected and the setup below fails.
        manager.setCurrentAudioDeviceType ("Fake", false);
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.outputDeviceName = "Test Output";
        setup.useDefaultOutputChannels = true;
        // setAudioDeviceSetup returns an empty string on success and an error text otherwise.
        EXPECT_EQ (manager.setAudioDeviceSetup (setup, false), "");
        // Delivers the open's queued change notifications now, so they do not arrive in the middle
        // of a later test step.
        flush();
    }

    // Dereferences the cast without a check, so it may only be called while a fake device is open;
    // the reopen test asserts a device exists first.
    FakeAudioDevice& device() { return *dynamic_cast<FakeAudioDevice*> (manager.getCurrentAudioDevice()); }

    // Delivers the change notifications that are still queued.
    static void flush() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

    int devicesCreated = 0;
    juce::AudioDeviceManager manager;
};

// Records how it was prepared and whether the audio thread could have been rendering at that moment.
class PrepareProbe : public InertAudioProcessor
{
public:
    explicit PrepareProbe (juce::AudioDeviceManager& managerToWatch) :
        InertAudioProcessor ("Probe"), manager (managerToWatch)
    {
    }

    void prepareToPlay (double rate, int block) override
    {
        ++prepareCount;
        preparedRate = rate;
        preparedBlock = block;
        // The lock is tried from a separate thread because a critical section can be re-entered by
        // a thread that already holds it, so trying it from the preparing thread would always
        // succeed.
        std::thread audioThread ([this] { audioThreadCouldRender = manager.getAudioCallbackLock().tryEnter(); });
        audioThread.join();
        if (audioThreadCouldRender)
            manager.getAudioCallbackLock().exit();
    }

    juce::AudioDeviceManager& manager;
    int prepareCount = 0;
    double preparedRate = 0.0;
    int preparedBlock = 0;
    // Starts as true so that a prepare that never ran cannot pass the test's expectation that the
    // lock was held.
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

    // The handler has no earlier state yet, so this notification only records that the device
    // plays.
    audio.manager.sendSynchronousChangeMessage();
    EXPECT_EQ (resumes, 0) << "the first notification only observes, even with a playing device";

    audio.device().pause();
    audio.manager.sendSynchronousChangeMessage();
    audio.device().resume();
    audio.manager.sendSynchronousChangeMessage();
    // The second notification sees the device still running, not a new start, so the count stays
    // at one.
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

    // A new handler starts with no recorded state, so its first observation of a running device
    // does not resume.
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

    // A device reporting a rate of 0 is refused, so prepareCount below still shows only the first
    // prepare.
    TestAudio silentDevice (0.0, 256);
    EXPECT_FALSE (AudioDeviceResumeHandler::reprepareForCurrentDevice (silentDevice.manager, processor));
    EXPECT_EQ (processor.prepareCount, 1);
}
