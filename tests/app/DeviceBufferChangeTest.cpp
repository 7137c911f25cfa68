// A real sound device, paced in real time by JACK's dummy driver and reached the way the app reaches it (ALSA's
// default device, a plug onto JACK): the user changes the buffer size while a key is held, the device stops and
// starts again, the processor is prepared anew and the note must go on at its pitch.

#include "engine/TembraAudioProcessor.h"
#include "support/ScopedEnvironment.h"
#include "support/SignalAnalysis.h"
#include "support/TemporaryHome.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
constexpr double rate = 48000.0;

// Plays the processor and keeps what it put out, in memory taken before the device starts.
class RecordingPlayer : public juce::AudioIODeviceCallback
{
public:
    explicit RecordingPlayer (juce::AudioProcessor& processor, int capacity) : recorded ((size_t) capacity)
    {
        player.setProcessor (&processor);
    }
    ~RecordingPlayer() override { player.setProcessor (nullptr); }

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override
    {
        player.audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);
        const auto start = written.load();
        const auto count = juce::jmin ((size_t) numSamples, recorded.size() - start);
        if (numOutputs > 0)
            std::copy (outputs[0], outputs[0] + count, recorded.begin() + (std::ptrdiff_t) start);
        written.store (start + count);
        if (start + count >= awaited.load())
            reached.signal();
    }
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override { player.audioDeviceAboutToStart (device); }
    void audioDeviceStopped() override { player.audioDeviceStopped(); }

    juce::MidiMessageCollector& midi() { return player.getMidiMessageCollector(); }
    size_t samplesWritten() const { return written.load(); }
    const float* samples (size_t from) const { return recorded.data() + from; }

    // Returns once the device has played `count` samples in all, or false when it stalls for the whole bound (a
    // generous one: a loaded machine may pace the dummy driver late, but a device that stopped never gets there).
    bool waitForSamples (size_t count, int boundMs = 60000)
    {
        awaited.store (count);
        reached.reset();
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) boundMs;
        while (written.load() < count)
            if (juce::Time::getMillisecondCounter() > deadline || !reached.wait (boundMs))
                return false;
        return true;
    }

private:
    juce::AudioProcessorPlayer player;
    std::vector<float> recorded;
    std::atomic<size_t> written{ 0 };
    std::atomic<size_t> awaited{ std::numeric_limits<size_t>::max() };
    juce::WaitableEvent reached;
};

// A private JACK server with the dummy driver, for as long as the object lives. JACK keeps a machine-wide table
// of a few servers and frees a row only when its server stops cleanly or a server of the same name starts, so
// the server is stopped with SIGTERM and takes one of a few fixed names: the first one no other run is using.
class DummyJackServer
{
public:
    DummyJackServer()
    {
        for (int slot = 0; slot < 4 && pid <= 0; ++slot)
        {
            name = "tembra-device-test-" + juce::String (slot);
            start();
            if (pid > 0 && !answers())
                stop();
        }
    }
    ~DummyJackServer() { stop(); }

    bool isRunning() const { return pid > 0; }
    const juce::String& getName() const { return name; }

private:
    void start()
    {
        const juce::StringArray arguments{ "jackd", "--no-realtime",           "-n", name, "-d", "dummy",
                                           "-r",    juce::String ((int) rate), "-p", "256" };
        std::vector<std::string> storage;
        for (const auto& argument : arguments)
            storage.push_back (argument.toStdString());
        std::vector<char*> argv;
        for (auto& argument : storage)
            argv.push_back (argument.data());
        argv.push_back (nullptr);
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init (&quiet);
        posix_spawn_file_actions_addopen (&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp (&pid, argv[0], &quiet, nullptr, argv.data(), environ) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy (&quiet);
    }

    // True once the server accepts clients. jack_wait blocks until it does (or the bound passes); a server that
    // gave up at once because its name is taken has exited by then.
    bool answers()
    {
        juce::ChildProcess waiter;
        const auto ready = waiter.start (juce::StringArray{ "jack_wait", "-s", name, "-w", "-t", "30" }, 0) &&
                           waiter.waitForProcessToFinish (60000) && waiter.getExitCode() == 0;
        if (::waitpid (pid, nullptr, WNOHANG) != 0)
        {
            pid = 0; // it gave up: the name is taken
            return false;
        }
        return ready;
    }

    void stop()
    {
        if (pid <= 0)
            return;
        ::kill (pid, SIGTERM);
        ::waitpid (pid, nullptr, 0);
        pid = 0;
    }

    juce::String name;
    pid_t pid = 0;
};
} // namespace

TEST (DeviceBufferChange, AHeldNoteKeepsItsPitchWhenTheBufferSizeChanges)
{
    if (!juce::File ("/usr/bin/jackd").existsAsFile() || !juce::File ("/usr/bin/jack_wait").existsAsFile())
        GTEST_SKIP() << "needs jackd (Debian's jackd2) for a paced device without a sound card";
#if TEMBRA_SANITIZED_BUILD
    // ALSA's plug-in loads JACK's client library, which keeps two small allocations of its own, and unloads it
    // before the leak check runs; the check then cannot tell whose they are, and no suppression can name them.
    GTEST_SKIP() << "JACK's client library leaks where the leak check cannot attribute it";
#endif

    TemporaryHome home;
    const ScopedEnvironmentVariable noReservation ("JACK_NO_AUDIO_RESERVATION", "1");
    home.path().getChildFile (".asoundrc").replaceWithText (R"(pcm.!default { type plug slave.pcm "tojack" }
pcm.tojack { type jack playback_ports { 0 system:playback_1 1 system:playback_2 } }
)");

    DummyJackServer jack;
    ASSERT_TRUE (jack.isRunning()) << "no JACK server with the dummy driver could be started";
    const ScopedEnvironmentVariable server ("JACK_DEFAULT_SERVER", jack.getName());

    TembraAudioProcessor processor;
    RecordingPlayer recorder (processor, (int) rate * 4);
    juce::AudioDeviceManager devices;
    devices.initialise (0, 2, nullptr, false);
    auto setup = devices.getAudioDeviceSetup();
    setup.outputDeviceName = "default";
    setup.sampleRate = rate;
    setup.bufferSize = 256;
    devices.setAudioDeviceSetup (setup, true);
    auto* device = devices.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "ALSA's default device through JACK did not open";
    ASSERT_EQ (device->getCurrentBufferSizeSamples(), 256);
    devices.addAudioCallback (&recorder);

    recorder.midi().addMessageToQueue (
        juce::MidiMessage::noteOn (1, 69, 0.8f).withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
    ASSERT_TRUE (recorder.waitForSamples ((size_t) rate)) << "the device stopped playing before the change";
    const auto changedAt = recorder.samplesWritten();

    setup.bufferSize = 1024;
    ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), "");
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (devices.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 1024);
    ASSERT_TRUE (recorder.waitForSamples (changedAt + (size_t) rate)) << "the device stopped playing after the change";
    devices.removeAudioCallback (&recorder);
    devices.closeAudioDevice();

    const int window = (int) rate / 2;
    const auto* before = recorder.samples (changedAt - (size_t) window);
    const auto* after = recorder.samples (changedAt + (size_t) rate / 4);
    EXPECT_NEAR (SignalAnalysis::estimatePitchHz (before, window, rate), 440.0, 440.0 * 0.01);
    EXPECT_NEAR (SignalAnalysis::estimatePitchHz (after, window / 2, rate), 440.0, 440.0 * 0.01);
    EXPECT_GT (SignalAnalysis::rms (after, window / 2), 0.5f * SignalAnalysis::rms (before, window))
        << "still sounding";
}
