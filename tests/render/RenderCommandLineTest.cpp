/*
 * Tests how RenderCommandLine::parse turns an argument list into a render command. A saved patch
 * brings its own demo pattern unless --notes or --demo replaces it, and --param overrides a patch
 * value wherever it appears on the line. --patch reads patch files leniently and warns about
 * values it cannot read, while --params rejects them. Each mistake fails with a message that names
 * its cause. Before each test the fixture installs the factory presets into a fresh temporary
 * folder, and it deletes the folder afterwards. write() adds hand-made patch files there, and
 * valueOf() reads back the value a parameter ends up with.
 */
#include "render/RenderCommandLine.h"
#include "patches/FactoryPresets.h"
#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>

namespace
{
class RenderCommandLineTest : public ::testing::Test
{
protected:
    // A failed ASSERT here ends SetUp with a fatal failure, and the test body is then skipped
    // rather than run against a half-built folder.
    void SetUp() override
    {
        folder = createUniqueTempFolder ("tembra-render-args");
        ASSERT_TRUE (folder.isDirectory());
        ASSERT_TRUE (FactoryPresets::installInto (folder));
        out = folder.getChildFile ("out.wav").getFullPathName();
    }
    void TearDown() override { folder.deleteRecursively(); }

    // Replaces any earlier file of the same name and returns its full path, ready to pass as an
    // argument.
    juce::String write (const char* name, const juce::String& text)
    {
        folder.getChildFile (name).replaceWithText (text);
        return folder.getChildFile (name).getFullPathName();
    }
    // Only builds a path, whether or not the file exists. The "missing.json" case depends on that.
    juce::String factory (const char* name) const { return folder.getChildFile (name).getFullPathName(); }

    // The raw value the request ends up giving `id`: the last assignment wins, as when they are applied.
    static std::optional<float> valueOf (const RenderCommandLine::Command& command, const char* id)
    {
        // Stays empty when no assignment names id, which is how a value left at its default shows
        // up.
        std::optional<float> value;
        for (const auto& assignment : command.request.parameters)
            if (juce::String (assignment.definition->id) == id)
                value = assignment.rawValue;
        return value;
    }

    juce::File folder;
    juce::String out;
};
} // namespace

TEST_F (RenderCommandLineTest, ASavedPatchPlaysWithItsOwnDemoUnlessTold)
{
    RenderCommandLine::Command own;
    ASSERT_TRUE (RenderCommandLine::parse ({ "--patch", factory ("acid_303.json"), "-o", out }, own).wasOk());
    EXPECT_EQ (own.request.demo, DemoSequenceLibrary::getSequence ("bass_acid_walk"));
    EXPECT_EQ (valueOf (own, "filter_cutoff"), 400.0f);
    EXPECT_EQ (valueOf (own, "keyboard_octave"), 3.0f);
    EXPECT_TRUE (own.warnings.isEmpty());

    RenderCommandLine::Command chord;
    ASSERT_TRUE (RenderCommandLine::parse (
                     { "--patch", factory ("acid_303.json"), "--notes", "48,55", "--hold", "1", "-o", out }, chord)
                     .wasOk());
    // Giving --notes drops the patch's demo pattern, so the request plays the listed notes
    // instead.
    EXPECT_EQ (chord.request.demo, nullptr);
    EXPECT_EQ (chord.request.notes, (std::vector<int>{ 48, 55 }));

    // Other patterns and values over the patch; --param has the last word.
    RenderCommandLine::Command changed;
    // --param comes before --patch here, yet its 900 still replaces the patch's 400; the order on
    // the line does not change which one wins.
    ASSERT_TRUE (RenderCommandLine::parse ({ "--param", "filter_cutoff=900", "--patch", factory ("acid_303.json"),
                                             "--demo", "fx_stab", "-o", out },
                                           changed)
                     .wasOk());
    EXPECT_EQ (changed.request.demo, DemoSequenceLibrary::getSequence ("fx_stab"));
    EXPECT_EQ (valueOf (changed, "filter_cutoff"), 900.0f);
}

TEST_F (RenderCommandLineTest, PatchFilesReadLikeTheAppReadsThem)
{
    // A lenient read. The upper-case name "SAW" reads as index 2, the number 3 is taken as it
    // stands, and the unknown key is ignored. "yes" is not accepted for a toggle, so
    // reverb_enabled gets no assignment and is named in a single warning.
    const auto edited = write ("edited.json", R"({"version": 2, "name": "x", "demo_sequence": "fx_stab",
        "parameters": {"osc1_waveform": "SAW", "osc2_waveform": 3, "reverb_enabled": "yes", "from_the_future": 1}})");
    RenderCommandLine::Command command;
    ASSERT_TRUE (RenderCommandLine::parse ({ "--patch", edited, "-o", out }, command).wasOk());
    EXPECT_EQ (valueOf (command, "osc1_waveform"), 2.0f);
    EXPECT_EQ (valueOf (command, "osc2_waveform"), 3.0f);
    EXPECT_FALSE (valueOf (command, "reverb_enabled").has_value()) << "left at its default";
    EXPECT_EQ (command.warnings, juce::StringArray ({ "\"" + edited +
                                                      "\": 1 value could not be read and was left as it was: "
                                                      "reverb_enabled" }));

    // --params takes a whole saved patch too, but insists on every value.
    RenderCommandLine::Command params;
    ASSERT_TRUE (
        RenderCommandLine::parse ({ "--params", factory ("lush_pad.json"), "--demo", "fx_stab", "-o", out }, params)
            .wasOk());
    EXPECT_EQ (valueOf (params, "reverb_enabled"), 1.0f);
    // --params takes every value that lush_pad.json holds, so the count must be exactly 53.
    EXPECT_EQ (params.request.parameters.size(), 53u);
}

TEST_F (RenderCommandLineTest, MistakesNameTheirCause)
{
    const auto noDemo = write ("nodemo.json", R"({"parameters": {"filter_cutoff": 100}})");
    const auto notAPatch = write ("plain.json", R"({"filter_cutoff": 100})");
    const auto strict = write ("strict.json", R"({"parameters": {"reverb_enabled": "yes"}})");
    struct Case
    {
        juce::StringArray arguments;
        juce::String message;
    };
    // Messages are matched as substrings, so errors about a file may carry its path in front.
    // Options do not swallow one another: a value that starts with a dash is reported as the
    // option it looks like.
    const Case cases[] = {
        { { "--demo", "-o", out }, "--demo needs a value, but the next argument is the option \"-o\"" },
        { { "--patch", "--demo", "fx_stab", "-o", out },
          "--patch needs a value, but the next argument is the option \"--demo\"" },
        { { "--demo", "fx_stab", "-o" }, "-o needs a value" },
        { { "--patch", noDemo, "-o", out }, "has no demo pattern: give --demo ID or --notes" },
        { { "--patch", notAPatch, "-o", out }, "is not a patch: it has no \"parameters\" object" },
        { { "--patch", factory ("missing.json"), "-o", out }, "cannot find patch file" },
        { { "--params", strict, "--demo", "fx_stab", "-o", out }, "reverb_enabled: expected true or false" },
        { { "--patch", noDemo, "--patch", noDemo, "--demo", "fx_stab", "-o", out }, "give --patch only once" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        RenderCommandLine::Command command;
        const auto parsed = RenderCommandLine::parse (c.arguments, command);
        ASSERT_TRUE (parsed.failed());
        EXPECT_TRUE (parsed.getErrorMessage().contains (c.message)) << parsed.getErrorMessage();
    }
}
