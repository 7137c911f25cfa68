/*
 * Checks what the command line does before any window exists: answerWithoutWindow writes to the
 * given out and err streams and returns an exit code. An empty optional means the app should go on
 * and start. Each table row fixes the arguments, the expected code, the exact stdout text and a
 * fragment that stderr must contain.
 */
#include "app/AppCommandLine.h"
#include "core/TembraVersion.h"

#include <gtest/gtest.h>

#include <sstream>

TEST (AppCommandLine, AnswersHelpAndVersionRefusesTheRestAndOtherwiseStartsTheApp)
{
    struct Case
    {
        juce::StringArray arguments;
        std::optional<int> exitCode;
        juce::String out, errContains;
    };
    // Refused arguments return exitBadArguments and name the offending argument in quotes on
    // stderr, whether it looks like an option or a file.
    const Case cases[] = {
        { {}, std::nullopt, {}, {} },
        { { "--version" }, 0, "Tembra " + TembraVersion::text() + "\n", {} },
        { { "--help" }, 0, AppCommandLine::usage(), {} },
        { { "-h" }, 0, AppCommandLine::usage(), {} },
        { { "--verbose" }, AppCommandLine::exitBadArguments, {}, "\"--verbose\"" },
        { { "patch.json" }, AppCommandLine::exitBadArguments, {}, "\"patch.json\"" },
    };
    for (const auto& c : cases)
    {
        std::ostringstream out, err;
        const auto exitCode = AppCommandLine::answerWithoutWindow (c.arguments, out, err);
        const auto label = c.arguments.joinIntoString (" ");
        EXPECT_EQ (exitCode, c.exitCode) << label;
        EXPECT_EQ (juce::String (out.str()), c.out) << label;
        // An empty errContains means stderr must stay completely empty, not merely lack some text.
        if (c.errContains.isEmpty())
            EXPECT_TRUE (err.str().empty()) << label;
        else
            EXPECT_TRUE (juce::String (err.str()).contains (c.errContains)) << label << ": " << err.str();
    }
    EXPECT_TRUE (AppCommandLine::usage().contains ("--version"));
}
