#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// How different two sounds are to the ear, as one number: 0 for the same sound, about 1 for sounds that share
// little, more for sounds that share nothing. Made for the matcher, which compares thousands of candidate notes
// with one target, so the target's side is analysed once (Features) and each candidate only once.
//
// The terms, all measured on the sound mixed to mono and scaled to the same overall level first (a sound and its
// quieter copy are the same sound; the level is the master volume's business):
//   - three log-mel spectrograms, with FFT sizes 256, 1024 and 4096 (half a window apart, Hann windows),
//     64 bands each from 20 Hz to 16 kHz: the short window hears the attack's clicks and the long one the partials.
//     Each band's level is in dB, floored 70 dB below the sound's overall level; the term is the mean absolute
//     difference over every frame and band, divided by 20 dB. Weight 0.25 each.
//   - the loudness envelope: the level of every 10 ms in dB (same floor), the mean absolute difference divided by
//     20 dB. Weight 0.25. It carries the attack, the decay and the release.
// The frames compared are those of the first sound (the target); a shorter second sound counts as silent after
// its end.
//
// Pitch-independent mode, for matching a timbre played at another note: the bands are spaced eight to the
// octave (62.5 Hz to 16 kHz) instead of on the mel scale, and the second sound's bands are shifted by the whole
// number of bands (up to four octaves either way) that brings its average spectrum closest to the first's, so the
// same timbre an octave or a fifth away reads as near. Only the 4096-point spectrogram counts then (weight 0.75),
// compared over the bands both sounds have after the shift (the short windows' bins are wider than the low bands),
// and each band reads the loudest level within half an octave: the spectrum's outline, not the gaps between partials.
namespace SoundDistance
{
struct Options
{
    bool pitchIndependent = false;
};

constexpr int bandCount = 64;
constexpr double floorDb = 70.0;
constexpr double differenceScaleDb = 20.0;
constexpr double spectrogramWeight = 0.25; // for each of the three resolutions
constexpr double envelopeWeight = 0.25;
constexpr double envelopeFrameSeconds = 0.01;

// One sound, analysed.
struct Features
{
    struct Spectrogram
    {
        int frames = 0;
        std::vector<float> levelsDb; // frames × bandCount, frame by frame
        std::vector<float> meanDb;   // the average of each band over the frames (for the pitch shift)
    };
    std::vector<Spectrogram> spectrograms; // one per FFT size, smallest first
    std::vector<float> envelopeDb;
    double sampleRate = 0.0;
    bool pitchIndependent = false;
    bool silent = true;
};

// Analyses `mono` (one channel) at `sampleRate`. Safe to call from several threads at once.
Features analyse (const float* mono, int numSamples, double sampleRate, const Options& options = {});

// Mixes the channels of `audio` to mono and analyses that.
Features analyse (const juce::AudioBuffer<float>& audio, double sampleRate, const Options& options = {});

// The distance from `target` to `candidate`; both must be analysed with the same options and rate. A silent
// candidate lies far from an audible target (every band and moment at the floor); two silent sounds are 0 apart.
double between (const Features& target, const Features& candidate);

// Both at once, for a single comparison.
double between (const juce::AudioBuffer<float>& target, const juce::AudioBuffer<float>& candidate, double sampleRate,
                const Options& options = {});
} // namespace SoundDistance
