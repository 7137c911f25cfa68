/*
 * Command-line entry point for the plugin host. It answers --help and --version first, then parses
 * the arguments into HostOptions. It then runs the editor session, the state check or one of the
 * other host commands. Apart from the editor, which returns its own status, each command yields a
 * report printed as one JSON line. The exit status is 0 when the report's failures list is empty,
 * 1 otherwise, and 2 for bad arguments.
 */
#include "EditorSession.h"
#include "HostCommands.h"

#include "core/TembraVersion.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <optional>

namespace
{
const char* const usage =
    "Usage: tembra-plugin-host (measure | two-instances | alloc | state | churn | choices | values | steps | editor)\n"
    "                          --plugin BUNDLE [--rates 44100,48000] [--block N] [--seconds S] [--state FILE]\n"
    "                          [--cycles N]\n"
    "       tembra-plugin-host --help | --version\n"
    "  measure        middle C at each rate in turn on one instance; prints the fundamental, peak and RMS\n"
    "  two-instances  two instances side by side, one tuned up a fifth; the other must keep its sound and state\n"
    "  alloc          counts allocations on the rendering thread while the plugin plays\n"
    "  state          a fresh instance restores the state in FILE (or one made by moving parameters) and must\n"
    "                 save the same bytes again\n"
    "  churn          N instances (200) made, restored, played and ended one after another on a thread that is\n"
    "                 not the message thread, while another instance plays\n"
    "  choices        (LV2) every choice set by the value the bundle gives its label; the plugin must hold it\n"
    "  values         the values the host reads after instantiation and after a restore are the plugin's\n"
    "  steps          the whole-number parameters are stepped for the host\n"
    "  editor         the plugin's window titled \"Tembra\", steered by lines on standard input:\n"
    "                 open, close, save FILE, save-plugin-state FILE, quit; each is answered with \"ok ...\"\n"
    "                 or \"failed ...\"\n"
    "Prints one JSON line. Exit status: 0 all checks passed, 1 a check failed, 2 bad arguments.";

// Options follow the command as name-value pairs. The first unknown command, unknown name or
// missing value stops parsing and leaves a message in error. Numeric options that are not numbers
// parse as 0 and then fail the range checks below.
std::optional<HostOptions> parse (const juce::StringArray& arguments, juce::String& error)
{
    HostOptions options;
    if (arguments.isEmpty())
    {
        error = "no command given";
        return std::nullopt;
    }
    options.command = arguments[0];
    if (!juce::StringArray{ "measure", "two-instances", "alloc", "state", "churn", "choices", "values", "steps",
                            "editor" }
             .contains (options.command))
    {
        error = "unknown command '" + options.command + "'";
        return std::nullopt;
    }
    for (int i = 1; i < arguments.size(); ++i)
    {
        const auto& name = arguments[i];
        // A trailing name with no value, as in "measure --plugin", is rejected here instead of
        // being read past the end.
        if (i + 1 >= arguments.size())
        {
            error = name + " needs a value";
            return std::nullopt;
        }
        const auto value = arguments[++i];
        // Relative paths are resolved against the current working directory; absolute paths are
        // used as given.
        if (name == "--plugin")
            options.plugin = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (name == "--block")
            options.blockSize = value.getIntValue();
        else if (name == "--state")
            options.state = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (name == "--cycles")
            options.cycles = value.getIntValue();
        else if (name == "--seconds")
            options.seconds = value.getDoubleValue();
        else if (name == "--rates")
            for (const auto& rate : juce::StringArray::fromTokens (value, ",", ""))
                options.rates.push_back (rate.getDoubleValue());
        else
        {
            error = "unknown option " + name;
            return std::nullopt;
        }
    }

    // Without --rates there is one default rate: 48000 Hz for two-instances and 44100 Hz for every
    // other command.
    if (options.rates.empty())
        options.rates.push_back (options.command == "two-instances" ? 48000.0 : 44100.0);
    if (options.plugin == juce::File())
        error = "--plugin is required";
    else if (options.blockSize < 1 || options.blockSize > 65536)
        error = "--block must be between 1 and 65536";
    else if (options.cycles < 1 || options.cycles > 100000)
        error = "--cycles must be between 1 and 100000";
    else if (options.seconds <= 0.4 || options.seconds > 60.0)
        error = "--seconds must be more than 0.4 and at most 60";
    // Every listed rate is checked, so one out-of-range value such as 4000 in "4000,48000" fails
    // the whole parse.
    for (double rate : options.rates)
        if (rate < 8000.0 || rate > 384000.0)
            error = "each rate must be between 8000 and 384000";
    if (error.isNotEmpty())
        return std::nullopt;
    return options;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::CharPointer_UTF8 (argv[i]));

    // Answered before anything else, without a display or a plugin.
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h"))
    {
        std::cout << usage << std::endl;
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "--version")
    {
        std::cout << "tembra-plugin-host " << TembraVersion::text() << std::endl;
        return 0;
    }

    juce::String error;
    const auto options = parse (arguments, error);
    if (!options.has_value())
    {
        std::cerr << "tembra-plugin-host: " << error << "\n" << usage << std::endl;
        return 2;
    }

    // Created only after the arguments are checked, so help, version and argument errors need no
    // GUI framework; it lives until main returns.
    juce::ScopedJuceInitialiser_GUI framework;
    if (options->command == "editor")
        return runEditorSession (*options);
    const auto report =
        options->command == "state" ? restoreStateIntoFreshInstance (*options) : runHostCommand (*options);
    std::cout << juce::JSON::toString (report, true) << std::endl;
    return failuresOf (report).isEmpty() ? 0 : 1;
}
