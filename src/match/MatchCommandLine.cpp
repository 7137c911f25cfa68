/*
 * Implements the match tool's command line: `parse` turns the arguments into a `Command`, and
 * `run` carries it out. `run` either runs the benchmark, or reads and analyses the target, reads
 * an optional starting patch with its locked parameters, builds a search request and runs it with
 * a progress bar on standard error. A found sound is written to the output file in one atomic
 * replace and summed up on standard output. Bad input returns `exitBadInput`; a search that stops
 * without values, or a file that cannot be written, returns `exitFailed`.
 */
#include "match/MatchCommandLine.h"

#include "match/MatchBenchmark.h"
#include "match/MatchedPatch.h"
#include "match/ParameterSearch.h"
#include "match/SearchSpace.h"
#include "match/TargetAnalysis.h"

#include "core/GuardedJson.h"
#include "patches/PatchFiles.h"
#include "patches/PatchFormat.h"
#include "patches/PatchValueReader.h"
#include "render/CommandLineText.h"

#include <cmath>
#include <optional>
#include <ostream>
#include <set>

namespace MatchCommandLine
{
namespace
{
// The rate handed to the target analysis and to every render of the search.
constexpr double sampleRate = 44100.0;
// The upper bound for `--budget`, and the budget set when `--seconds` gives a time limit instead.
constexpr int largestBudget = 100000;
// One hour, the longest `--seconds` accepted.
constexpr double longestSeconds = 3600.0;

using CommandLineText::finiteNumber;
using CommandLineText::quoted;

// Accepts only whole values within 1e15, where a double still holds every integer exactly and the
// cast to int64 is defined: "12" gives 12, "12.5" and "1e16" give nothing.
std::optional<juce::int64> wholeNumber (const juce::String& text)
{
    const auto number = finiteNumber (text);
    if (!number.has_value() || *number != std::floor (*number) || std::abs (*number) > 1.0e15)
        return std::nullopt;
    return (juce::int64) *number;
}

// A relative path is taken from the current working directory.
juce::File fileFrom (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// The whole patch is kept along with its values so the written file can carry the starting patch;
// `locked` holds the ids listed under "_locked".
struct StartingPatch
{
    juce::var patch;
    std::vector<ParameterAssignment> sound;
    std::set<juce::String> locked;
};

// Checks in order: the file exists, it parses, and it is an object with a "parameters" object.
// Each failure quotes the path in its message.
juce::Result readStartingPatch (const juce::File& file, StartingPatch& starting)
{
    const auto name = quoted (file.getFullPathName());
    if (!file.existsAsFile())
        return juce::Result::fail ("cannot find the patch " + name);
    const auto parse = readGuardedJsonFile (file, JsonSources::patchFile, starting.patch);
    if (parse.failed())
        return juce::Result::fail ("the patch " + name + " " + parse.getErrorMessage());
    // A top level that is not an object gives an empty var here, so the next check fails with the
    // same message.
    const auto parameters = starting.patch.getDynamicObject() != nullptr ? starting.patch["parameters"] : juce::var();
    if (starting.patch.isArray() || parameters.getDynamicObject() == nullptr || parameters.isArray())
        return juce::Result::fail (name + " is not a patch: it has no \"parameters\" object");
    starting.sound = PatchValueReader::readObject (parameters).values;
    // "_locked" is optional; each entry is taken in its string form.
    if (auto* locked = starting.patch["_locked"].getArray())
        for (const auto& id : *locked)
            starting.locked.insert (id.toString());
    return juce::Result::ok();
}

// Redraws one line in place, starting each draw with a carriage return.
class ProgressBar
{
public:
    explicit ProgressBar (std::ostream& stream) : err (stream) {}

    void show (const ParameterSearch::Progress& progress)
    {
        const int width = 30;
        // Example: 0.42 of 30 is 12.6, rounded to 13 '#' and 17 '.'; `jlimit` keeps a fraction
        // outside 0..1 from over- or under-filling the bar.
        const int filled = juce::jlimit (0, width, (int) std::lround (progress.fractionDone * width));
        err << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), '.') << "] "
            << juce::roundToInt (progress.fractionDone * 100.0) << " %  " << progress.renders << " renders  best "
            << juce::String (progress.bestDistance, 3) << "  " << juce::String (progress.elapsedSeconds, 1) << " s   "
            << std::flush;
        shown = true;
    }

    void end()
    {
        // The newline is written only after a bar was drawn, so the next message starts on its own
        // line.
        if (shown)
            err << std::endl;
    }

private:
    std::ostream& err;
    bool shown = false;
};

juce::String noteName (int note)
{
    // Sharps, with the octave, and note 60 in octave 4: 60 gives "C4".
    return juce::MidiMessage::getMidiNoteName (note, true, true, 4);
}
} // namespace

// Help and version return at once and ignore everything else; `--bench` sets its flag and lets
// parsing go on.
juce::Result parse (const juce::StringArray& arguments, Command& command)
{
    bool budgetGiven = false, secondsGiven = false;
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto option = arguments[i];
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
        if (option == "--bench")
        {
            command.bench = true;
            continue;
        }
        const bool takesValue = option == "-o" || option == "--output" || option == "--from" || option == "--budget" ||
                                option == "--seconds" || option == "--seed" || option == "--note";
        if (!takesValue)
        {
            // A lone "-" is not taken as an option; it becomes the target path.
            if (option.startsWith ("-") && option != "-")
                return juce::Result::fail ("unknown option " + quoted (option) + " (see --help)");
            // A second bare argument is rejected rather than replacing the first target.
            if (command.target != juce::File())
                return juce::Result::fail ("give one target file, not " + quoted (command.target.getFileName()) +
                                           " and " + quoted (option));
            command.target = fileFrom (option);
            continue;
        }
        // A value starting with "--", or "-o", counts as missing, so "--seed -5" still reads -5 as
        // the value.
        if (i + 1 >= arguments.size() || arguments[i + 1].startsWith ("--") || arguments[i + 1] == "-o")
            return juce::Result::fail (option + " needs a value");
        const auto value = arguments[++i];

        if (option == "-o" || option == "--output")
        {
            command.output = fileFrom (value);
        }
        else if (option == "--from")
        {
            command.startingPatch = fileFrom (value);
        }
        else if (option == "--budget")
        {
            const auto budget = wholeNumber (value);
            // Budgets from 10 to 100000 renders pass.
            if (!budget.has_value() || *budget < 10 || *budget > largestBudget)
                return juce::Result::fail ("--budget takes a number of renders from 10 to " +
                                           juce::String (largestBudget) + ", got " + quoted (value));
            command.budget = (int) *budget;
            budgetGiven = true;
        }
        else if (option == "--seconds")
        {
            const auto seconds = finiteNumber (value);
            if (!seconds.has_value() || *seconds <= 0.0 || *seconds > longestSeconds)
                return juce::Result::fail ("--seconds takes a time above 0 and up to " + juce::String (longestSeconds) +
                                           ", got " + quoted (value));
            command.seconds = *seconds;
            secondsGiven = true;
        }
        else if (option == "--seed")
        {
            const auto seed = wholeNumber (value);
            if (!seed.has_value())
                return juce::Result::fail ("--seed takes a whole number, got " + quoted (value));
            command.seed = *seed;
        }
        else if (option == "--note")
        {
            // "auto" leaves `command.note` as it was; `run` treats a negative note as taking the
            // target's own.
            if (value != "auto")
            {
                const auto note = wholeNumber (value);
                if (!note.has_value() || *note < 0 || *note > 127)
                    return juce::Result::fail ("--note takes auto or a MIDI note 0..127, got " + quoted (value));
                command.note = (int) *note;
            }
        }
    }

    // Checked after the loop, so the order of the two options does not matter.
    if (budgetGiven && secondsGiven)
        return juce::Result::fail ("choose either --budget or --seconds, not both");
    // A benchmark needs no target or output file, so those checks are skipped.
    if (command.bench)
    {
        if (command.target != juce::File())
            return juce::Result::fail ("--bench makes its own targets: give no target file");
        return juce::Result::ok();
    }
    if (command.target == juce::File())
        return juce::Result::fail ("no target: give the audio file to match (see --help)");
    // By default "kick.wav" becomes "kick-matched.json" in the working directory.
    if (command.output == juce::File())
        command.output = fileFrom (command.target.getFileNameWithoutExtension() + "-matched.json");
    // No folder is created: the output's folder must already exist.
    if (!command.output.getParentDirectory().isDirectory())
        return juce::Result::fail ("the output folder " +
                                   quoted (command.output.getParentDirectory().getFullPathName()) + " does not exist");
    if (command.output.isDirectory())
        return juce::Result::fail (quoted (command.output.getFullPathName()) + " is a folder");
    return juce::Result::ok();
}

juce::String usage()
{
    return "Usage: tembra-match TARGET [-o patch.json] [--from patch.json] [--budget N | --seconds S]\n"
           "                    [--seed N] [--note auto|N]\n"
           "       tembra-match --bench [--budget N] [--seed N]\n"
           "\n"
           "Finds a Tembra patch that sounds like the note in TARGET (a WAV, AIFF or FLAC file; its first 4 seconds\n"
           "count) by rendering candidate patches through Tembra's own engine on every core.\n"
           "\n"
           "  -o FILE         the patch to write (default: TARGET's name with -matched.json, in this folder)\n"
           "  --from FILE     start from this patch; its locked parameters are left as they are\n"
           "  --budget N      renders to try (default " +
           juce::String (defaultBudget) +
           ")\n"
           "  --seconds S     search for this long instead of a number of renders\n"
           "  --seed N        the same seed and budget give the same patch (default 1)\n"
           "  --note auto|N   the MIDI note to play (default auto: the pitch found in TARGET, or 60 when it has none)\n"
           "  --bench         match a built-in set of targets with each search method and print a table\n"
           "  -h, --help      show this help and exit\n"
           "  --version       print the version and exit\n"
           "\n"
           "Progress shows on standard error. Any mistake in the input ends with exit status 2 and no file is\n"
           "written.\n";
}

int run (const Command& command, std::ostream& out, std::ostream& err)
{
    if (command.bench)
        return MatchBenchmark::run (command.budget > 0 ? command.budget : defaultBudget, command.seed, out, err);

    auto analysis = TargetAnalysis::read (command.target, sampleRate);
    if (analysis.result.failed())
    {
        err << "tembra-match: " << analysis.result.getErrorMessage() << std::endl;
        return exitBadInput;
    }
    const auto& target = analysis.target;

    StartingPatch starting;
    if (command.startingPatch != juce::File())
    {
        const auto read = readStartingPatch (command.startingPatch, starting);
        if (read.failed())
        {
            err << "tembra-match: " << read.getErrorMessage() << std::endl;
            return exitBadInput;
        }
    }

    ParameterSearch::Request request;
    request.startingSound = starting.sound;
    // Every sound parameter is searched except those whose id the starting patch lists as locked.
    for (const auto* definition : SearchSpace::soundParameters())
        if (starting.locked.count (definition->id) == 0)
            request.searched.push_back (definition);
    // An explicit `--note` wins; otherwise the target's found note is used.
    const int note = command.note >= 0 ? command.note : target.midiNote;
    request.note.midiNote = note;
    request.note.sampleRate = sampleRate;
    request.note.lengthSeconds = target.lengthSeconds();
    // The note is released where the target's release begins, but never later than the target
    // ends.
    request.note.holdSeconds = juce::jmin (target.releaseSeconds, target.lengthSeconds());
    // Matching at another note than the target's own compares the timbre, not the pitch.
    request.options.pitchIndependent = !target.pitched || (command.note >= 0 && command.note != target.midiNote);
    request.target = SoundDistance::analyse (target.audio, sampleRate, request.options);
    request.budget = command.budget > 0 ? command.budget : defaultBudget;
    // `--seconds` replaces the budget with the largest one and lets the time limit end the search.
    if (command.seconds > 0.0)
    {
        request.budget = largestBudget;
        request.timeLimitSeconds = command.seconds;
    }
    request.seed = command.seed;

    if (analysis.remark.isNotEmpty())
        err << "tembra-match: " << analysis.remark << std::endl;
    err << "tembra-match: matching " << command.target.getFileName() << " at note " << note << " (" << noteName (note)
        << "), " << juce::String (request.note.holdSeconds, 2) << " s held of "
        << juce::String (target.lengthSeconds(), 2) << " s" << std::endl;

    ProgressBar bar (err);
    ParameterSearch::Cancel cancel;
    const auto result = ParameterSearch::run (request, cancel, [&bar] (const auto& progress) { bar.show (progress); });
    bar.end();
    // An outcome of `failed` counts as bad input; any other stop without values returns
    // `exitFailed`.
    if (!result.hasValues())
    {
        err << "tembra-match: " << (result.error.isNotEmpty() ? result.error : juce::String ("stopped")) << std::endl;
        return result.outcome == ParameterSearch::Outcome::failed ? exitBadInput : exitFailed;
    }

    MatchedPatch::Contents contents;
    // The starting sound comes first and the found values follow it, so both sets are kept in
    // `contents.sound`.
    contents.sound = starting.sound;
    contents.sound.insert (contents.sound.end(), result.values.begin(), result.values.end());
    contents.found = result.values;
    contents.startingPatch = starting.patch;
    contents.targetName = command.target.getFileName();
    contents.line = MatchedPatch::conversationLine (contents.targetName, note, target.pitched, result.startDistance,
                                                    result.bestDistance);
    // The output is written as one line of JSON through an atomic replace; on failure nothing is
    // printed to `out`.
    if (!PatchFiles::replaceWithTextAtomically (command.output,
                                                PatchFormat::toOneLineJson (MatchedPatch::toVar (contents))))
    {
        err << "tembra-match: cannot write " << quoted (command.output.getFullPathName()) << std::endl;
        return exitFailed;
    }

    // The percentage is best over start: 0.5 from 2.0 prints 25 %; the 1e-9 floor keeps a zero
    // start from dividing by zero.
    out << "distance " << juce::String (result.startDistance, 3) << " -> " << juce::String (result.bestDistance, 3)
        << " (" << juce::roundToInt (100.0 * result.bestDistance / juce::jmax (1.0e-9, result.startDistance))
        << " % of the start)\n"
        << "note " << note << " (" << noteName (note) << ")"
        << (target.pitched ? ", found " + juce::String (target.fundamentalHz, 1) + " Hz" : juce::String (", unpitched"))
        << "\n"
        << "time " << juce::String (result.elapsedSeconds, 1) << " s for " << result.renders << " renders\n"
        << "wrote " << command.output.getFullPathName() << std::endl;
    return 0;
}
} // namespace MatchCommandLine
