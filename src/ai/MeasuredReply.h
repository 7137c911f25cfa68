#pragma once

#include "match/SoundDirections.h"
#include "render/PatchPreview.h"

#include <juce_core/juce_core.h>

#include <vector>

// What the assistant's change did to the sound, measured on the preview before and after it: the one line shown
// under the lesson, the requested directions the sound did not take, and the fix to offer when the new sound is
// silent or hits the safety limiter.
namespace MeasuredReply
{
// The limiter may catch a stray peak; past this much it is audibly squashing the sound.
constexpr double limiterReductionToReportDb = 1.0;

// The direction table and its thresholds live with the measurements (SoundDirections); the reply reads them there.
using SoundDirections::askedDirections;
using SoundDirections::directionTable;
using SoundDirections::movement;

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
