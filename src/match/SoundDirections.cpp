/*
 * Finds which rows of a fixed direction table a user's request names, and checks whether measured
 * figures moved the way a row asks. The request is lowered and split into runs of letters. A row
 * matches when its words appear there as a consecutive run. movement gives +1, -1 or 0 from
 * per-measure thresholds. relativeChange gives the size of the change against the starting value,
 * with a floor for values near zero.
 */
#include "match/SoundDirections.h"

#include <cmath>
#include <utility>

namespace SoundDirections
{
namespace
{
// Smallest changes that count as heard, per measure.
constexpr double loudnessStepDb = 0.5;
// A ratio, not a step: a centroid of 1000 Hz moving to 1060 Hz counts as brighter, but 1040 Hz
// does not.
constexpr double brightnessRatio = 1.05;
constexpr double attackStepSeconds = 0.005, attackRatio = 1.2;
constexpr double releaseStepSeconds = 0.02, releaseRatio = 1.15;
constexpr double widthStep = 0.02, widthRatio = 1.25;

juce::StringArray wordsOf (const juce::String& text)
{
    juce::StringArray words;
    juce::String word;
    const auto lowered = text.toLowerCase(); // the pointer below walks this string, so it must outlive the loop
    // Any non-letter (digit, hyphen, apostrophe, punctuation) ends a word, so "punchier!" yields
    // "punchier" and "fast-attack" yields "fast" and "attack".
    for (auto p = lowered.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (juce::CharacterFunctions::isLetter (c))
            word << juce::String::charToString (c);
        else if (word.isNotEmpty())
            words.add (std::exchange (word, {}));
    }
    // The last word has no separator after it to flush it.
    if (word.isNotEmpty())
        words.add (word);
    return words;
}

bool containsPhrase (const juce::StringArray& words, const juce::StringArray& phrase)
{
    // Tries every start position. For "a longer release please", the phrase "longer release"
    // matches at position 1, while "longerrelease" or "release" alone never matches it.
    for (int start = 0; start + phrase.size() <= words.size(); ++start)
    {
        int matched = 0;
        while (matched < phrase.size() && words[start + matched] == phrase[matched])
            ++matched;
        if (matched == phrase.size())
            return true;
    }
    return false;
}

// Moved by more than `step` and by more than `ratio` times: both, so neither tiny values nor tiny steps count.
int timeMovement (double before, double after, double step, double ratio)
{
    // For example, 10 ms to 16 ms moves by 6 ms (more than 5) and 16 > 12, so +1. 1 ms to 4 ms
    // moves by only 3 ms, so 0.
    if (after - before > step && after > before * ratio)
        return 1;
    if (before - after > step && before > after * ratio)
        return -1;
    return 0;
}
} // namespace

const std::vector<SoundDirection>& directionTable()
{
    // Table order decides the order of askedDirections' result. Several rows share a measure and
    // sign ("darker", "duller"), so one request can yield two rows asking the same thing.
    static const std::vector<SoundDirection> table{
        { "brighter", SoundMeasure::brightness, +1, "brighter" },
        { "darker", SoundMeasure::brightness, -1, "darker" },
        { "duller", SoundMeasure::brightness, -1, "duller" },
        { "louder", SoundMeasure::loudness, +1, "louder" },
        { "quieter", SoundMeasure::loudness, -1, "quieter" },
        { "softer", SoundMeasure::loudness, -1, "softer" },
        { "wider", SoundMeasure::width, +1, "wider" },
        { "narrower", SoundMeasure::width, -1, "narrower" },
        { "punchier", SoundMeasure::attack, -1, "punchier" },
        { "snappier", SoundMeasure::attack, -1, "snappier" },
        { "faster attack", SoundMeasure::attack, -1, "a faster attack" },
        { "slower attack", SoundMeasure::attack, +1, "a slower attack" },
        { "longer release", SoundMeasure::release, +1, "a longer release" },
        { "shorter release", SoundMeasure::release, -1, "a shorter release" },
        { "longer tail", SoundMeasure::release, +1, "a longer tail" },
        { "shorter tail", SoundMeasure::release, -1, "a shorter tail" },
    };
    return table;
}

std::vector<SoundDirection> askedDirections (const juce::String& userText)
{
    const auto words = wordsOf (userText);
    std::vector<SoundDirection> asked;
    for (const auto& direction : directionTable())
        if (containsPhrase (words, juce::StringArray::fromTokens (direction.words, " ", {})))
            asked.push_back (direction);
    return asked;
}

// The pointer refers into the static table, so it stays valid for the program's life.
const SoundDirection* find (const juce::String& words)
{
    for (const auto& direction : directionTable())
        if (words.trim().equalsIgnoreCase (direction.words))
            return &direction;
    return nullptr;
}

int movement (SoundMeasure measure, const SoundFigures& before, const SoundFigures& after)
{
    switch (measure)
    {
        case SoundMeasure::loudness:
        {
            const double step = after.loudnessDb - before.loudnessDb;
            // For example, -20 dB to -19.4 dB is a step of +0.6, which is more than 0.5, so +1.
            return step > loudnessStepDb ? 1 : step < -loudnessStepDb ? -1 : 0;
        }
        case SoundMeasure::brightness:
        {
            // A zero or negative centroid, as silence can give, has no usable ratio, so it counts
            // as no movement.
            if (before.centroidHz <= 0.0 || after.centroidHz <= 0.0)
                return 0;
            const double ratio = after.centroidHz / before.centroidHz;
            return ratio > brightnessRatio ? 1 : ratio < 1.0 / brightnessRatio ? -1 : 0;
        }
        case SoundMeasure::attack:
            return timeMovement (before.attackSeconds, after.attackSeconds, attackStepSeconds, attackRatio);
        case SoundMeasure::release:
        {
            // A release that outlasted its preview is only known to be at least that long: it grew for sure only
            // from a known length, and shrank for sure only to one.
            const int moved =
                timeMovement (before.releaseSeconds, after.releaseSeconds, releaseStepSeconds, releaseRatio);
            if ((moved > 0 && !before.releaseEnded) || (moved < 0 && !after.releaseEnded))
                return 0;
            return moved;
        }
        case SoundMeasure::width:
            // Width uses the same step-and-ratio rule as the times.
            return timeMovement (before.width, after.width, widthStep, widthRatio);
    }
    return 0;
}

double valueOf (SoundMeasure measure, const SoundFigures& figures)
{
    switch (measure)
    {
        case SoundMeasure::loudness:
            return figures.loudnessDb;
        case SoundMeasure::brightness:
            return figures.centroidHz;
        case SoundMeasure::attack:
            return figures.attackSeconds;
        case SoundMeasure::release:
            return figures.releaseSeconds;
        case SoundMeasure::width:
            return figures.width;
    }
    return 0.0;
}

double relativeChange (SoundMeasure measure, const SoundFigures& before, const SoundFigures& after)
{
    // The dB difference becomes a gain ratio minus one: -6 dB gives a gain of about 0.5, so about
    // 0.5.
    if (measure == SoundMeasure::loudness)
        return std::abs (juce::Decibels::decibelsToGain (after.loudnessDb - before.loudnessDb, -1000.0) - 1.0);

    const double from = valueOf (measure, before), to = valueOf (measure, after);
    // Times and widths near nothing are compared with a floor of one step, so 1 ms against 2 ms is no doubling.
    const double floor = measure == SoundMeasure::attack    ? attackStepSeconds
                         : measure == SoundMeasure::release ? releaseStepSeconds
                         : measure == SoundMeasure::width   ? widthStep
                                                            : 1.0;
    // For an attack of 1 ms becoming 2 ms, this is 0.001 / max(0.005, 0.001) = 0.2, not 1.0.
    // Brightness has a floor of 1 Hz.
    return std::abs (to - from) / juce::jmax (floor, std::abs (from));
}

const std::vector<SoundMeasure>& allMeasures()
{
    // Brightness, loudness, width, attack, release: the order in which each measure first appears
    // in the direction table.
    static const std::vector<SoundMeasure> measures{ SoundMeasure::brightness, SoundMeasure::loudness,
                                                     SoundMeasure::width, SoundMeasure::attack, SoundMeasure::release };
    return measures;
}

const char* nameOf (SoundMeasure measure)
{
    switch (measure)
    {
        case SoundMeasure::loudness:
            return "loudness";
        case SoundMeasure::brightness:
            return "brightness";
        case SoundMeasure::attack:
            return "attack";
        case SoundMeasure::release:
            return "release";
        case SoundMeasure::width:
            return "width";
    }
    // Reached only for a value outside the enum's cases.
    return "";
}
} // namespace SoundDirections
