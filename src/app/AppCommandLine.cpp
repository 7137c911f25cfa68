/*
 * Answers --help and --version before any window opens, and refuses every other argument.
 * answerWithoutWindow returns an exit status when it has answered, or nothing when the app should
 * start, and usage supplies the text it prints.
 */
#include "app/AppCommandLine.h"

#include "core/TembraVersion.h"

namespace AppCommandLine
{
std::optional<int> answerWithoutWindow (const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    if (arguments.isEmpty())
        return std::nullopt;

    const auto& first = arguments[0];
    if (first == "-h" || first == "--help")
    {
        out << usage();
        return 0;
    }
    if (first == "--version")
    {
        out << "Tembra " << TembraVersion::text() << "\n";
        return 0;
    }
    // Only the first argument is examined, so "--help extra" still prints help. An unknown first
    // argument is reported on err and exits with status 2 (exitBadArguments).
    err << "tembra: unknown argument \"" << first << "\" (see tembra --help)\n";
    return exitBadArguments;
}

juce::String usage()
{
    return "Usage: tembra [--help | --version]\n"
           "\n"
           "Starts Tembra, the synthesizer with a sound-design assistant, in its own window.\n"
           "\n"
           "  -h, --help   show this help and exit\n"
           "  --version    print Tembra's version and exit\n"
           "\n"
           "Settings, patches and session logs live in ~/.config/Tembra. tembra-render renders sounds into WAV\n"
           "files without a window.\n";
}
} // namespace AppCommandLine
