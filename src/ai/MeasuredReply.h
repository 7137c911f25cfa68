#pragma once

#include "render/PatchPreview.h"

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

// What the assistant's change did to the sound, measured on the preview before and after it: the one line shown
// under the lesson, the requested directions the sound did not take, and the fix to offer when the new sound is
// silent or hits the safety limiter.
namespace MeasuredReply
{
// The limiter may catch a stray peak; past this much it is audibly squashing the sound.
constexpr double limiterReductionToReportDb = 1.0;

const std::vector<SoundDirection>& directionTable();

// The rows whose words appear in `userText` (whole words, any letter case), in table order.
std::vector<SoundDirection> askedDirections (const juce::String& userText);

// +1 when the measure clearly grew from `before` to `after`, -1 when it clearly shrank, 0 when the change is too
// small to hear.
int movement (SoundMeasure measure, const SoundFigures& before, const SoundFigures& after);

enum class Fix
{
    none,
    undo,      // the new sound is silent
    lowerLevel // the safety limiter had to turn the new sound down
};

struct Report
{
    juce::String line;        // "Measured: ...", with any flag after it
    juce::StringArray asked;  // the direction words found in the request
    juce::StringArray missed; // those the measurement contradicts
    Fix fix = Fix::none;
    double limiterReductionDb = 0.0;
};

Report describe (const PatchPreview::Result& before, const PatchPreview::Result& after, const juce::String& userText);

// The figures of one preview as a JSON object for the session log.
juce::var figuresToVar (const PatchPreview::Result& preview);
} // namespace MeasuredReply
