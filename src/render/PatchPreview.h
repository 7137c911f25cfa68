#pragma once

#include "engine/ParameterAssignments.h"
#include "render/OfflineRenderer.h"
#include "render/SoundMeasurement.h"

#include <vector>

// A short offline preview of one sound and its measures: a single note held through the amp envelope's attack
// and decay, then released and followed through its release and the effects' tails. It runs through the same
// engine as the app and the renderer, on whatever thread calls it (never the audio thread's processor).
namespace PatchPreview
{
// Longest preview, held part and tail together.
constexpr double longestSeconds = 8.0;
constexpr float noteVelocity = 0.8f;

// The request for `sound` (values over the defaults) playing MIDI note `note` at `sampleRate`.
RenderRequest requestFor (const std::vector<ParameterAssignment>& sound, int note, double sampleRate);

struct Result
{
    bool rendered = false; // false: the thread was asked to stop before the preview could render
    SoundFigures figures;
    double limiterReductionDb = 0.0;
    double cpuSeconds = 0.0; // rendering and measuring, on the calling thread
};

// Renders the preview and measures it.
Result renderAndMeasure (const std::vector<ParameterAssignment>& sound, int note, double sampleRate);

// The note the keyboard's middle C sits on at `keyboardOctave` (60 at the default octave 4).
int noteForOctave (int keyboardOctave);
} // namespace PatchPreview
