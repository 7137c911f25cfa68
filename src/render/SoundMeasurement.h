#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// What a rendered note sounds like, in the handful of figures a sound designer talks about: how loud it holds,
// how bright it is, how fast it starts and how long it rings, how wide it is and how close it comes to full
// scale. Pure functions of a stereo buffer; no engine involved, so they can be checked on known signals.
struct SoundFigures
{
    double loudnessDb = -240.0;  // RMS of both channels over the held part (from the end of the attack to note-off)
    double centroidHz = 0.0;     // spectral centroid of the held part; 0 when it is silent
    double attackSeconds = 0.0;  // the peak envelope from 10 % to 90 % of its highest value
    double releaseSeconds = 0.0; // from note-off until the envelope lies 60 dB below its level at note-off
    bool releaseEnded = true;    // false: still above that level when the buffer ends (releaseSeconds is a floor)
    double width = 0.0;          // side energy over mid energy: 0 is mono, 1 is two unrelated sides
    double peakDb = -240.0;      // highest sample of either channel

    // Quieter than this at its loudest, a sound counts as no sound at all.
    static constexpr double silentBelowDb = -70.0;
    bool isSilent() const noexcept { return peakDb < silentBelowDb; }
};

namespace SoundMeasurement
{
// All figures of `audio`, a note that was released at sample `noteOffSample`.
SoundFigures measure (const juce::AudioBuffer<float>& audio, double sampleRate, int noteOffSample);

// The single measures, each over [from, to) of `audio` where it takes a range.
double rmsDb (const juce::AudioBuffer<float>& audio, int from, int to);
double spectralCentroidHz (const juce::AudioBuffer<float>& audio, int from, int to, double sampleRate);
double peakDb (const juce::AudioBuffer<float>& audio);
double stereoWidth (const juce::AudioBuffer<float>& audio);

// The peak envelope: the loudest sample of either channel in each millisecond, then the loudest of those within
// `envelopeHalfWindowMs` on either side, so a low note's troughs between its crests do not read as drops.
constexpr int envelopeHalfWindowMs = 10;
std::vector<float> peakEnvelope (const juce::AudioBuffer<float>& audio, double sampleRate);

// Where the rise from 10 % to 90 % of the highest value starts and ends, in envelope steps (milliseconds).
struct Rise
{
    int from = 0;
    int to = 0;
};
Rise attackRise (const std::vector<float>& envelope);

// Seconds from `noteOffMs` until the envelope is 60 dB below its level there; `ended` tells whether it got there.
double releaseSeconds (const std::vector<float>& envelope, int noteOffMs, bool& ended);
} // namespace SoundMeasurement
