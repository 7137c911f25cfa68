#include "support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <ostream>

// The built VST3 and LV2 bundles, loaded by the real tembra-plugin-host through the framework's hosting.
namespace
{
constexpr double middleCHz = 261.6256;
constexpr double pitchTolerance = 0.005; // ±0.5 %

juce::File bundleFor (const juce::String& format)
{
    const auto folder = juce::File (TEMBRA_BINARY_DIR).getChildFile ("plugins");
    return format == "vst3" ? folder.getChildFile ("VST3/Tembra.vst3") : folder.getChildFile ("LV2/Tembra.lv2");
}

struct HostRun
{
    int exitCode = -1;
    juce::var report;    // the JSON line, or void when none came
    juce::String output; // everything printed, for failure messages
};

juce::StringArray hostArguments (const juce::String& command, const juce::String& format,
                                 const juce::StringArray& extra)
{
    juce::StringArray arguments{ juce::String (TEMBRA_BINARY_DIR) + "/tembra-plugin-host", command, "--plugin",
                                 bundleFor (format).getFullPathName() };
    arguments.addArray (extra);
    return arguments;
}

HostRun runProcess (const juce::StringArray& arguments)
{
    HostRun run;
    juce::ChildProcess process;
    if (!process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (280000);
    run.exitCode = (int) process.getExitCode();
    for (const auto& line : juce::StringArray::fromLines (run.output))
        if (line.startsWith ("{\"command\""))
            run.report = juce::JSON::parse (line);
    return run;
}

// Runs the host with HOME in a fresh folder, so no plugin installed in the developer's ~/.lv2 is picked up.
HostRun runHost (const juce::String& command, const juce::String& format, const juce::StringArray& extra = {})
{
    TemporaryHome home;
    return runProcess (hostArguments (command, format, extra));
}

juce::String failuresText (const HostRun& run)
{
    return juce::JSON::toString (run.report["failures"], true) + "\n" + run.output.getLastCharacters (2000);
}

testing::AssertionResult isMiddleC (double hz)
{
    if (std::abs (hz / middleCHz - 1.0) <= pitchTolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << hz << " Hz is not middle C (" << middleCHz << " Hz ± 0.5 %)";
}

const char* const formats[] = { "vst3", "lv2" };
} // namespace

struct PitchCase
{
    const char* format;
    int block;
};

std::ostream& operator<< (std::ostream& out, const PitchCase& c)
{
    return out << c.format << ", blocks of " << c.block;
}

class PluginPitch : public testing::TestWithParam<PitchCase>
{
};

// Middle C at 44.1 kHz, then the same instance re-prepared at 48 kHz, in blocks of one sample up to 4096.
TEST_P (PluginPitch, MiddleCAtBothRatesAfterARateChange)
{
    const auto [format, block] = GetParam();
    const auto run = runHost ("measure", format, { "--rates", "44100,48000", "--block", juce::String (block) });
    ASSERT_EQ (run.exitCode, 0) << failuresText (run);

    const auto* renders = run.report["renders"].getArray();
    ASSERT_NE (renders, nullptr) << run.output;
    ASSERT_EQ (renders->size(), 2);
    for (const auto& render : *renders)
    {
        SCOPED_TRACE (juce::String ((double) render["rate"]).toStdString() + " Hz");
        EXPECT_TRUE (isMiddleC (render["fundamental_hz"]));
        EXPECT_GT ((double) render["rms"], 0.01);
        EXPECT_LE ((double) render["peak"], 1.0);
    }
    EXPECT_EQ ((double) (*renders)[0]["rate"], 44100.0);
    EXPECT_EQ ((double) (*renders)[1]["rate"], 48000.0);
}

INSTANTIATE_TEST_SUITE_P (FormatsAndBlocks, PluginPitch,
                          testing::Values (PitchCase{ "vst3", 1 }, PitchCase{ "vst3", 64 }, PitchCase{ "vst3", 4096 },
                                           PitchCase{ "lv2", 1 }, PitchCase{ "lv2", 64 }, PitchCase{ "lv2", 4096 }),
                          [] (const testing::TestParamInfo<PitchCase>& param)
                          { return std::string (param.param.format) + "_block" + std::to_string (param.param.block); });

class PluginFormat : public testing::TestWithParam<const char*>
{
};

// Two instances in one host: tuning one up a fifth moves its pitch by exactly that and leaves the other's sound,
// parameters and state as they were.
TEST_P (PluginFormat, TwoInstancesAreIndependent)
{
    const auto run = runHost ("two-instances", GetParam(), { "--block", "256" });
    ASSERT_EQ (run.exitCode, 0) << failuresText (run);

    const double tuned = run.report["tuned"]["fundamental_hz"];
    const double untouched = run.report["untouched"]["fundamental_hz"];
    EXPECT_TRUE (isMiddleC (untouched));
    EXPECT_NEAR (tuned / untouched, std::exp2 (7.0 / 12.0), std::exp2 (7.0 / 12.0) * pitchTolerance);
    EXPECT_EQ ((double) run.report["tuned_osc1_pitch"], 7.0);
    EXPECT_EQ ((double) run.report["untouched_osc1_pitch"], 0.0);
    EXPECT_TRUE ((bool) run.report["untouched_parameters_kept"]);
    EXPECT_TRUE ((bool) run.report["untouched_state_kept"]);
}

// The plugin's processBlock, reached through its format's wrapper, allocates nothing: fixed blocks of one sample,
// the announced 512 and 4096, and sizes that change from block to block, with notes, bends, a controller and
// automation. The counter proves itself first: a deliberate allocation is seen, and the plugin's allocator calls are
// bound to the host's counting replacements. Debian's framework 7.0.5 LV2 wrapper reallocates its own audio buffer
// whenever a block is longer than the one before (outside Tembra's code); that much, and no more, is allowed there.
TEST_P (PluginFormat, PlaysWithoutAllocatingThroughTheWrapper)
{
    const juce::String format = GetParam();
    const auto run = runHost ("alloc", format);
    ASSERT_EQ (run.exitCode, 0) << failuresText (run);

    EXPECT_GE ((int) run.report["self_check_allocations"], 2);
    EXPECT_GT ((int) run.report["plugin_allocator_slots"], 0);
    EXPECT_EQ (run.report["plugin_allocator_slots_counted"], run.report["plugin_allocator_slots"]);
    const auto* phases = run.report["phases"].getArray();
    ASSERT_NE (phases, nullptr);
    ASSERT_EQ (phases->size(), 5);
    for (const auto& phase : *phases)
    {
        SCOPED_TRACE (juce::JSON::toString (phase, true).toStdString());
        const bool varying = phase["blocks"] == "varying";
        if (varying && format == "lv2")
            EXPECT_LE ((int) phase["allocations"], (int) phase["growing_blocks"]);
        else
            EXPECT_EQ ((int) phase["allocations"], 0);
    }
}

// Instances made, given a state, played and ended 200 times, on a thread that is not the host's message thread,
// while another instance plays throughout: none crashes or hangs the host, each plays and saves the state it was
// given, and the one playing throughout never stops.
TEST_P (PluginFormat, SurvivesInstancesComingAndGoingWhileAnotherPlays)
{
    const auto run = runHost ("churn", GetParam(), { "--cycles", "200" });
    ASSERT_EQ (run.exitCode, 0) << failuresText (run);
    EXPECT_EQ ((int) run.report["cycles_done"], 200);
    EXPECT_GT ((int) run.report["player_blocks"], 0);
}

// What a host reads for every parameter is the plugin's own value, right after instantiation and after the host
// restored a project whose sound is far from the defaults.
TEST_P (PluginFormat, HostReadsThePluginsValuesAfterInstantiationAndAfterARestore)
{
    const auto run = runHost ("values", GetParam());
    ASSERT_EQ (run.exitCode, 0) << failuresText (run);
    EXPECT_EQ ((int) run.report["compared_after_instantiation"], 53);
    EXPECT_EQ ((int) run.report["compared_after_restore"], 53);
}

// The whole-number parameters (semitones, voices, octave) tell the host they move in steps, and a value set between
// two steps leaves the plugin on one of them.
TEST_P (PluginFormat, WholeNumberParametersAreSteppedForTheHost)
{
    const auto run = runHost ("steps", GetParam());
    ASSERT_EQ (run.exitCode, 0) << failuresText (run);
    const auto* stepped = run.report["stepped"].getArray();
    ASSERT_NE (stepped, nullptr);
    EXPECT_EQ (stepped->size(), 5);
}

// A host that saves right after it restored a state gets the same bytes back, also when the instance had played
// (and taken in the host's values) before the restore.
TEST_P (PluginFormat, SavingRightAfterARestoreGivesTheSameBytes)
{
    const auto run = runHost ("state", GetParam());
    ASSERT_EQ (run.exitCode, 0) << failuresText (run);
    EXPECT_GT ((int) run.report["bytes_saved"], 0);
}

// A host that only makes, plays and ends instances (a scan, a validator, a render) leaves no session log behind,
// and the plugin prints nothing into the host's output.
TEST_P (PluginFormat, AnInstanceNobodyTouchedLeavesNoLogAndPrintsNothing)
{
    TemporaryHome home;
    const auto run = runProcess (hostArguments ("measure", GetParam(), {}));
    ASSERT_EQ (run.exitCode, 0) << failuresText (run);
    EXPECT_FALSE (run.output.contains ("[Tembra]")) << run.output;
    const auto sessions = home.tembraFolder().getChildFile ("sessions");
    EXPECT_EQ (sessions.getNumberOfChildFiles (juce::File::findFiles), 0);
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginFormat, testing::ValuesIn (formats));

// Every choice of every choice parameter, set by the value the LV2 bundle gives its label (as Ardour or any LV2
// host does), is the choice the plugin then holds.
TEST (PluginLv2, EveryChoiceSetByItsTurtleValueIsTheChoiceThePluginHolds)
{
    const auto run = runHost ("choices", "lv2");
    ASSERT_EQ (run.exitCode, 0) << failuresText (run);
    const auto* checked = run.report["choices"].getArray();
    ASSERT_NE (checked, nullptr);
    // OSC1/OSC2 and LFO waveforms (4 each), LFO target (4), filter type (3), filter envelope target (3).
    EXPECT_EQ (checked->size(), 4 + 4 + 4 + 4 + 3 + 3) << juce::JSON::toString (run.report["choices"]);
}

// With no DISPLAY and no X server reachable at all (a private mount and network namespace hides every X socket),
// a render host still loads and plays the plugin. Needs the rights to make namespaces (root in CI); skipped
// without them.
TEST (PluginHost, MeasuresWithoutAnyXServer)
{
    TemporaryHome home;
    juce::StringArray arguments{ "/usr/bin/unshare",
                                 "--mount",
                                 "--net",
                                 "--",
                                 "/bin/sh",
                                 "-c",
                                 "mkdir -p /tmp/.X11-unix && mount -t tmpfs tmpfs /tmp/.X11-unix && "
                                 "exec env -u DISPLAY -u XAUTHORITY \"$0\" \"$@\"" };
    arguments.addArray (hostArguments ("measure", "lv2", {}));
    const auto probe = runProcess ({ "/usr/bin/unshare", "--mount", "--net", "--", "/bin/true" });
    if (probe.exitCode != 0)
        GTEST_SKIP() << "cannot make namespaces here: " << probe.output;

    const auto run = runProcess (arguments);
    ASSERT_EQ (run.exitCode, 0) << failuresText (run);
    const auto* renders = run.report["renders"].getArray();
    ASSERT_NE (renders, nullptr);
    EXPECT_TRUE (isMiddleC ((*renders)[0]["fundamental_hz"]));
}

// A bundle that is not there is a failure the host names, never a crash or a pass.
TEST (PluginHost, NamesAMissingBundleAsAFailure)
{
    TemporaryHome home;
    const auto missing = home.path().getChildFile ("Missing.vst3").getFullPathName();
    juce::ChildProcess process;
    ASSERT_TRUE (process.start (
        juce::StringArray{ juce::String (TEMBRA_BINARY_DIR) + "/tembra-plugin-host", "measure", "--plugin", missing },
        juce::ChildProcess::wantStdOut));
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    EXPECT_EQ (process.getExitCode(), 1u);
    const auto report = juce::JSON::parse (output.trim());
    ASSERT_EQ (report["failures"].size(), 1) << output;
    EXPECT_TRUE (report["failures"][0].toString().contains ("no plugin bundle")) << output;
}
