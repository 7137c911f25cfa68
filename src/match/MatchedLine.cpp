/*
 * Measures the target the way a rendered candidate is measured and turns the two sets of figures
 * into the one sentence printed under a match; targetFigures copies the target onto two channels
 * first, and describe only reads the figures it is given.
 */
#include "match/MatchedLine.h"

#include "engine/ValueFormatter.h"

#include <cmath>

namespace MatchedLine
{
SoundFigures targetFigures (const TargetAnalysis::Target& target)
{
    // The measures read a stereo pair; a mono target is the same sound on both sides.
    juce::AudioBuffer<float> stereo (2, target.audio.getNumSamples());
    for (int channel = 0; channel < 2; ++channel)
        stereo.copyFrom (channel, 0, target.audio, 0, 0, target.audio.getNumSamples());
    // The analysed release time becomes a sample position for the measure: at 44100 Hz a release
    // at 0.9 s is passed as 39690.
    return SoundMeasurement::measure (stereo, target.sampleRate,
                                      (int) std::lround (target.releaseSeconds * target.sampleRate));
}

juce::String describe (const SoundFigures& target, const SoundFigures& matched)
{
    juce::StringArray parts;
    // Brightness is left out unless both centroids are positive, which also keeps the ratio from
    // dividing by zero; 1040 Hz against 1000 Hz reads as within 4 %.
    if (target.centroidHz > 0.0 && matched.centroidHz > 0.0)
        parts.add ("brightness within " +
                   juce::String (juce::roundToInt (std::abs (matched.centroidHz / target.centroidHz - 1.0) * 100.0)) +
                   " %");
    parts.add ("attack " + ValueFormatter::seconds (matched.attackSeconds) + " (target " +
               ValueFormatter::seconds (target.attackSeconds) + ")");
    const auto release = [] (const SoundFigures& figures)
    {
        // A release that had not ended within the render is a lower bound, so it gets the "over "
        // prefix.
        return (figures.releaseEnded ? juce::String() : juce::String ("over ")) +
               ValueFormatter::seconds (figures.releaseSeconds);
    };
    parts.add ("release " + release (matched) + " (target " + release (target) + ")");
    return "Matched: " + parts.joinIntoString (", ") + ".";
}
} // namespace MatchedLine
