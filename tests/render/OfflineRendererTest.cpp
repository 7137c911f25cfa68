/*
 * Tests the offline renderer's timing against sample counts. A demo pattern lands on the same
 * samples whatever the block size, a note struck again as it ends keeps sounding, held notes last
 * their hold and then release, and demo notes follow the keyboard octave. value() reads one raw
 * value the way a patch file's value is read. crispSound() gives an envelope fast enough that
 * onsets and ends show within a few samples. firstSoundAt() and rmsBetween() then read those
 * onsets and levels off the rendered buffer.
 */
#include "render/OfflineRenderer.h"
#include "patches/PatchValueReader.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

namespace
{
ParameterAssignment value (const char* id, juce::var raw)
{
    ParameterAssignment assignment;
    // raw may be a number or a name such as "sine". id must name an existing parameter, because
    // its definition is dereferenced directly.
    const auto read = PatchValueReader::readValue (*ParameterMetadata::findDefinition (id), raw, assignment);
    EXPECT_TRUE (read.wasOk()) << read.getErrorMessage();
    return assignment;
}

// A sound that starts within a millisecond and stops as fast, so onsets and ends can be read off the samples.
std::vector<ParameterAssignment> crispSound()
{
    // osc2_level 0 leaves only oscillator 1's sine to be heard.
    return { value ("env_attack", 0.001),  value ("env_decay", 0.001),      value ("env_sustain", 1.0),
             value ("env_release", 0.001), value ("osc1_waveform", "sine"), value ("osc2_level", 0.0) };
}

// First sample at or after `from` whose magnitude (either channel) exceeds `threshold`; -1 when none.
juce::int64 firstSoundAt (const juce::AudioBuffer<float>& audio, juce::int64 from, float threshold = 1.0e-3f)
{
    // The outer loop runs over sample index and the inner one over channels, so the earliest index
    // that is loud on any channel is returned.
    for (auto i = from; i < audio.getNumSamples(); ++i)
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            if (std::abs (audio.getSample (channel, (int) i)) > threshold)
                return i;
    return -1;
}

float rmsBetween (const juce::AudioBuffer<float>& audio, double fromSeconds, double toSeconds, double rate)
{
    // Only channel 0 is measured, and both start and length are truncated to whole samples. For
    // example, 4.05 s to 4.2 s at 48 kHz starts at sample 194400 and runs for about 7200 samples.
    const auto from = (int) (fromSeconds * rate);
    return SignalAnalysis::rms (audio.getReadPointer (0) + from, (int) ((toSeconds - fromSeconds) * rate));
}
} // namespace

TEST (OfflineRenderer, FxStabSoundsOnItsSamplesWhateverTheBlockSize)
{
    RenderRequest request;
    request.parameters = crispSound();
    request.demo = DemoSequenceLibrary::getSequence ("fx_stab");
    request.sampleRate = 48000.0;
    request.tailSeconds = 0.5;
    // 384000 samples is 16 beats at 24000 samples a beat; the 0.5 s tail adds 24000 more.
    EXPECT_EQ (OfflineRenderer::lengthInSamples (request), 384000 + 24000);

    // Several of these sizes do not split a beat's 24000 samples evenly, so stabs must land in the
    // middle of blocks as well as at their edges.
    for (int blockSize : { 512, 64, 1000, 4096 })
    {
        SCOPED_TRACE (::testing::Message() << "blocks of " << blockSize);
        request.blockSize = blockSize;
        const auto audio = OfflineRenderer::renderToBuffer (request);
        ASSERT_EQ (audio.getNumSamples(), 408000);

        // A stab every 8 beats (24000 samples a beat), each half a beat long. The envelope's rounded first corner
        // crosses the threshold a quarter of a millisecond (12 samples) after the note starts at the latest.
        const auto first = firstSoundAt (audio, 0);
        EXPECT_GE (first, 0);
        EXPECT_LE (first, 12);
        // The search starts at 12200, just past the first stab's end at 12000. If sound lingered
        // after that stab, this search would stop earlier than the one started at 191000.
        const auto firstEnd = firstSoundAt (audio, 12000 + 200);
        EXPECT_EQ (firstEnd, firstSoundAt (audio, 191000)) << "silence between the stabs";
        const auto second = firstSoundAt (audio, 191000);
        // Allows the onset to come one sample early.
        EXPECT_GE (second, 191999);
        EXPECT_LE (second, 192000 + 12);
        // The second stab sounds from 4.0 s to 4.25 s, so the first window lies inside it and the
        // second lies in the silence that follows.
        EXPECT_GT (rmsBetween (audio, 4.05, 4.2, 48000.0), 0.05f);
        EXPECT_LT (rmsBetween (audio, 4.3, 8.0, 48000.0), 1.0e-5f);
        // The window starts 10 samples before sample 384000, so it spans the point where the
        // pattern would begin again and the whole 24000-sample tail.
        EXPECT_LT (SignalAnalysis::peak (audio.getReadPointer (0) + 384000 - 10, 24010), 1.0e-4f)
            << "the render stops before the next pass strikes";
    }
}

TEST (OfflineRenderer, ReStruckNoteKeepsSoundingUntilItsOwnEnd)
{
    // bass_sub_groove strikes 60 for 0.75 beats and strikes 60 again on the very beat it ends.
    RenderRequest request;
    request.parameters = crispSound();
    request.demo = DemoSequenceLibrary::getSequence ("bass_sub_groove");
    request.sampleRate = 48000.0;
    request.tailSeconds = 0.0;
    const auto audio = OfflineRenderer::renderToBuffer (request);

    // 125 beats a minute is 0.48 s a beat. The three windows lie inside the first strike, inside
    // the re-strike, and after the re-strike ends at beat 1.25.
    const double secondsPerBeat = 60.0 / 125.0;
    const auto before = rmsBetween (audio, 0.1 * secondsPerBeat, 0.7 * secondsPerBeat, 48000.0);
    const auto after = rmsBetween (audio, 0.8 * secondsPerBeat, 1.2 * secondsPerBeat, 48000.0);
    EXPECT_GT (before, 0.05f);
    // Half the earlier level is enough; only a note that falls silent fails here.
    EXPECT_GT (after, 0.5f * before) << "the re-struck note fell silent";
    EXPECT_LT (rmsBetween (audio, 1.3 * secondsPerBeat, 1.45 * secondsPerBeat, 48000.0), 1.0e-4f)
        << "and it ends at beat 1.25";
}

TEST (OfflineRenderer, HeldNotesLastForTheHoldThenRelease)
{
    RenderRequest request;
    request.parameters = crispSound();
    request.notes = { 60, 64, 67 };
    request.holdSeconds = 0.5;
    request.tailSeconds = 0.25;
    request.blockSize = 300;
    const auto audio = OfflineRenderer::renderToBuffer (request);
    // These counts imply 44100 samples a second: a 0.5 s hold is 22050 samples and a 0.25 s tail
    // is 11025.
    ASSERT_EQ (audio.getNumSamples(), 22050 + 11025);
    EXPECT_GT (rmsBetween (audio, 0.1, 0.49, 44100.0), 0.05f);
    // Starting at 0.52 s leaves 20 ms after the 0.5 s note-off for the 1 ms release to finish.
    EXPECT_LT (rmsBetween (audio, 0.52, 0.75, 44100.0), 1.0e-4f);
    EXPECT_TRUE (SignalAnalysis::allFinite (audio));
}

TEST (OfflineRenderer, DemoPatternsFollowTheKeyboardOctave)
{
    struct Case
    {
        int octave;
        double expectedHz; // fx_stab plays note 60, written for octave 4
    };
    // The expected pitches are middle C and its octaves. Note 60 is written for octave 4, so
    // octave 5 doubles its pitch and octave 2 quarters it.
    for (const auto& c : { Case{ 4, 261.63 }, Case{ 5, 523.25 }, Case{ 2, 65.41 } })
    {
        SCOPED_TRACE (::testing::Message() << "octave " << c.octave);
        RenderRequest request;
        request.parameters = crispSound();
        request.parameters.push_back (value ("keyboard_octave", c.octave));
        request.demo = DemoSequenceLibrary::getSequence ("fx_stab");
        request.tailSeconds = 0.0;
        const auto audio = OfflineRenderer::renderToBuffer (request);
        // Skips the first 441 samples (10 ms at 44100 Hz) so the onset is left out, then estimates
        // the pitch over 8192 samples. The tolerance is half a percent of the expected pitch.
        const auto hz = SignalAnalysis::estimatePitchHz (audio.getReadPointer (0) + 441, 8192, 44100.0);
        EXPECT_NEAR (hz, c.expectedHz, c.expectedHz * 0.005);
    }
}
