/*
 * Runs the built tembra-render executable as a child process and checks its behaviour from the
 * outside. Wrong calls must end with exit status 2, a single output line starting with the tool's
 * name, and no new file in the test folder. Good calls must write a WAV whose rate, channel count,
 * length and peak are read back with JUCE's WAV reader and compared with numbers derived from the
 * arguments. Each test works in its own mkdtemp folder, which TearDown deletes with everything the
 * tool wrote.
 */
#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// exitCode stays -1 when the process cannot be started, so such a run fails every status check.
struct ToolRun
{
    int exitCode = -1;
    juce::String output; // stdout and stderr together
};

// Runs the real tembra-render executable from the build.
ToolRun runRenderTool (const juce::StringArray& arguments)
{
    juce::StringArray command{ juce::String (TEMBRA_BINARY_DIR) + "/tembra-render" };
    command.addArray (arguments);

    juce::ChildProcess process;
    ToolRun run;
    if (!process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    // All output is read until the child closes its streams; the wait then allows up to 60 s for
    // the exit status.
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    run.exitCode = (int) process.getExitCode();
    return run;
}

class RenderToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = createUniqueTempFolder ("tembra-render-test");
        // createUniqueTempFolder returns an empty File when mkdtemp fails, and this ASSERT stops
        // the test before any case runs in that situation.
        ASSERT_TRUE (folder.isDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    // Writes or overwrites the file and returns its full path, ready to pass to the tool as an
    // argument.
    juce::String write (const char* name, const juce::String& text)
    {
        auto file = folder.getChildFile (name);
        file.replaceWithText (text);
        return file.getFullPathName();
    }

    juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName(); }

    juce::StringArray filesInFolder() const
    {
        juce::StringArray names;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
            names.add (file.getFileName());
        // Sorted case-sensitively so that two listings compare equal whatever order findChildFiles
        // returns; the final list in the second test is written in that order.
        names.sort (false);
        return names;
    }

    juce::File folder;
};

struct WavFacts
{
    double sampleRate = 0;
    int channels = 0;
    juce::int64 length = 0;
    float peak = 0;
};

WavFacts readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // release() hands the stream to createReaderFor, which also deletes it when opening fails
    // because of the final true; a file that is missing or not a WAV gives all-zero facts.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    WavFacts facts{ reader->sampleRate, (int) reader->numChannels, reader->lengthInSamples, 0.0f };
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
    // The peak is the largest absolute sample over every channel.
    facts.peak = audio.getMagnitude (0, audio.getNumSamples());
    return facts;
}
} // namespace

TEST_F (RenderToolTest, MistakesEndWithOneLineStatusTwoAndNoFile)
{
    // All inputs are written before the folder is listed, so they form part of the baseline that
    // each case is compared with.
    const auto badJson = write ("bad.json", R"({"filter_cutoff": 100,)");
    const auto notAnObject = write ("list.json", "[1, 2, 3]");
    const auto badSwitch = write ("switch.json", R"({"reverb_enabled": "maybe"})");
    const auto unknownInFile = write ("unknown.json", R"({"cutoff": 100})");
    // 60,000 levels once took the tool down with a segmentation fault.
    const auto deep =
        write ("deep.json", juce::String::repeatedString ("[", 60000) + juce::String::repeatedString ("]", 60000));
    // 1100 × 1024 bytes of x plus the JSON around them come to just over the limit: about 1.07 in
    // binary megabytes and 1.13 in decimal ones, both of which round to the 1.1 MB the message
    // must show.
    const auto huge = write ("huge.json", "{\"x\": \"" + juce::String::repeatedString ("x", 1100 * 1024) + "\"}");
    const auto out = path ("out.wav");

    struct Case
    {
        juce::StringArray arguments;
        const char* message;
    };
    // Messages are matched as substrings, so each fragment pins down only the part of the wording
    // that names the problem.
    const Case cases[] = {
        { { "--param", "nope=1", "--demo", "fx_stab", "-o", out }, "unknown parameter \"nope\"" },
        { { "--param", "osc1_waveform=sawtooth", "--demo", "fx_stab", "-o", out }, "\"sawtooth\" is not one of" },
        { { "--params", path ("missing.json"), "--demo", "fx_stab", "-o", out }, "cannot find parameter file" },
        { { "--params", badJson, "--demo", "fx_stab", "-o", out }, "is not valid JSON" },
        { { "--params", deep, "--demo", "fx_stab", "-o", out }, "is nested too deeply (more than 16 levels)" },
        { { "--params", huge, "--demo", "fx_stab", "-o", out }, "is too large (1.1 MB; the limit is 1.0 MB)" },
        { { "--params", notAnObject, "--demo", "fx_stab", "-o", out }, "expected a JSON object" },
        { { "--params", badSwitch, "--demo", "fx_stab", "-o", out }, "reverb_enabled: expected true or false" },
        { { "--params", unknownInFile, "--demo", "fx_stab", "-o", out }, "unknown parameter \"cutoff\"" },
        { { "--param", "filter_cutoff=nan", "--demo", "fx_stab", "-o", out }, "filter_cutoff: expected a number" },
        { { "--demo", "fx_stabb", "-o", out }, "unknown demo pattern \"fx_stabb\"" },
        { { "--notes", "60,64,200", "--hold", "1", "-o", out }, "--notes takes MIDI note numbers" },
        { { "--notes", "60", "-o", out }, "--notes needs --hold" },
        { { "--demo", "fx_stab", "--rate", "22050", "-o", out }, "--rate takes one of 44100, 48000, 88200" },
        { { "--demo", "fx_stab", "--hold", "inf", "-o", out }, "--hold takes seconds" },
        { { "--demo", "fx_stab" }, "no output file" },
        { { "-o", out }, "nothing to play" },
        { { "--demo", "fx_stab", "-o", path ("no/such/folder/out.wav") }, "does not exist" },
        { { "--demo", "fx_stab", "--volume", "3", "-o", out }, "unknown option \"--volume\"" },
        { { "--demo", "-o", out }, "--demo needs a value, but the next argument is the option \"-o\"" },
    };

    // The folder is listed once; each case must leave it exactly as listed, so a partly written
    // out.wav or any temporary file would fail the check.
    const auto inputs = filesInFolder();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto run = runRenderTool (c.arguments);
        EXPECT_EQ (run.exitCode, 2);
        // trimEnd drops the trailing newline, so any line break that remains means more than one
        // line was printed.
        const auto line = run.output.trimEnd();
        EXPECT_FALSE (line.containsAnyOf ("\r\n")) << line;
        EXPECT_TRUE (line.startsWith ("tembra-render: ")) << line;
        EXPECT_TRUE (line.contains (c.message)) << line;
        EXPECT_EQ (filesInFolder(), inputs) << "no output, no leftovers";
    }
}

TEST_F (RenderToolTest, GoodCallsWriteAWavOfTheExpectedLengthAndReport)
{
    // master_volume 0 makes anything rendered from this file alone silent, which the chord render
    // below relies on.
    const auto silentFile = write ("silent.json", R"({"master_volume": 0, "osc1_waveform": "square",
                                                      "filter_cutoff": 99999, "reverb_enabled": true})");

    // The file's values apply, and a --param overrides the file.
    const auto loud = runRenderTool ({ "--params", silentFile, "--param", "master_volume=0.5", "--demo", "fx_stab",
                                       "--rate", "48000", "--tail", "0.5", "--block", "333", "-o", path ("stab.wav") });
    ASSERT_EQ (loud.exitCode, 0) << loud.output;
    // 8.5 s is the fx_stab pattern's 8 s plus the 0.5 s tail; at 48000 Hz that is 384000 + 24000 =
    // 408000 samples, checked below, and the block value 333 does not divide it evenly (1225 × 333
    // = 407925, 75 left over).
    EXPECT_TRUE (loud.output.contains ("8.500 s of audio")) << loud.output;
    EXPECT_TRUE (loud.output.contains ("CPU time")) << loud.output;
    EXPECT_TRUE (loud.output.contains ("real-time factor")) << loud.output;
    const auto stab = readWav (folder.getChildFile ("stab.wav"));
    EXPECT_EQ (stab.sampleRate, 48000.0);
    EXPECT_EQ (stab.channels, 2);
    EXPECT_EQ (stab.length, 384000 + 24000);
    // A peak above zero shows that the --param value of 0.5 replaced the file's master_volume of
    // 0.
    EXPECT_GT (stab.peak, 0.01f);

    const auto quiet = runRenderTool (
        { "--params", silentFile, "--notes", "60,64,67", "--hold", "0.5", "--tail", "0.25", "-o", path ("chord.wav") });
    ASSERT_EQ (quiet.exitCode, 0) << quiet.output;
    const auto chord = readWav (folder.getChildFile ("chord.wav"));
    // No --rate is given, so the expected 44100 Hz is the tool's default.
    EXPECT_EQ (chord.sampleRate, 44100.0);
    // A hold of 0.5 s and a tail of 0.25 s at 44100 Hz give 22050 + 11025 samples.
    EXPECT_EQ (chord.length, 22050 + 11025);
    // With the file's master_volume of 0 and no override, every sample has to be exactly zero, not
    // merely quiet.
    EXPECT_EQ (chord.peak, 0.0f);

    // The high rates hosts run at.
    const auto high = runRenderTool (
        { "--notes", "69", "--hold", "0.25", "--tail", "0.125", "--rate", "192000", "-o", path ("high.wav") });
    ASSERT_EQ (high.exitCode, 0) << high.output;
    const auto note = readWav (folder.getChildFile ("high.wav"));
    EXPECT_EQ (note.sampleRate, 192000.0);
    // At 192000 Hz, the 0.25 s hold and 0.125 s tail are 48000 + 24000 samples.
    EXPECT_EQ (note.length, 48000 + 24000);
    EXPECT_GT (note.peak, 0.01f);

    // Only the three WAVs and the input file remain, so none of the runs left anything else
    // behind.
    EXPECT_EQ (filesInFolder(), juce::StringArray ({ "chord.wav", "high.wav", "silent.json", "stab.wav" }));
}

TEST_F (RenderToolTest, ASavedPatchRendersWithItsOwnDemoAndNamesWhatItCouldNotRead)
{
    // The patch names its own demo_sequence and no --demo is passed; "SQUARE" in capitals and the
    // string "yes" for a switch test which values the loader accepts.
    const auto patch = write ("stab.json", R"({"version": 2, "name": "Stab", "demo_sequence": "fx_stab",
        "parameters": {"osc1_waveform": "SQUARE", "master_volume": 0.5, "reverb_enabled": "yes"}})");

    const auto run = runRenderTool ({ "--patch", patch, "--tail", "0.5", "-o", path ("stab.wav") });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // Unlike the mistakes in the first test, an unreadable value here is only a warning and the
    // run still exits with 0. Since only reverb_enabled is named, the capitalised "SQUARE" was
    // read.
    EXPECT_TRUE (run.output.contains ("tembra-render: warning: ")) << run.output;
    EXPECT_TRUE (run.output.contains ("1 value could not be read and was left as it was: reverb_enabled"))
        << run.output;
    const auto stab = readWav (folder.getChildFile ("stab.wav"));
    // 44100 × 8 is one 8 s pass of fx_stab at the default rate, and 22050 is the 0.5 s tail.
    EXPECT_EQ (stab.length, 44100 * 8 + 22050) << "one loop of the patch's own pattern and the tail";
    EXPECT_GT (stab.peak, 0.01f);
}
