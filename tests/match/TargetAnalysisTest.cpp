// Target files as a user hands them over: notes Tembra renders itself, written after a stretch of silence into
// each format at the engine's rate and at another, and files that cannot be matched.

#include "match/TargetAnalysis.h"
#include "render/OfflineRenderer.h"
#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <filesystem>

namespace
{
// The rate every file is read back at: the first test expects `target.sampleRate` to equal it, so
// the 48 kHz and 96 kHz files must come back at 44.1 kHz.
constexpr double engineRate = 44100.0;
// Seconds of zeros written before each note; the pitched test expects `startSeconds` within 10 ms
// of it.
constexpr double leadingSilence = 0.25;

class TargetAnalysisTest : public ::testing::Test
{
protected:
    void SetUp() override { folder = createUniqueTempFolder ("tembra-target-test"); }
    void TearDown() override { folder.deleteRecursively(); }

    // Writes `audio` into the temporary folder through `format`, at `rate` and `bits`. The stream
    // is released so the writer can own it; when no writer comes back, the stream is deleted here
    // and a non-fatal failure is recorded. The file is returned either way, so the test goes on
    // and its read reports the problem. The writer is destroyed on return, which finishes the file
    // before anyone reads it.
    juce::File write (const juce::String& name, juce::AudioFormat& format, const juce::AudioBuffer<float>& audio,
                      double rate, int bits = 24)
    {
        const auto file = folder.getChildFile (name);
        auto stream = file.createOutputStream();
        auto* raw = stream.release();
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (raw, rate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
        if (writer == nullptr)
        {
            delete raw;
            ADD_FAILURE() << "no writer for " << name;
            return file;
        }
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return file;
    }

    juce::File folder;
};

// A note of the init patch (a saw and a square), held 0.8 s, after `leadingSilence` of nothing.
juce::AudioBuffer<float> tembraNote (int note, double rate, float attack = 0.01f)
{
    RenderRequest request;
    request.parameters = { { &ParameterMetadata::definitionOf (ParameterKey::envAttack), attack } };
    request.notes = { note };
    request.holdSeconds = 0.8;
    request.tailSeconds = 0.7;
    request.sampleRate = rate;
    const auto note_ = OfflineRenderer::renderToBuffer (request);
    // The lead-in measured in samples at this rate, e.g. 0.25 × 48000 = 12000. The buffer is
    // cleared first, so those samples are exact zeros, and the rendered note is copied in after
    // them on both channels.
    const int offset = (int) (leadingSilence * rate);
    juce::AudioBuffer<float> audio (2, offset + note_.getNumSamples());
    audio.clear();
    for (int channel = 0; channel < 2; ++channel)
        audio.copyFrom (channel, offset, note_, channel, 0, note_.getNumSamples());
    return audio;
}

// Signed distance in cents. One semitone up, 466.16 Hz against 440 Hz, gives about +100, and an
// octave gives 1200.
double centsBetween (double hz, double reference)
{
    return 1200.0 * std::log2 (hz / reference);
}
} // namespace

TEST_F (TargetAnalysisTest, FindsThePitchAndTheStartOfTembrasOwnNotesInEveryFormat)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    struct Case
    {
        const char* name;
        juce::AudioFormat* format;
        double rate;
        int note;
    };
    // Each format appears once, at a low, a middle and a high note. Two of the rates differ from
    // `engineRate`, so reading must resample; the FLAC case already runs at it.
    const Case cases[] = { { "low.wav", &wav, 48000.0, 40 },
                           { "middle.flac", &flac, 44100.0, 57 },
                           { "high.aiff", &aiff, 96000.0, 76 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = write (c.name, *c.format, tembraNote (c.note, c.rate), c.rate);
        const auto analysis = TargetAnalysis::read (file, engineRate);
        ASSERT_TRUE (analysis.result.wasOk()) << analysis.result.getErrorMessage();
        const auto& target = analysis.target;
        EXPECT_TRUE (target.pitched);
        EXPECT_TRUE (analysis.remark.isEmpty());
        EXPECT_EQ (target.midiNote, c.note);
        // Equal temperament with note 69 at 440 Hz. Note 57 is 12 below, giving 220 Hz, and note
        // 40 gives 440 · 2^(-29/12) ≈ 82.4 Hz.
        const double expectedHz = 440.0 * std::exp2 ((c.note - 69) / 12.0);
        EXPECT_LT (std::abs (centsBetween (target.fundamentalHz, expectedHz)), 5.0) << target.fundamentalHz << " Hz";
        EXPECT_NEAR (target.startSeconds, leadingSilence, 0.010);
        // The expected 0.8 is the hold length set in `tembraNote`, not 0.25 + 0.8, so
        // `releaseSeconds` is counted from the note's start.
        EXPECT_NEAR (target.releaseSeconds, 0.8, 0.15);
        EXPECT_EQ (target.sampleRate, engineRate);
        EXPECT_EQ (target.audio.getNumChannels(), 1);
        // Whatever is kept after the onset stays within `longestSeconds`; the extra millisecond
        // allows for rounding.
        EXPECT_LE (target.startSeconds + target.lengthSeconds(), TargetAnalysis::longestSeconds + 0.001);
    }
}

TEST_F (TargetAnalysisTest, NoiseMatchesUnpitchedAtNoteSixtyAndSaysSo)
{
    // A fixed seed, so the noise, and with it the analysis, is the same on every run.
    juce::Random random (3);
    juce::AudioBuffer<float> noise (1, (int) engineRate);
    // One second of noise at 0.3 peak, fading by exp(-4t) to about 0.018 of its start by the end:
    // a hit with no pitch in it.
    for (int i = 0; i < noise.getNumSamples(); ++i)
        noise.setSample (0, i,
                         0.3f * (random.nextFloat() * 2.0f - 1.0f) * std::exp (-4.0f * (float) i / (float) engineRate));
    juce::WavAudioFormat wav;
    const auto analysis = TargetAnalysis::read (write ("hit.wav", wav, noise, engineRate), engineRate);
    ASSERT_TRUE (analysis.result.wasOk()) << analysis.result.getErrorMessage();
    EXPECT_FALSE (analysis.target.pitched);
    // With no stable pitch found, the target falls back to note 60, and the remark says why.
    EXPECT_EQ (analysis.target.midiNote, 60);
    EXPECT_TRUE (analysis.remark.contains ("no stable pitch")) << analysis.remark;
}

TEST_F (TargetAnalysisTest, RefusesWhatItCannotMatchWithAClearMessage)
{
    juce::WavAudioFormat wav;
    // A format the framework reads but matching does not take: found by its file ending, as a user's file would be.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The ogg writer is looked up by file ending, as the user's file would be, so the refusal must
    // come from the format itself and not from the name.
    auto* ogg = formats.findFormatForFileExtension ("ogg");
    ASSERT_NE (ogg, nullptr);
    juce::AudioBuffer<float> silence (2, (int) engineRate);
    silence.clear();
    // A full second of exact zeros, in a format that is otherwise accepted.
    const auto silent = write ("silent.wav", wav, silence, engineRate);
    const auto oggNote = write ("note.ogg", *ogg, tembraNote (60, engineRate), engineRate, 16);

    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("this is not audio at all");
    const auto huge = folder.getChildFile ("huge.wav");
    huge.create();
    // 201 × 1024 × 1024 bytes, just past the limit the message names. The content is all zeros, so
    // only a size check can produce the expected "larger than 200 MB" rather than a format error.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), 201ull * 1024 * 1024); // sparse

    struct Case
    {
        juce::File file;
        const char* says;
    };
    // Each file is paired with a fragment its error message must contain. The text file carries a
    // .wav ending, so the format is judged by content and not by name.
    const Case cases[] = { { folder.getChildFile ("missing.wav"), "cannot find" },
                           { text, "not a WAV, AIFF or FLAC" },
                           { oggNote, "not a WAV, AIFF or FLAC" },
                           { silent, "is silent" },
                           { huge, "larger than 200 MB" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        const auto analysis = TargetAnalysis::read (c.file, engineRate);
        ASSERT_TRUE (analysis.result.failed());
        EXPECT_TRUE (analysis.result.getErrorMessage().contains (c.says)) << analysis.result.getErrorMessage();
        // A refused file also leaves no audio behind in the target.
        EXPECT_EQ (analysis.target.audio.getNumSamples(), 0);
    }
}
