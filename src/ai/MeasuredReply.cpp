/*
 * Compares the preview's measured figures before and after a change and writes one report line
 * with the fix to offer. describe checks for silence first and returns early when the new sound is
 * silent; otherwise it lists what moved, or notes the figures when the old sound was silent. It
 * then names the requested directions the measurement contradicts and last flags heavy limiting.
 * The direction table and the movement test come from SoundDirections. figuresToVar serialises the
 * same figures, rounded, for the session log.
 */
#include "ai/MeasuredReply.h"

#include "engine/ValueFormatter.h"

#include <cmath>

namespace MeasuredReply
{
namespace
{
const juce::String arrow = juce::String::fromUTF8 (" \xe2\x86\x92 ");
const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

juce::String trimmedNumber (double value)
{
    // Rounds to one decimal, then drops the decimal when it is zero or the value is 10 or more:
    // 3.04 gives "3", 2.46 gives "2.5", 12.34 gives "12".
    const auto rounded = std::round (value * 10.0) / 10.0;
    return std::abs (rounded - std::round (rounded)) < 1.0e-9 || std::abs (rounded) >= 10.0
               ? juce::String (juce::roundToInt (rounded))
               : juce::String (rounded, 1);
}

juce::String timeText (double seconds)
{
    return ValueFormatter::seconds (seconds);
}

juce::String releaseText (const SoundFigures& figures)
{
    // When the release has not ended, its time is only a lower bound and is prefixed with "over ".
    return (figures.releaseEnded ? juce::String() : juce::String ("over ")) + timeText (figures.releaseSeconds);
}

juce::StringArray changedParts (const SoundFigures& before, const SoundFigures& after)
{
    juce::StringArray parts;
    // Whether brightness is mentioned is decided by movement; the ratio only sizes it: 1000 Hz to
    // 1250 Hz gives "25 % brighter".
    const double ratio = after.centroidHz / before.centroidHz;
    if (const int moved = movement (SoundMeasure::brightness, before, after); moved != 0)
        parts.add (juce::String (juce::roundToInt (std::abs (ratio - 1.0) * 100.0)) + " % " +
                   (moved > 0 ? "brighter" : "darker"));

    // From -12 dB to -9 dB this gives "3 dB louder".
    if (const int moved = movement (SoundMeasure::loudness, before, after); moved != 0)
        parts.add (trimmedNumber (std::abs (after.loudnessDb - before.loudnessDb)) + " dB " +
                   (moved > 0 ? "louder" : "quieter"));

    if (movement (SoundMeasure::attack, before, after) != 0)
        parts.add ("attack " + timeText (before.attackSeconds) + arrow + timeText (after.attackSeconds));

    if (movement (SoundMeasure::release, before, after) != 0)
        parts.add ("release " + releaseText (before) + arrow + releaseText (after));

    // Width is reported by direction only, with no number.
    if (const int moved = movement (SoundMeasure::width, before, after); moved != 0)
        parts.add (moved > 0 ? "wider stereo" : "narrower stereo");
    return parts;
}

juce::String figuresSentence (const SoundFigures& figures)
{
    return "it holds at " + trimmedNumber (figures.loudnessDb) + " dB with its centre at " +
           ValueFormatter::hertz (figures.centroidHz);
}

juce::String joinedWithOr (const juce::StringArray& items)
{
    return items.joinIntoString (" or ");
}
} // namespace

Report describe (const PatchPreview::Result& before, const PatchPreview::Result& after, const juce::String& userText)
{
    Report report;
    // Copied before any branch, so the report carries it even when the silent case returns early.
    report.limiterReductionDb = after.limiterReductionDb;
    // The asked words are found before any branch, so a silent result still lists them.
    for (const auto& direction : askedDirections (userText))
        report.asked.add (direction.words);

    if (after.figures.isSilent())
    {
        // Undo is offered only when the silence is new; a sound that was already silent gets no
        // fix.
        report.fix = before.figures.isSilent() ? Fix::none : Fix::undo;
        report.line = "Measured: the new sound is silent" +
                      (report.fix == Fix::undo ? dash + "undo to get the sound back." : juce::String ("."));
        return report;
    }

    if (before.figures.isSilent())
    {
        // With nothing before to compare against, the line gives the new figures instead of
        // changes.
        report.line = "Measured: the sound was silent before; now " + figuresSentence (after.figures) + ".";
    }
    else
    {
        const auto parts = changedParts (before.figures, after.figures);
        report.line = "Measured: " +
                      (parts.isEmpty() ? juce::String ("no clear change in level, brightness, envelope or width")
                                       : parts.joinIntoString (", ")) +
                      ".";

        juce::StringArray missedOutcomes;
        for (const auto& direction : askedDirections (userText))
            if (movement (direction.measure, before.figures, after.figures) != direction.expectedSign)
            {
                report.missed.add (direction.words);
                missedOutcomes.add (direction.outcome);
            }
        // Two misses read as "This did not get A or B", followed by the dash and the advice.
        if (!missedOutcomes.isEmpty())
            report.line << " This did not get " << joinedWithOr (missedOutcomes) << dash << "ask again or undo.";
    }

    // Reached only for a sound that is not silent, so lowerLevel replaces none; 2.34 dB of
    // reduction is shown as "2.3 dB".
    if (after.limiterReductionDb > limiterReductionToReportDb)
    {
        report.fix = Fix::lowerLevel;
        report.line << " The safety limiter had to turn it down by " << trimmedNumber (after.limiterReductionDb)
                    << " dB" << dash << "lower the level or undo.";
    }
    return report;
}

juce::var figuresToVar (const PatchPreview::Result& preview)
{
    const auto& figures = preview.figures;
    // Rounds to the nearest multiple of step: -12.3456 with step 0.01 gives -12.35.
    const auto rounded = [] (double value, double step) { return std::round (value / step) * step; };
    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty ("loudness_db", rounded (figures.loudnessDb, 0.01));
    object->setProperty ("centroid_hz", rounded (figures.centroidHz, 0.1));
    object->setProperty ("attack_s", rounded (figures.attackSeconds, 0.001));
    object->setProperty ("release_s", rounded (figures.releaseSeconds, 0.001));
    object->setProperty ("release_ended", figures.releaseEnded);
    object->setProperty ("width", rounded (figures.width, 0.0001));
    object->setProperty ("peak_db", rounded (figures.peakDb, 0.01));
    object->setProperty ("limiter_reduction_db", rounded (preview.limiterReductionDb, 0.01));
    object->setProperty ("silent", figures.isSilent());
    return object.get();
}
} // namespace MeasuredReply
