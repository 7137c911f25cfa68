// The direction table and the measured line: every word against a change that moves its measure the asked way and
// one that moves it the other way, and the line's figures, flags and fixes on chosen before/after figures.

#include "ai/MeasuredReply.h"

#include <gtest/gtest.h>

namespace
{
PatchPreview::Result preview (const SoundFigures& figures, double limiterReductionDb = 0.0)
{
    PatchPreview::Result result;
    result.rendered = true;
    result.figures = figures;
    result.limiterReductionDb = limiterReductionDb;
    return result;
}

SoundFigures typicalSound()
{
    SoundFigures figures;
    figures.loudnessDb = -18.0;
    figures.centroidHz = 1200.0;
    figures.attackSeconds = 0.2;
    figures.releaseSeconds = 0.6;
    figures.width = 0.1;
    figures.peakDb = -8.0;
    return figures;
}

// The figures with one measure moved clearly one way.
SoundFigures movedBy (SoundFigures figures, SoundMeasure measure, int sign)
{
    const double factor = sign > 0 ? 2.0 : 0.5;
    switch (measure)
    {
        case SoundMeasure::loudness:
            figures.loudnessDb += 4.0 * sign;
            break;
        case SoundMeasure::brightness:
            figures.centroidHz *= factor;
            break;
        case SoundMeasure::attack:
            figures.attackSeconds *= factor;
            break;
        case SoundMeasure::release:
            figures.releaseSeconds *= factor;
            break;
        case SoundMeasure::width:
            figures.width *= factor;
            break;
    }
    return figures;
}

MeasuredReply::Report describe (const SoundFigures& before, const SoundFigures& after, const juce::String& request)
{
    return MeasuredReply::describe (preview (before), preview (after), request);
}
} // namespace

TEST (MeasuredReply, EveryDirectionWordIsFlaggedOnlyWhenTheSoundWentTheOtherWay)
{
    for (const auto& direction : MeasuredReply::directionTable())
    {
        const auto request = juce::String ("make it ") + direction.words + " please";
        const auto before = typicalSound();
        SCOPED_TRACE (request);

        const auto right = describe (before, movedBy (before, direction.measure, direction.expectedSign), request);
        EXPECT_TRUE (right.asked.contains (direction.words));
        EXPECT_TRUE (right.missed.isEmpty()) << right.line;
        EXPECT_FALSE (right.line.contains ("did not get")) << right.line;

        const auto wrong = describe (before, movedBy (before, direction.measure, -direction.expectedSign), request);
        EXPECT_TRUE (wrong.missed.contains (direction.words)) << wrong.line;
        EXPECT_TRUE (wrong.line.contains (juce::String ("This did not get ") + direction.outcome)) << wrong.line;
        EXPECT_TRUE (wrong.line.endsWith ("ask again or undo.")) << wrong.line;

        // Not moving at all is no more what was asked than moving the wrong way.
        EXPECT_TRUE (describe (before, before, request).missed.contains (direction.words));
    }
}

TEST (MeasuredReply, DirectionWordsAreWholeWordsInAnyCase)
{
    struct Case
    {
        const char* request;
        juce::StringArray expected;
    };
    const Case cases[] = {
        { "Make it BRIGHTER!", { "brighter" } },
        { "brighter and louder, with a longer release", { "brighter", "louder", "longer release" } },
        { "more brightness", {} },
        { "release it longer", {} },
        { "a warm pad", {} },
        { "darker,wider", { "darker", "wider" } },
    };
    for (const auto& c : cases)
    {
        juce::StringArray found;
        for (const auto& direction : MeasuredReply::askedDirections (c.request))
            found.add (direction.words);
        EXPECT_EQ (found, c.expected) << c.request;
    }
}

TEST (MeasuredReply, TheLineNamesWhatChangedWithItsFigures)
{
    const auto before = typicalSound();
    auto after = before;
    after.centroidHz = 1620.0; // 35 % up
    after.loudnessDb = -20.0;
    after.attackSeconds = 0.02;
    after.width = 0.3;
    EXPECT_EQ (describe (before, after, "a fresh lead").line,
               juce::String::fromUTF8 ("Measured: 35 % brighter, 2 dB quieter, attack 200 ms \xe2\x86\x92 20 ms, "
                                       "wider stereo."));

    auto longer = before;
    longer.releaseSeconds = 4.5;
    longer.releaseEnded = false;
    EXPECT_EQ (describe (before, longer, "").line,
               juce::String::fromUTF8 ("Measured: release 600 ms \xe2\x86\x92 over 4.5 s."));

    auto tiny = before;
    tiny.loudnessDb += 0.3;
    tiny.centroidHz *= 1.02;
    EXPECT_EQ (describe (before, tiny, "").line, "Measured: no clear change in level, brightness, envelope or width.");
}

TEST (MeasuredReply, ReleaseThatOutlastedItsPreviewIsOnlyALowerBound)
{
    auto before = typicalSound();
    before.releaseSeconds = 3.0;
    before.releaseEnded = false; // at least 3 s
    auto after = before;
    after.releaseSeconds = 5.0;
    EXPECT_EQ (MeasuredReply::movement (SoundMeasure::release, before, after), 0);
    after.releaseEnded = true;
    EXPECT_EQ (MeasuredReply::movement (SoundMeasure::release, before, after), 0);
    after.releaseSeconds = 1.0;
    EXPECT_EQ (MeasuredReply::movement (SoundMeasure::release, before, after), -1);
}

TEST (MeasuredReply, SilenceAndTheLimiterOfferTheirFix)
{
    const auto sound = typicalSound();
    SoundFigures silent;

    const auto silenced = MeasuredReply::describe (preview (sound), preview (silent), "make it brighter");
    EXPECT_EQ (silenced.fix, MeasuredReply::Fix::undo);
    EXPECT_TRUE (silenced.line.startsWith ("Measured: the new sound is silent")) << silenced.line;

    const auto stillSilent = MeasuredReply::describe (preview (silent), preview (silent), "");
    EXPECT_EQ (stillSilent.fix, MeasuredReply::Fix::none) << "undo would bring back silence too";

    const auto woken = MeasuredReply::describe (preview (silent), preview (sound), "louder");
    EXPECT_EQ (woken.fix, MeasuredReply::Fix::none);
    EXPECT_TRUE (woken.line.contains ("silent before")) << woken.line;

    struct Case
    {
        double reductionDb;
        MeasuredReply::Fix fix;
    };
    for (const auto& c : { Case{ 0.0, MeasuredReply::Fix::none }, Case{ 0.9, MeasuredReply::Fix::none },
                           Case{ 3.2, MeasuredReply::Fix::lowerLevel } })
    {
        const auto report = MeasuredReply::describe (preview (sound), preview (sound, c.reductionDb), "");
        EXPECT_EQ (report.fix, c.fix) << c.reductionDb;
        EXPECT_EQ (report.line.contains ("safety limiter"), c.fix == MeasuredReply::Fix::lowerLevel) << report.line;
    }
    EXPECT_TRUE (
        MeasuredReply::describe (preview (sound), preview (sound, 3.2), "").line.contains ("turn it down by 3.2 dB"));
}
