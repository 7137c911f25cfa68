/*
 * Builds a fixed set of targets from a seed, matches each one with three search methods at the
 * same budget and seed, and prints a table of how close each got and how long it took. The targets
 * come first: twenty random patches rendered through the instrument, cycling through five classes
 * of sound, then three sounds synthesised here. `matchAll` runs every method on every target and
 * keeps the ratios for the rendered targets apart from those for the synthesised ones, then prints
 * the medians. `steerAll` then tries every steering direction on every factory preset and counts
 * how often the asked change succeeded. Dots and signs on `err` show progress while the numbers go
 * to `out`.
 */
#include "match/MatchBenchmark.h"

#include "match/CandidateRenderer.h"
#include "match/ParameterSearch.h"
#include "match/SearchSpace.h"
#include "match/SoundSteering.h"

#include "patches/FactoryPresets.h"
#include "patches/PatchValueReader.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace MatchBenchmark
{
namespace
{
// The rate for rendering targets, synthesising the outside sounds and analysing every target; a
// length of 1.6 s here is 70560 samples.
constexpr double sampleRate = 44100.0;
// The number of rendered targets; classes follow list index mod 5, so 20 gives four of each class.
constexpr int randomTargets = 20;
// Both times are shared by the target renders and the match requests, so a target and its
// candidates are held and cut off at the same points.
constexpr double holdSeconds = 0.8, lengthSeconds = 1.6;

// `fromTembra` only chooses which series of ratios a target's results are added to.
struct Target
{
    juce::String name;
    juce::AudioBuffer<float> audio;
    int note = 60;
    bool fromTembra = true;
};

// Takes the values by copy so sorting leaves the caller's series untouched; empty gives 0.
// Example: {3, 1, 2, 4} sorts to 1, 2, 3, 4, middle is 2, so the result is 0.5 * (2 + 3) = 2.5.
double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// Appends a clamped assignment rather than replacing one, so a key can appear more than once in
// `sound`.
void set (std::vector<ParameterAssignment>& sound, ParameterKey key, float value)
{
    const auto& definition = ParameterMetadata::definitionOf (key);
    sound.push_back ({ &definition, definition.clampToRange (value) });
}

// A random patch of one class: every sound parameter drawn over its range, then the envelope and the effects
// drawn the way that class sets them.
std::vector<ParameterAssignment> randomPatch (juce::Random& random, int soundClass)
{
    // A uniform point in the unit cube of the sound parameters, mapped onto their ranges by
    // `assignmentsAt`.
    const SearchSpace space (SearchSpace::soundParameters());
    std::vector<double> point ((size_t) space.size());
    for (auto& value : point)
        value = random.nextDouble();
    auto sound = space.assignmentsAt (point);
    using K = ParameterKey;
    const auto between = [&random] (double low, double high)
    { return (float) (low + (high - low) * random.nextDouble()); };
    // Each effect is switched on with probability 0.25, independently of the others.
    for (auto key : { K::distEnabled, K::chorusEnabled, K::delayEnabled, K::reverbEnabled })
        set (sound, key, random.nextDouble() < 0.25 ? 1.0f : 0.0f);
    // Half the patches get no LFO; the rest get a depth drawn between 0 and 0.5.
    set (sound, K::lfoDepth, random.nextDouble() < 0.5 ? 0.0f : between (0.0, 0.5));
    set (sound, K::noiseLevel, between (0.0, 0.2));
    set (sound, K::filterCutoff, between (300.0, 12000.0));
    // Classes 0 to 3 are named; any other value falls to the noise hit, which is what `targets`
    // passes for index 4.
    switch (soundClass)
    {
        case 0: // pluck
            set (sound, K::envAttack, between (0.001, 0.01));
            set (sound, K::envDecay, between (0.1, 0.6));
            set (sound, K::envSustain, 0.0f);
            set (sound, K::envRelease, between (0.05, 0.4));
            break;
        case 1: // pad
            set (sound, K::envAttack, between (0.2, 0.7));
            set (sound, K::envSustain, between (0.6, 1.0));
            set (sound, K::envRelease, between (0.3, 0.8));
            break;
        case 2: // lead
            set (sound, K::envAttack, between (0.001, 0.05));
            set (sound, K::envSustain, between (0.6, 1.0));
            set (sound, K::envRelease, between (0.05, 0.3));
            break;
        case 3: // bass
            set (sound, K::envAttack, between (0.001, 0.02));
            set (sound, K::envDecay, between (0.1, 0.4));
            set (sound, K::envSustain, between (0.3, 0.8));
            set (sound, K::envRelease, between (0.05, 0.2));
            set (sound, K::filterCutoff, between (200.0, 2000.0));
            break;
        default: // noise hit
            set (sound, K::noiseLevel, between (0.6, 1.0));
            set (sound, K::envAttack, 0.001f);
            set (sound, K::envDecay, between (0.05, 0.3));
            set (sound, K::envSustain, 0.0f);
            set (sound, K::envRelease, between (0.05, 0.2));
            break;
    }
    return sound;
}

// The buffer is cleared explicitly before the generators below fill it.
juce::AudioBuffer<float> monoBuffer (int length)
{
    juce::AudioBuffer<float> audio (1, length);
    audio.clear();
    return audio;
}

// A plucked string (Karplus-Strong: a noise burst circulating in a damped delay line).
juce::AudioBuffer<float> pluckedString (double hz, juce::Random& random)
{
    // The delay line's length sets the pitch: 44100 / 110 = 400.9, rounded to 401 samples.
    auto audio = monoBuffer ((int) (lengthSeconds * sampleRate));
    const int period = (int) std::lround (sampleRate / hz);
    std::vector<float> line ((size_t) period);
    for (auto& sample : line)
        sample = random.nextFloat() * 2.0f - 1.0f;
    float previous = 0.0f;
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        auto& slot = line[(size_t) (i % period)];
        // Averaging a sample with the one before it smooths the line on every pass, and the 0.996
        // factor makes the string die away.
        const float next = 0.996f * 0.5f * (slot + previous);
        previous = slot;
        // The slot's current value is written out at half level before it is replaced by the
        // filtered value.
        audio.setSample (0, i, 0.5f * slot);
        slot = next;
    }
    return audio;
}

// A bell: a sine modulated by a sine at 1.4 times its frequency, the index and the level falling together.
juce::AudioBuffer<float> fmBell (double hz)
{
    auto audio = monoBuffer ((int) (lengthSeconds * sampleRate));
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        // The time in seconds of this sample.
        const double t = i / sampleRate;
        // One decay drives both the modulation index and the level: at t = 1 s both stand at
        // exp(-2.5), about 0.082 of their start.
        const double decay = std::exp (-2.5 * t);
        const double modulator = 4.0 * decay * std::sin (juce::MathConstants<double>::twoPi * 1.4 * hz * t);
        audio.setSample (0, i,
                         (float) (0.4 * decay * std::sin (juce::MathConstants<double>::twoPi * hz * t + modulator)));
    }
    return audio;
}

// A snare-like hit: white noise through a band-pass, with a 2 ms rise and a fast fall.
juce::AudioBuffer<float> noiseHit (juce::Random& random)
{
    auto audio = monoBuffer ((int) (lengthSeconds * sampleRate));
    juce::IIRFilter filter;
    filter.setCoefficients (juce::IIRCoefficients::makeBandPass (sampleRate, 1800.0, 1.2));
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const double t = i / sampleRate;
        // A linear rise reaching 1 after 2 ms (about 88 samples) times exp(-18 t); at 0.1 s that
        // is exp(-1.8), about 0.165.
        const double envelope = juce::jmin (1.0, t / 0.002) * std::exp (-18.0 * t);
        audio.setSample (0, i, (float) (envelope * (random.nextFloat() * 2.0f - 1.0f)));
    }
    // The band-pass runs once over the whole enveloped buffer after it has been filled.
    filter.processSamples (audio.getWritePointer (0), audio.getNumSamples());
    return audio;
}

// One `juce::Random` drives every draw, so the same seed gives the same list of targets.
std::vector<Target> targets (juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<Target> list;
    const int notes[] = { 36, 48, 60, 72 };
    const char* classes[] = { "pluck", "pad", "lead", "bass", "noise hit" };
    // A single worker renders the targets one after another on one processor, keeping their order
    // of renders the same in every run.
    CandidateRenderer renderer (1);
    const ParameterSearch::Note shape{ 60, holdSeconds, lengthSeconds, 0.8f, sampleRate };
    while ((int) list.size() < randomTargets)
    {
        const int soundClass = (int) list.size() % 5;
        auto note = shape;
        // The note is one of four C's, two octaves below to one octave above note 60.
        note.midiNote = notes[random.nextInt (4)];
        const auto sound = randomPatch (random, soundClass);
        auto audio = renderer.renderHere (ParameterSearch::renderRequestFor (sound, note));
        // A patch that came out silent is no target; draw another.
        if (audio.getMagnitude (0, audio.getNumSamples()) < 0.001f)
            continue;
        list.push_back (
            { juce::String (classes[soundClass]) + " at " + juce::String (note.midiNote), audio, note.midiNote, true });
    }
    // These notes match the frequencies: 110 Hz is MIDI 45 and 440 Hz is MIDI 69; the noise hit
    // has no pitch and is given 60.
    list.push_back ({ "Karplus-Strong string at 45", pluckedString (110.0, random), 45, false });
    list.push_back ({ "FM bell at 69", fmBell (440.0), 69, false });
    list.push_back ({ "band-passed noise hit", noiseHit (random), 60, false });
    return list;
}

struct Row
{
    // Per method: `ratios` for rendered targets, `otherRatios` for synthesised ones, and `seconds`
    // for every match.
    std::vector<double> ratios, seconds, otherRatios;
};

void matchAll (const std::vector<Target>& list, int budget, juce::int64 seed, std::ostream& out, std::ostream& err)
{
    // The order matters: the last line compares `rows[0]` (CMA-ES) with `rows[1]` (random search).
    const SearchMethodKind methods[] = { SearchMethodKind::cmaes, SearchMethodKind::random, SearchMethodKind::genetic };
    Row rows[3];
    out << "target                          ";
    for (auto method : methods)
        out << juce::String (nameOf (method)).paddedRight (' ', 20);
    out << "(distance matched / from init)\n";
    for (const auto& target : list)
    {
        out << target.name.paddedRight (' ', 32);
        for (int m = 0; m < 3; ++m)
        {
            // No starting sound is set, so each match starts from the request's default sound.
            ParameterSearch::Request request;
            request.searched = SearchSpace::soundParameters();
            request.note = { target.note, holdSeconds, lengthSeconds, 0.8f, sampleRate };
            request.target = SoundDistance::analyse (target.audio, sampleRate);
            request.budget = budget;
            // Every method and target gets the same seed, so the methods differ only in how they
            // search.
            request.seed = seed;
            request.method = methods[m];
            ParameterSearch::Cancel cancel;
            const auto result = ParameterSearch::run (request, cancel);
            // Lower is better: a start distance of 1.2 and a best of 0.42 give 0.35. The 1e-9
            // floor keeps a zero start distance from dividing by zero.
            const double ratio = result.bestDistance / juce::jmax (1.0e-9, result.startDistance);
            (target.fromTembra ? rows[m].ratios : rows[m].otherRatios).push_back (ratio);
            rows[m].seconds.push_back (result.elapsedSeconds);
            out << (juce::String (ratio, 3) + " (" + juce::String (result.elapsedSeconds, 1) + " s)")
                       .paddedRight (' ', 20);
            // One dot per finished match on `err`, flushed at once, while the table rows go to
            // `out`.
            err << "." << std::flush;
        }
        out << std::endl;
    }
    err << std::endl;
    out << "\nmethod              median matched/initial (Tembra's)  (other sounds)  median wall time per match\n";
    for (int m = 0; m < 3; ++m)
        out << juce::String (nameOf (methods[m])).paddedRight (' ', 20)
            << juce::String (median (rows[m].ratios), 3).paddedRight (' ', 35)
            << juce::String (median (rows[m].otherRatios), 3).paddedRight (' ', 16)
            << juce::String (median (rows[m].seconds), 2) << " s\n";
    // A ratio of medians; below 1 means CMA-ES came closer. Example: 0.3 / 0.4 = 0.75.
    out << "CMA-ES against random search (median ratio): "
        << juce::String (median (rows[0].ratios) / juce::jmax (1.0e-9, median (rows[1].ratios)), 2) << "\n"
        << "budget " << budget << " renders, " << juce::SystemStats::getNumCpus() << " cores" << std::endl;
}

void steerAll (juce::int64 seed, std::ostream& out, std::ostream& err)
{
    // Steering searches what the reply changed. The bench stands in a broad reply that touched a dozen of the
    // parameters replies change most, across the filter, the envelope, the oscillators and the width.
    using K = ParameterKey;
    // The same list of changed parameters is used for every preset and every direction.
    std::vector<const ParameterDefinition*> broadReply;
    for (auto key :
         { K::filterCutoff, K::filterResonance, K::filterEnvAmount, K::oscMix, K::osc2Level, K::envAttack, K::envDecay,
           K::envSustain, K::envRelease, K::unisonVoices, K::unisonDetune, K::unisonSpread, K::masterVolume })
        broadReply.push_back (&ParameterMetadata::definitionOf (key));
    // `cases` counts every attempt; `fixed` counts only those where a result was found and it
    // moved the measure as asked.
    int cases = 0, fixed = 0;
    std::vector<double> seconds;
    juce::StringArray failures;
    for (const auto& file : FactoryPresets::buildAll())
    {
        const auto sound = PatchValueReader::readObject (file.patch["parameters"]).values;
        for (const auto& direction : SoundDirections::directionTable())
        {
            SoundSteering::Request request;
            request.sound = sound;
            request.changed = broadReply;
            request.direction = direction;
            request.seed = seed;
            ParameterSearch::Cancel cancel;
            const auto result = SoundSteering::steer (request, cancel);
            ++cases;
            seconds.push_back (result.elapsedSeconds);
            // A found result still counts as not fixed unless `succeeded` accepts it; each failure
            // is named by preset file and direction words.
            if (result.found && SoundSteering::succeeded (direction, result.askedFrom, result.before, result.after))
                ++fixed;
            else
                failures.add (file.fileName + " " + direction.words);
            // '+' only means a result was found, even when it did not succeed.
            err << (result.found ? "+" : "-") << std::flush;
        }
    }
    err << std::endl;
    // `jmax (1, cases)` keeps an empty preset list from dividing by zero: it reports 0 %.
    out << "\nsteering: " << fixed << " of " << cases << " word x factory patch cases fixed ("
        << juce::String (100.0 * fixed / juce::jmax (1, cases), 1) << " %), median "
        << juce::String (median (seconds), 2) << " s, slowest "
        << juce::String (seconds.empty() ? 0.0 : *std::max_element (seconds.begin(), seconds.end()), 2) << " s\n";
    if (!failures.isEmpty())
        out << "not fixed: " << failures.joinIntoString (", ") << std::endl;
}
} // namespace

// The targets are built once from the seed and the same seed is passed to both sections; the shown
// code returns 0 on every path.
int run (int budget, juce::int64 seed, std::ostream& out, std::ostream& err)
{
    const auto list = targets (seed);
    matchAll (list, budget, seed, out, err);
    steerAll (seed, out, err);
    return 0;
}
} // namespace MatchBenchmark
