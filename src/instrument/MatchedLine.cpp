/*
 * Builds the one-line summary of a matched sound from two sets of measured figures. An optional
 * brightness part comes from the centroid frequencies, then attack and release parts follow, all
 * joined with commas after "Matched:". The helpers only format text; describe decides which parts
 * appear.
 */
#include "instrument/MatchedLine.h"

#include "engine/ValueFormatter.h"

#include <cmath>

namespace
{
juce::String brightnessPart (double aimedHz, double reachedHz)
{
    // With either centroid zero or negative, the brightness part is left out rather than dividing
    // by zero or reporting a meaningless figure.
    if (aimedHz <= 0.0 || reachedHz <= 0.0)
        return {};
    // Deviation as a share of the target: aimed 2000 Hz, reached 2080 Hz gives 80 / 2000 = 4 %. A
    // rounded 0 is shown as 1 %.
    const auto percent = juce::roundToInt (std::abs (reachedHz - aimedHz) / aimedHz * 100.0);
    return "brightness within " + juce::String (juce::jmax (1, percent)) + " %";
}

juce::String timePart (const char* name, double reached, double aimed, bool reachedEnded, bool aimedEnded)
{
    // A tail still ringing when the render ended is at least this long: say so rather than state a false figure.
    const auto text = [] (double seconds, bool ended)
    { return (ended ? juce::String() : juce::String ("over ")) + ValueFormatter::seconds (seconds); };
    return juce::String (name) + " " + text (reached, reachedEnded) + " (target " + text (aimed, aimedEnded) + ")";
}
} // namespace

namespace MatchedLine
{
juce::String describe (const SoundFigures& aimed, const SoundFigures& reached)
{
    juce::StringArray parts;
    const auto brightness = brightnessPart (aimed.centroidHz, reached.centroidHz);
    if (brightness.isNotEmpty())
        parts.add (brightness);
    // Attack passes true for both ended flags, so it never gets the "over" prefix.
    parts.add (timePart ("attack", reached.attackSeconds, aimed.attackSeconds, true, true));
    parts.add (
        timePart ("release", reached.releaseSeconds, aimed.releaseSeconds, reached.releaseEnded, aimed.releaseEnded));
    return "Matched: " + parts.joinIntoString (", ");
}
} // namespace MatchedLine
