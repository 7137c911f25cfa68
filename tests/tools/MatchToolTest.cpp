// The real tembra-match executable on a note Tembra renders into a WAV file, and on inputs it must refuse.

#include "render/OfflineRenderer.h"
#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// The outcome of one tool run; exitCode stays -1 when the process could not be started, which no
// expectation of status 0 or 2 accepts.
struct ToolRun
{
    int exitCode = -1;
    juce::String output; // stdout and stderr together
};

ToolRun runMatchTool (const juce::StringArray& arguments)
{
    juce::StringArray command{ juce::String (TEMBRA_BINARY_DIR) + "/tembra-match" };
    command.addArray (arguments);
    juce::ChildProcess process;
    ToolRun run;
    if (!process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    // Reading all output first drains the pipes until the child closes them; the wait that follows
    // then allows up to 120 s for the exit status.
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    run.exitCode = (int) process.getExitCode();
    return run;
}

class MatchToolTest : public ::testing::Test
{
protected:
    // Each test gets its own fresh mkdtemp folder, which is removed afterwards with everything the
    // tool wrote into it.
    void SetUp() override { folder = createUniqueTempFolder ("tembra-match-test"); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName(); }

    // A plucked square at A3, rendered by Tembra.
    juce::String writeTarget()
    {
        RenderRequest request;
        // Each setting pairs a parameter's metadata definition with the value to render it at.
        const auto set = [&request] (ParameterKey key, float value) {
            request.parameters.push_back ({ &ParameterMetadata::definitionOf (key), value });
        };
        set (ParameterKey::osc1Waveform, 3.0f);
        set (ParameterKey::filterCutoff, 1200.0f);
        set (ParameterKey::envSustain, 0.3f);
        // MIDI note 57, which the first test expects the tool to report as "note 57"; half a
        // second held, then half a second of tail.
        request.notes = { 57 };
        request.holdSeconds = 0.5;
        request.tailSeconds = 0.5;
        OfflineRenderer::Statistics statistics;
        // An EXPECT rather than an ASSERT, because a fatal gtest assertion cannot be used in a
        // function that returns a value; the path is returned even when rendering failed.
        EXPECT_TRUE (
            OfflineRenderer::renderToWavFile (request, folder.getChildFile ("target.wav"), statistics).wasOk());
        return path ("target.wav");
    }

    juce::File folder;
};
} // namespace

TEST_F (MatchToolTest, WritesAPatchOwnedByTheAssistantThatNamesItsTarget)
{
    const auto target = writeTarget();
    // The output file lands in the test's own folder, so TearDown removes it along with the
    // target.
    const auto run = runMatchTool ({ target, "-o", path ("match.json"), "--budget", "48", "--seed", "3" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("distance ")) << run.output;
    EXPECT_TRUE (run.output.contains ("note 57")) << run.output;
    // Either ending of the progress display is accepted, "%]" or a percentage followed by two
    // spaces.
    EXPECT_TRUE (run.output.contains ("%]") || run.output.contains ("%  ")) << "no progress bar: " << run.output;

    const auto patch = juce::JSON::parse (folder.getChildFile ("match.json"));
    ASSERT_TRUE (patch.getDynamicObject() != nullptr);
    // A missing key reads back as an empty string, so the master_volume check expects that
    // parameter to carry no ownership mark at all.
    EXPECT_EQ (patch["_ownership"]["filter_cutoff"].toString(), "ai");
    EXPECT_EQ (patch["_ownership"]["master_volume"].toString(), ""); // never searched
    const auto* chat = patch["chat_history"].getArray();
    ASSERT_NE (chat, nullptr);
    // Exactly one chat entry, and its text has to name the target file.
    ASSERT_EQ (chat->size(), 1);
    EXPECT_TRUE ((*chat)[0]["text"].toString().contains ("target.wav")) << juce::JSON::toString ((*chat)[0]);
}

TEST_F (MatchToolTest, BadInputEndsWithStatusTwoAClearMessageAndNoFile)
{
    const auto target = writeTarget();
    folder.getChildFile ("broken.json").replaceWithText ("{ not json");
    folder.getChildFile ("text.wav").replaceWithText ("not audio");
    // Each case pairs the arguments with a fragment the tool's message must contain.
    const struct
    {
        juce::StringArray arguments;
        const char* says;
    } cases[] = {
        { {}, "no target" },
        { { path ("absent.wav") }, "cannot find" },
        { { path ("text.wav") }, "not a WAV, AIFF or FLAC" },
        { { target, "--from", path ("broken.json") }, "broken.json" },
        { { target, "--budget", "1" }, "--budget" },
        { { target, "--budget", "50", "--seconds", "2" }, "not both" },
        { { target, "--note", "200" }, "--note" },
        { { target, "--seed" }, "needs a value" },
        { { target, "--colour", "red" }, "unknown option" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        auto arguments = c.arguments;
        // "-o out.json" is added to every case, so each refusal has to come from the named problem
        // rather than from a missing output path; in the "--seed" case "-o" also becomes the next
        // argument, which the tool must not take as the seed's value.
        arguments.addArray ({ "-o", path ("out.json") });
        const auto run = runMatchTool (arguments);
        EXPECT_EQ (run.exitCode, 2) << run.output;
        EXPECT_TRUE (run.output.contains (c.says)) << run.output;
        // Checked after every case, so a refused run may not leave out.json behind even once.
        EXPECT_FALSE (folder.getChildFile ("out.json").exists());
    }
}
