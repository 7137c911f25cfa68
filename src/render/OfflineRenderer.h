#pragma once

#include "engine/DemoSequenceLibrary.h"
#include "engine/ParameterAssignments.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

class TembraAudioProcessor;

// What to render: a sound (parameter values over the defaults) playing either a demo pattern or a held chord.
struct RenderRequest
{
    std::vector<ParameterAssignment> parameters; // applied in order over the defaults

    const DemoSequence* demo = nullptr; // a demo pattern, looped `loops` times...
    int loops = 1;

    std::vector<int> notes; // ...or these MIDI notes, struck together and held for holdSeconds
    double holdSeconds = 1.0;
    float velocity = 0.8f;

    double sampleRate = 44100.0;
    int blockSize = 512;
    double tailSeconds = 1.0;  // after the pattern stops or the notes are released
    bool safetyLimiter = true; // off only to measure the engine's own headroom
};

// Renders sound offline through the app's own engine: the same processor, voices, effects and demo player,
// driven block by block as the audio device would drive them.
namespace OfflineRenderer
{
struct Statistics
{
    juce::int64 samples = 0;
    double audioSeconds = 0.0;
    double cpuSeconds = 0.0; // CPU time spent inside the processor
    double realTimeFactor() const noexcept { return audioSeconds > 0.0 ? cpuSeconds / audioSeconds : 0.0; }
    // The most the safety limiter turned the sound down, read at the end of every block. The limiter holds a
    // reduction for 10 ms and then recovers slowly, so with blocks of up to 512 samples a reading misses less than
    // a tenth of a dB.
    double limiterReductionDb = 0.0;
};

// Samples of the played part: whole loops of the pattern, or the hold.
juce::int64 playedSamples (const RenderRequest& request);

// Samples of the whole render: the played part plus the tail.
juce::int64 lengthInSamples (const RenderRequest& request);

// Hands every rendered block (stereo) to `sink` in order.
Statistics render (const RenderRequest& request, const std::function<void (const juce::AudioBuffer<float>&)>& sink);

// The same through a processor the caller made, for callers that must choose the thread it is made and ended on.
// It should be fresh: the request's parameters are applied over whatever values it holds.
Statistics render (TembraAudioProcessor& processor, const RenderRequest& request,
                   const std::function<void (const juce::AudioBuffer<float>&)>& sink);

juce::AudioBuffer<float> renderToBuffer (const RenderRequest& request);

// Writes a stereo 32-bit float WAV. The file appears only once it is complete: it is written beside the target
// and renamed, so a failure leaves no partial file (and an older file of that name untouched).
juce::Result renderToWavFile (const RenderRequest& request, const juce::File& target, Statistics& statistics);
} // namespace OfflineRenderer
