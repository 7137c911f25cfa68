#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A sound the user wants Tembra to imitate, read from a file and made ready for the matcher: the first seconds,
// mixed to mono, at the engine's rate, with the note found in it (its pitch, where it starts and where it is let
// go), so the search plays the right note for the right time.
namespace TargetAnalysis
{
constexpr double longestSeconds = 4.0;
constexpr juce::int64 largestFileBytes = 200LL * 1024 * 1024;
constexpr int unpitchedNote = 60;

struct Target
{
    juce::AudioBuffer<float> audio; // one channel, from the note's start, at `sampleRate`
    double sampleRate = 44100.0;

    bool pitched = false;
    double fundamentalHz = 0.0; // 0 when unpitched
    int midiNote = unpitchedNote;
    double centsOff = 0.0; // the fundamental against midiNote's equal-tempered pitch

    double startSeconds = 0.0;   // where the note starts in the file
    double releaseSeconds = 0.0; // where it is let go, counted from its start
    double lengthSeconds() const { return audio.getNumSamples() / sampleRate; }
};

struct Analysis
{
    juce::Result result = juce::Result::ok(); // failed: a message for the user, and no target
    Target target;
    juce::String remark; // set when it matches on a guess: "no stable pitch: matched unpitched at note 60"
};

// Reads a WAV, AIFF or FLAC file. Fails with a clear message for a missing, unreadable or unsupported file, one
// over 200 MB, and one that holds only silence.
Analysis read (const juce::File& file, double engineSampleRate);

// The same for audio already in memory (any channels, any rate).
Analysis analyse (const juce::AudioBuffer<float>& audio, double audioSampleRate, double engineSampleRate);

// The fundamental of `mono` over [from, to) by YIN (de Cheveigné and Kawahara, 2002), median of 46 ms frames; 0
// when fewer than half the frames are clearly periodic or they disagree by more than a third of a semitone.
double stableFundamentalHz (const float* mono, int from, int to, double sampleRate);
} // namespace TargetAnalysis
