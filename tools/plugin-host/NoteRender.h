#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

// Audio rendered from a hosted instance, and what it sounds like.
struct RenderedAudio
{
    double sampleRate = 0.0;
    std::vector<float> left, right;
};

struct SoundFacts
{
    double fundamentalHz = 0.0; // 0 when no pitch was found
    float peak = 0.0f;
    float rms = 0.0f;
    bool finite = true;
};

// Runs `work` on a thread of its own, as a host's audio thread, while this (the message) thread keeps handling
// messages as a host's does: a plugin format's hosting hands some results to the message thread and holds them
// in a queue until it runs.
void runOnRenderingThread (const std::function<void()>& work);

// Prepares the instance for the rate and block size (releasing it first when it played before) the way a host
// does when its audio settings change.
void prepareInstance (juce::AudioPluginInstance& instance, double sampleRate, int blockSize);

// Strikes middle C at the first sample, renders `seconds` of it in blocks of `blockSize` and lets it go at the last
// sample, on a thread of its own as a host's audio thread would. Several instances render side by side, block by
// block, like tracks of one project; each hears its own note. Without `strike` no note plays: the blocks only hand
// over what the host set.
std::vector<RenderedAudio> renderMiddleC (const std::vector<juce::AudioPluginInstance*>& instances, double sampleRate,
                                          int blockSize, double seconds, bool strike = true);

// Fundamental, peak and RMS of the held part of the note: the attack and the decay (the first 0.35 s) are left out.
SoundFacts measure (const RenderedAudio& audio);
