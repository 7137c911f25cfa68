/*
 * Holds a note through a buffer-size change on the real audio device and checks that it keeps
 * sounding at the same pitch. ALSA's default output is redirected, through a config in the
 * temporary home, into a raw file, which the test reads back. It waits until one second of audio
 * has been written, changes the buffer size, and waits for another second. It then measures RMS
 * and pitch on the left channel before and after the change.
 */
#include "app/AppTestHome.h"
#include "app/MainComponent.h"
#include "support/MessagePump.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

namespace
{
// ALSA's default device becomes a file tap in front of the null device: the window's real audio path runs (as fast
// as the machine allows) and everything it plays lands in a raw file, 16-bit stereo.
juce::File tapOutputOfAlsa (const juce::File& home)
{
    // ALSA reads .asoundrc from the home folder, which here is the temporary one. The plug
    // converts to 16-bit stereo, and the file plugin writes a copy of every frame while the null
    // device discards the sound.
    const auto raw = home.getChildFile ("played.raw");
    home.getChildFile (".asoundrc")
        .replaceWithText ("pcm.!default {\n  type plug\n  slave { pcm \"tap\"\n format S16_LE\n channels 2 }\n}\n"
                          "pcm.tap {\n  type file\n  slave.pcm \"null\"\n  file \"" +
                          raw.getFullPathName() + "\"\n  format \"raw\"\n}\n");
    return raw;
}

// Each frame is 4 bytes, left then right 16-bit sample, so bytes 400 to 800 give frames 100 to
// 199. Only the even samples are taken, scaled by 1/32768 into [-1, 1).
std::vector<float> leftChannel (const juce::MemoryBlock& data, size_t fromByte, size_t toByte)
{
    std::vector<float> samples;
    const auto* frames = static_cast<const juce::int16*> (data.getData());
    for (size_t frame = fromByte / 4; frame < toByte / 4; ++frame)
        samples.push_back (frames[frame * 2] / 32768.0f);
    return samples;
}

// Waits until the tap has grown by at least `bytes` and returns its new size.
juce::int64 waitForGrowth (const juce::File& raw, juce::int64 from, juce::int64 bytes)
{
    // Returns the size even after the 20-second timeout, so a stalled device shows up later as too
    // little or silent audio.
    pumpMessagesUntil ([&] { return raw.getSize() >= from + bytes; }, 20000);
    return raw.getSize();
}
} // namespace

TEST (AudioBufferChange, ANewBufferSizeRepreparesTheSynthAndAHeldNoteKeepsSoundingAtItsPitch)
{
    AppTestHome home;
    const auto raw = tapOutputOfAlsa (home.path());

    MainComponent window;
    auto* device = window.deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        GTEST_SKIP() << "ALSA could not open its null device here";
    const double rate = device->getCurrentSampleRate();
    const int firstBuffer = device->getCurrentBufferSizeSamples();
    int secondBuffer = 0;
    // Takes the last listed size between 128 and 2048 that differs from the current one.
    for (int size : device->getAvailableBufferSizes())
        if (size != firstBuffer && size >= 128 && size <= 2048)
            secondBuffer = size;
    ASSERT_GT (secondBuffer, 0) << "the device offers only one buffer size";

    // "A" on the computer keyboard, held: middle C at the default octave.
    ASSERT_TRUE (window.keyPressed (juce::KeyPress ('a', juce::ModifierKeys(), 'a'), nullptr));
    // One second of 16-bit stereo is rate × 4 bytes, for example 48000 Hz × 4 = 192000 bytes.
    const juce::int64 oneSecond = (juce::int64) rate * 4;
    const auto beforeChange = waitForGrowth (raw, 0, oneSecond);

    auto setup = window.deviceManager.getAudioDeviceSetup();
    setup.bufferSize = secondBuffer;
    ASSERT_EQ (window.deviceManager.setAudioDeviceSetup (setup, true), "");
    ASSERT_EQ (window.deviceManager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), secondBuffer);
    const auto afterChange = raw.getSize();
    const auto end = waitForGrowth (raw, afterChange, oneSecond);

    juce::MemoryBlock played;
    ASSERT_TRUE (raw.loadFileAsData (played));
    // Only the second half before the change is analysed, after the note's start has settled.
    const auto before = leftChannel (played, (size_t) beforeChange / 2, (size_t) beforeChange);
    // The first quarter second after the change (oneSecond / 4 bytes) is skipped before measuring.
    const auto after = leftChannel (played, (size_t) afterChange + (size_t) oneSecond / 4, (size_t) end);

    // MIDI note 60 relative to A4 (note 69, 440 Hz): 440 × 2^(−9/12) ≈ 261.63 Hz, and the 2%
    // tolerance is about ±5.2 Hz.
    const double expected = 440.0 * std::pow (2.0, (60 - 69) / 12.0);
    ASSERT_GT (SignalAnalysis::rms (before.data(), (int) before.size()), 0.01f) << "the note sounds before the change";
    ASSERT_GT (SignalAnalysis::rms (after.data(), (int) after.size()), 0.01f)
        << "the held note still sounds after the change";
    EXPECT_NEAR (SignalAnalysis::estimatePitchHz (before.data(), (int) before.size(), rate), expected, expected * 0.02);
    EXPECT_NEAR (SignalAnalysis::estimatePitchHz (after.data(), (int) after.size(), rate), expected, expected * 0.02);
}
