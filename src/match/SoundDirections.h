#pragma once

#include "render/SoundMeasurement.h"

#include <juce_core/juce_core.h>

#include <vector>

// The measures a word of the user's request can ask to move.
enum class SoundMeasure
{
    loudness,
    brightness,
    attack,
    release,
    width
};

// One row of the direction table: the words, the measure they ask to move and which way.
struct SoundDirection
{
    const char* words; // whole words as the user types them: "brighter", "longer release"
    SoundMeasure measure;
    int expectedSign;    // +1: the measure should grow; -1: it should shrink
    const char* outcome; // what the sound should have become: "did not get <outcome>"
};

// The one table that maps a user's words to a measure of the sound and a direction, with the smallest change of
// each measure that counts as heard. The assistant's measured line, the steering that fixes a missed direction
// and the built-in assistant all read it here.
namespace SoundDirections
{
const std::vector<SoundDirection>& directionTable();

// The rows whose words appear in `userText` (whole words, any letter case), in table order.
std::vector<SoundDirection> askedDirections (const juce::String& userText);

// The row for exactly these words ("brighter"), or null.
const SoundDirection* find (const juce::String& words);

// +1 when the measure clearly grew from `before` to `after`, -1 when it clearly shrank, 0 when the change is too
// small to hear.
int movement (SoundMeasure measure, const SoundFigures& before, const SoundFigures& after);

// The measure's value in the units it is compared in (dB, Hz, seconds, the width ratio).
double valueOf (SoundMeasure measure, const SoundFigures& figures);

// How far the measure moved from `before` to `after`, relative to where it was: 0.1 is a tenth. Loudness counts
// in amplitude, so 0.83 dB is about 10 %; a measure that was 0 and stays 0 has not moved.
double relativeChange (SoundMeasure measure, const SoundFigures& before, const SoundFigures& after);

// Every measure, in table order of first appearance.
const std::vector<SoundMeasure>& allMeasures();

// "brightness", "attack"...: how a line names the measure.
const char* nameOf (SoundMeasure measure);
} // namespace SoundDirections
