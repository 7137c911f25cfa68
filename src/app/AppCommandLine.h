#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <ostream>

// What `tembra` does with its arguments before the framework starts: --help and --version answer and exit
// without opening a display, so they work over ssh, in scripts and on a machine without a screen. Tembra takes
// no other arguments; anything else is refused with a one-line error rather than silently ignored.
namespace AppCommandLine
{
constexpr int exitBadArguments = 2;

// The exit status when the arguments were answered here, or nothing when the app should start.
std::optional<int> answerWithoutWindow (const juce::StringArray& arguments, std::ostream& out, std::ostream& err);

juce::String usage();
} // namespace AppCommandLine
