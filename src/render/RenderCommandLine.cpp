/*
 * Turns the render tool's arguments into a Command. One pass reads the options in order, checking
 * each value's form and range. After that, the patch file is read, the choice of what to play is
 * checked, and only then are the --params files and --param texts appended. Because assignments
 * are applied in order, the patch's values come first, then files in the order given, then single
 * --param values. Help and version end parsing at once; any other outcome ends at the first
 * mistake, with a message that quotes the argument.
 */
#include "render/RenderCommandLine.h"

#include "core/GuardedJson.h"

#include "patches/PatchValueReader.h"
#include "render/CommandLineText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>

namespace RenderCommandLine
{
namespace
{
// Upper bounds for the numeric options; each one is named in its option's error message.
constexpr int maxLoops = 100;
constexpr double maxHoldSeconds = 600.0;
constexpr double maxTailSeconds = 60.0;
constexpr int maxBlockSize = 8192;

// The rates audio interfaces and hosts run at; the plugin already plays at all of them, so a render can too.
constexpr int supportedRates[] = { 44100, 48000, 88200, 96000, 176400, 192000 };

bool isSupportedRate (int rate)
{
    return std::find (std::begin (supportedRates), std::end (supportedRates), rate) != std::end (supportedRates);
}

// With ", " this gives "44100, 48000, 88200, 96000, 176400, 192000", which both the --rate error
// and the help text use.
juce::String supportedRateList (const char* separator)
{
    juce::StringArray rates;
    for (int rate : supportedRates)
        rates.add (juce::String (rate));
    return rates.joinIntoString (separator);
}

using CommandLineText::finiteNumber;
using CommandLineText::quoted;

std::optional<int> wholeNumber (const juce::String& text)
{
    const auto number = finiteNumber (text);
    // "3" and "3.0" give 3, and "1e3" gives 1000 because strtod reads exponents. "2.5" is refused,
    // and magnitudes above a billion are refused so that the int cast stays in range.
    if (!number.has_value() || *number != std::floor (*number) || std::abs (*number) > 1.0e9)
        return std::nullopt;
    return (int) *number;
}

// Walks the arguments; every option takes exactly one value.
class Reader
{
public:
    explicit Reader (const juce::StringArray& args) : arguments (args) {}

    bool atEnd() const { return index >= arguments.size(); }
    // Callers check atEnd first; this does no bounds check of its own.
    juce::String next() { return arguments[index++]; }

    // On failure the message goes into `error` for the caller to return. Only on success does the
    // index move past the value.
    std::optional<juce::String> valueFor (const juce::String& option)
    {
        if (atEnd())
        {
            error = option + " needs a value";
            return std::nullopt;
        }
        // "--demo -o x.wav" forgot the pattern: "-o" is the next option, not a pattern called "-o".
        if (looksLikeOption (arguments[index]))
        {
            error = option + " needs a value, but the next argument is the option " + quoted (arguments[index]);
            return std::nullopt;
        }
        return next();
    }

    static bool looksLikeOption (const juce::String& argument)
    {
        // Only these count as options, so a negative number such as "-1" is taken as a value and
        // left to the option's own range check.
        return argument.startsWith ("--") || argument == "-o" || argument == "-h";
    }

    juce::String error;

private:
    // The reader holds a reference, so the argument array must outlive it.
    const juce::StringArray& arguments;
    int index = 0;
};

juce::Result parseNotes (const juce::String& text, std::vector<int>& notes)
{
    // Notes are appended, so a second --notes adds to the first's notes rather than replacing
    // them. Any item that is not a whole number from 0 to 127 fails the whole list.
    const auto items = juce::StringArray::fromTokens (text, ",", "");
    for (const auto& item : items)
    {
        const auto note = wholeNumber (item);
        if (!note.has_value() || *note < 0 || *note > 127)
            return juce::Result::fail ("--notes takes MIDI note numbers 0..127 separated by commas, got " +
                                       quoted (text));
        notes.push_back (*note);
    }
    if (notes.empty())
        return juce::Result::fail ("--notes needs at least one note");
    return juce::Result::ok();
}

// Reads and parses a JSON file the user named; the message says which file and what is wrong with it.
juce::Result parseJsonFile (const juce::File& file, const juce::String& kind, const JsonLimits& limits,
                            juce::var& parsed)
{
    const auto name = quoted (file.getFullPathName());
    // Checking existence first gives a missing file its own message. Otherwise the guarded
    // reader's message is prefixed with the kind and the quoted path.
    if (!file.existsAsFile())
        return juce::Result::fail ("cannot find " + kind + " " + name);

    const auto parse = readGuardedJsonFile (file, limits, parsed);
    if (parse.failed())
        return juce::Result::fail (kind + " " + name + " " + parse.getErrorMessage());
    return juce::Result::ok();
}

// A --params file: an object of id -> value, or a saved patch whose "parameters" object is taken. Every value
// must be readable, since the user asked for exactly these.
juce::Result readParameterFile (const juce::File& file, std::vector<ParameterAssignment>& results)
{
    juce::var parsed;
    const auto parse = parseJsonFile (file, "parameter file", JsonSources::renderParams, parsed);
    if (parse.failed())
        return parse;

    const auto name = quoted (file.getFullPathName());
    const auto parameters = PatchValueReader::parametersOf (parsed);
    // Whatever parametersOf picks must be a JSON object and not an array.
    if (parameters.getDynamicObject() == nullptr || parameters.isArray())
        return juce::Result::fail (name + ": expected a JSON object of parameter id -> value");

    const auto reading = PatchValueReader::readObject (parameters);
    // Any problem fails the whole file, and only the first one is reported.
    if (!reading.problems.isEmpty())
        return juce::Result::fail (name + ": " + reading.problems[0]);
    results.insert (results.end(), reading.values.begin(), reading.values.end());
    return juce::Result::ok();
}

// A --patch file, read the way the app loads it: names it does not know are skipped, values it cannot read stay
// at their defaults and are named in a note. Its demo pattern, if the library knows it, is what plays.
juce::Result readPatchFile (const juce::File& file, Command& command, const DemoSequence*& demo)
{
    juce::var parsed;
    const auto parse = parseJsonFile (file, "patch file", JsonSources::patchFile, parsed);
    if (parse.failed())
        return parse;

    const auto name = quoted (file.getFullPathName());
    // A top level that is not an object gives a void var here, which fails the check below.
    const auto parameters = parsed.getDynamicObject() != nullptr ? parsed["parameters"] : juce::var();
    if (parsed.isArray() || parameters.getDynamicObject() == nullptr || parameters.isArray())
        return juce::Result::fail (name + " is not a patch: it has no \"parameters\" object");

    const auto reading = PatchValueReader::readObject (parameters);
    // Readable values are appended even when others are not; unreadable ones become a warning, not
    // a failure.
    command.request.parameters.insert (command.request.parameters.end(), reading.values.begin(), reading.values.end());
    if (!reading.unreadable.isEmpty())
        command.warnings.add (name + ": " + PatchValueReader::describeUnreadable (reading.unreadable));

    // A missing or unknown demo id leaves `demo` null, and the caller decides whether that
    // matters.
    demo = DemoSequenceLibrary::getSequence (parsed["demo_sequence"].toString());
    return juce::Result::ok();
}

juce::Result checkCombination (const Command& command, bool loopsGiven, bool holdGiven, bool notesGiven)
{
    const auto& request = command.request;
    // The checks run in this order and only the first failure is reported. A default File() means
    // no -o was given.
    if (request.demo != nullptr && notesGiven)
        return juce::Result::fail ("choose either --demo or --notes, not both");
    if (request.demo == nullptr && !notesGiven)
        return juce::Result::fail ("nothing to play: give --demo ID or --notes N,N,... --hold SECONDS");
    if (notesGiven && !holdGiven)
        return juce::Result::fail ("--notes needs --hold SECONDS");
    if (notesGiven && loopsGiven)
        return juce::Result::fail ("--loops goes with --demo, not with --notes");
    if (request.demo != nullptr && holdGiven)
        return juce::Result::fail ("--hold goes with --notes, not with --demo");
    if (command.output == juce::File())
        return juce::Result::fail ("no output file: give -o out.wav");
    // The output file itself may already exist, since it will be replaced, but its folder must
    // exist and the path must not be a folder.
    if (!command.output.getParentDirectory().isDirectory())
        return juce::Result::fail ("the output folder " +
                                   quoted (command.output.getParentDirectory().getFullPathName()) + " does not exist");
    if (command.output.isDirectory())
        return juce::Result::fail (quoted (command.output.getFullPathName()) + " is a folder");
    return juce::Result::ok();
}
} // namespace

juce::Result parse (const juce::StringArray& arguments, Command& command)
{
    Reader reader (arguments);
    juce::File patchFile;
    std::vector<juce::File> parameterFiles;
    juce::StringArray parameterTexts;
    bool loopsGiven = false, holdGiven = false, notesGiven = false;
    auto& request = command.request;

    while (!reader.atEnd())
    {
        const auto option = reader.next();
        // Help and version return at once and ignore every later argument, even bad ones. A
        // mistake earlier in the list has already failed.
        if (option == "-h" || option == "--help")
        {
            command.showHelp = true;
            return juce::Result::ok();
        }
        if (option == "--version")
        {
            command.showVersion = true;
            return juce::Result::ok();
        }
        if (option == "--no-limiter")
        {
            request.safetyLimiter = false;
            continue;
        }

        // Each of these takes exactly one value. "--no-limiter", handled above, is the only flag
        // that takes none.
        const bool knownOption = option == "--patch" || option == "--param" || option == "--params" ||
                                 option == "--demo" || option == "--loops" || option == "--notes" ||
                                 option == "--hold" || option == "--rate" || option == "--block" ||
                                 option == "--tail" || option == "-o" || option == "--output";
        if (!knownOption)
            return juce::Result::fail ("unknown option " + quoted (option) + " (see --help)");

        const auto value = reader.valueFor (option);
        if (!value.has_value())
            return juce::Result::fail (reader.error);

        if (option == "--patch")
        {
            // A second --patch fails. Repeating --demo, --loops, --hold, --rate, --block, --tail
            // or -o keeps the last value, while --param, --params and --notes add up.
            if (patchFile != juce::File())
                return juce::Result::fail ("give --patch only once");
            // Relative paths are taken from the working directory; getChildFile keeps an absolute
            // path as it is.
            patchFile = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
        }
        else if (option == "--param")
        {
            // The text is only stored here and read after the patch, so a --param's position among
            // the options does not change its effect.
            parameterTexts.add (*value);
        }
        else if (option == "--params")
        {
            parameterFiles.push_back (juce::File::getCurrentWorkingDirectory().getChildFile (*value));
        }
        else if (option == "--demo")
        {
            // The --notes and --demo clash is left to checkCombination, which also sees a demo
            // taken from a patch.
            request.demo = DemoSequenceLibrary::getSequence (*value);
            if (request.demo == nullptr)
                return juce::Result::fail ("unknown demo pattern " + quoted (*value) + "; the patterns are " +
                                           DemoSequenceLibrary::getAllIds().joinIntoString (", "));
        }
        else if (option == "--loops")
        {
            const auto loops = wholeNumber (*value);
            if (!loops.has_value() || *loops < 1 || *loops > maxLoops)
                return juce::Result::fail ("--loops takes a whole number from 1 to " + juce::String (maxLoops) +
                                           ", got " + quoted (*value));
            request.loops = *loops;
            loopsGiven = true;
        }
        else if (option == "--notes")
        {
            const auto read = parseNotes (*value, request.notes);
            if (read.failed())
                return read;
            notesGiven = true;
        }
        else if (option == "--hold")
        {
            const auto hold = finiteNumber (*value);
            if (!hold.has_value() || *hold <= 0.0 || *hold > maxHoldSeconds)
                return juce::Result::fail ("--hold takes seconds above 0 and up to " + juce::String (maxHoldSeconds) +
                                           ", got " + quoted (*value));
            request.holdSeconds = *hold;
            holdGiven = true;
        }
        else if (option == "--rate")
        {
            const auto rate = wholeNumber (*value);
            if (!rate.has_value() || !isSupportedRate (*rate))
                return juce::Result::fail ("--rate takes one of " + supportedRateList (", ") + ", got " +
                                           quoted (*value));
            // The rate is one of the listed whole rates, so "48000" and "48000.0" are both
            // accepted.
            request.sampleRate = *rate;
        }
        else if (option == "--block")
        {
            const auto block = wholeNumber (*value);
            if (!block.has_value() || *block < 1 || *block > maxBlockSize)
                return juce::Result::fail ("--block takes a whole number of samples from 1 to " +
                                           juce::String (maxBlockSize) + ", got " + quoted (*value));
            request.blockSize = *block;
        }
        else if (option == "--tail")
        {
            const auto tail = finiteNumber (*value);
            if (!tail.has_value() || *tail < 0.0 || *tail > maxTailSeconds)
                return juce::Result::fail ("--tail takes seconds from 0 to " + juce::String (maxTailSeconds) +
                                           ", got " + quoted (*value));
            request.tailSeconds = *tail;
        }
        else
        {
            // This branch covers -o and --output, the only known options left.
            command.output = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
        }
    }

    // The patch is the base everything else changes: its values come first, its demo plays unless --demo or
    // --notes says otherwise.
    if (patchFile != juce::File())
    {
        const DemoSequence* patchDemo = nullptr;
        const auto read = readPatchFile (patchFile, command, patchDemo);
        if (read.failed())
            return read;
        // The patch's demo plays only when neither --demo nor --notes was given, so a patch played
        // with --notes still needs --hold.
        if (request.demo == nullptr && !notesGiven)
        {
            if (patchDemo == nullptr)
                return juce::Result::fail ("the patch " + quoted (patchFile.getFullPathName()) +
                                           " has no demo pattern: give --demo ID or --notes N,N,... --hold SECONDS");
            request.demo = patchDemo;
        }
    }

    // The check runs after a patch may have supplied the demo, so a patch alone is enough to play.
    // It runs before any --params file is read, so a bad combination fails without reading them.
    const auto combination = checkCombination (command, loopsGiven, holdGiven, notesGiven);
    if (combination.failed())
        return combination;

    // Then files, in the order given, then single values: a --param always has the last word.
    for (const auto& file : parameterFiles)
    {
        const auto read = readParameterFile (file, request.parameters);
        if (read.failed())
            return read;
    }
    for (const auto& text : parameterTexts)
    {
        ParameterAssignment assignment;
        // Each text is read on its own, and the first one that cannot be read ends parsing with
        // its message.
        const auto read = PatchValueReader::readText (text, assignment);
        if (read.failed())
            return read;
        request.parameters.push_back (assignment);
    }
    return juce::Result::ok();
}

juce::String usage()
{
    // The rate list in the help comes from the same table that --rate checks against.
    return "Usage: tembra-render [--patch patch.json] [--param id=value]... [--params file.json]\n"
           "                     (--demo ID [--loops N] | --notes 60,64,67 --hold SECONDS)\n"
           "                     [--rate HZ] [--block N] [--tail SECONDS] [--no-limiter] -o out.wav\n"
           "\n"
           "Renders Tembra's sound offline, through the same engine as the app, into a 32-bit float stereo WAV.\n"
           "\n"
           "  --patch FILE       a patch saved by Tembra, played with its own demo pattern (--demo or --notes\n"
           "                     play something else); --params and --param values change it\n"
           "  --param id=value   set one parameter: a number, a choice name (saw) or index (2), or true/false\n"
           "  --params FILE      a JSON object of id -> value, or a patch file's \"parameters\"; --param values\n"
           "                     override it\n"
           "  --demo ID          loop a demo pattern (transposed by keyboard_octave); --loops N times (default 1)\n"
           "  --notes LIST       strike these MIDI notes together and hold them for --hold SECONDS\n"
           "  --rate HZ          sample rate: " +
           supportedRateList (", ") +
           " (default 44100)\n"
           "  --block N          samples per processing block (default 512)\n"
           "  --tail SECONDS     keep rendering after the pattern stops or the notes are released (default 1)\n"
           "  --no-limiter       leave out the master's safety limiter, to measure the sound's own peaks\n"
           "  -o FILE            the WAV file to write\n"
           "  -h, --help         show this help and exit\n"
           "  --version          print the version and exit\n"
           "\n"
           "Out-of-range numbers are clamped into the parameter's range. Any mistake ends with exit status 2 and\n"
           "no file is written.\n";
}
} // namespace RenderCommandLine
