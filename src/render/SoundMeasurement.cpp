/*
 * Turns a rendered note into a few numbers: peak level, a per-millisecond peak envelope, the
 * attack and release times read from that envelope, and RMS loudness and spectral centroid over
 * the held part, plus the stereo width of the whole buffer. measure calls them in order. The peak
 * comes first, and a silent note returns the defaults. Then the envelope's attack end and the
 * note-off sample mark the held part used for loudness and centroid. Ranges are clamped to the
 * buffer, and an empty range gives the floor or zero rather than failing.
 */
#include "render/SoundMeasurement.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace SoundMeasurement
{
namespace
{
// Reported for no signal at all; both dB helpers below switch to it at exactly this level (1e-24
// power and 1e-12 amplitude are both -240 dB).
constexpr double floorDb = -240.0;
constexpr int centroidFftOrder = 11; // 2048 points: 23 Hz bins at 48 kHz, fine enough for a centroid
constexpr int centroidFftSize = 1 << centroidFftOrder;
// A few frames spread over the held part describe a steady tone; more only cost time.
constexpr int mostCentroidFrames = 16;
// A held part shorter than this is mostly attack: the whole played part stands for it instead.
constexpr double shortestHeldSeconds = 0.05;

double powerToDb (double power)
{
    return power > 1.0e-24 ? 10.0 * std::log10 (power) : floorDb;
}

// Amplitude, hence 20·log10: a peak of 0.5 reads about -6.02 dB.
double toDb (double linear)
{
    return linear > 1.0e-12 ? 20.0 * std::log10 (linear) : floorDb;
}

// Rounded and at least 1: 44100 Hz gives 44 samples, 48000 Hz gives 48, so an envelope step is
// only roughly one millisecond at rates that are not multiples of 1000.
int samplesPerMs (double sampleRate)
{
    return juce::jmax (1, (int) std::round (sampleRate / 1000.0));
}

// Adds the magnitude spectrum of the mono sum of one Hann-windowed frame starting at `start` (zero-padded past
// `to`) into `sum`.
void addFrameSpectrum (const juce::AudioBuffer<float>& audio, int start, int to, juce::dsp::FFT& fft,
                       const juce::dsp::WindowingFunction<float>& window, std::vector<float>& work,
                       std::vector<double>& sum)
{
    // Clearing first makes the frame's tail zero when fewer than centroidFftSize samples remain
    // before `to`. It also clears the upper half that the FFT uses as scratch space.
    std::fill (work.begin(), work.end(), 0.0f);
    // The FFT buffer is twice the transform size because JUCE's frequency-only transform needs
    // that room; the window still covers all 2048 points, padding included.
    const int length = juce::jmin (centroidFftSize, to - start);
    const int channels = audio.getNumChannels();
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::addWithMultiply (work.data(), audio.getReadPointer (ch, start),
                                                      1.0f / (float) channels, length);
    window.multiplyWithWindowingTable (work.data(), (size_t) centroidFftSize);
    // Only the non-negative half is computed, so bins 0..1024 hold magnitudes and the caller's sum
    // has exactly that many entries.
    fft.performFrequencyOnlyForwardTransform (work.data(), true);
    for (size_t bin = 0; bin < sum.size(); ++bin)
        sum[bin] += work[bin];
}
} // namespace

double rmsDb (const juce::AudioBuffer<float>& audio, int from, int to)
{
    // `to` is clamped to at least `from`, so a reversed range becomes empty and returns the floor.
    from = juce::jlimit (0, audio.getNumSamples(), from);
    to = juce::jlimit (from, audio.getNumSamples(), to);
    if (to == from || audio.getNumChannels() == 0)
        return floorDb;

    double sum = 0.0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (auto *x = audio.getReadPointer (ch, from), *end = audio.getReadPointer (ch, to); x != end; ++x)
            sum += (double) *x * *x;
    // The mean is over every sample of every channel, so a silent second channel halves the power
    // and lowers the result by about 3 dB.
    return powerToDb (sum / ((double) (to - from) * audio.getNumChannels()));
}

double spectralCentroidHz (const juce::AudioBuffer<float>& audio, int from, int to, double sampleRate)
{
    from = juce::jlimit (0, audio.getNumSamples(), from);
    to = juce::jlimit (from, audio.getNumSamples(), to);
    if (to == from || audio.getNumChannels() == 0)
        return 0.0;

    // The FFT and window are built on each call, so the function shares no state between calls.
    juce::dsp::FFT fft (centroidFftOrder);
    juce::dsp::WindowingFunction<float> window ((size_t) centroidFftSize, juce::dsp::WindowingFunction<float>::hann,
                                                false);
    std::vector<float> work ((size_t) centroidFftSize * 2);
    std::vector<double> spectrum ((size_t) centroidFftSize / 2 + 1, 0.0);

    // The last frame starts so that it ends at `to`. With a range shorter than one frame this is
    // `from`, and the one frame is zero-padded.
    const int lastStart = juce::jmax (from, to - centroidFftSize);
    // One frame per full frame length, capped at 16. Example: 48000 samples gives lastStart 45952,
    // and 45952/2048 + 1 = 23, which is capped to 16.
    const int frames = juce::jlimit (1, mostCentroidFrames, (lastStart - from) / centroidFftSize + 1);
    for (int frame = 0; frame < frames; ++frame)
    {
        // Starts are spread evenly from `from` to lastStart, so frames overlap when capped. In the
        // 16-frame example they fall at 45952·frame/15 samples. The 64-bit product keeps long
        // ranges from overflowing.
        const int start = frames == 1 ? from : from + (int) ((juce::int64) (lastStart - from) * frame / (frames - 1));
        addFrameSpectrum (audio, start, to, fft, window, work, spectrum);
    }

    // DC says nothing about brightness and an offset would pull the centroid down.
    const double binHz = sampleRate / centroidFftSize;
    // The centroid is the magnitude-weighted mean bin frequency. At 48 kHz a bin is 23.4375 Hz, so
    // energy only in bin 40 reads 937.5 Hz.
    double weighted = 0.0, total = 0.0;
    for (size_t bin = 1; bin < spectrum.size(); ++bin)
    {
        weighted += spectrum[bin] * (double) bin * binHz;
        total += spectrum[bin];
    }
    // A spectrum with almost no magnitude reads 0 Hz, the same as an empty range.
    return total > 1.0e-9 ? weighted / total : 0.0;
}

double peakDb (const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        peak = juce::jmax (peak, audio.getMagnitude (ch, 0, audio.getNumSamples()));
    return toDb (peak);
}

double stereoWidth (const juce::AudioBuffer<float>& audio)
{
    // A mono buffer counts as width 0.
    if (audio.getNumChannels() < 2)
        return 0.0;

    double mid = 0.0, side = 0.0;
    const auto* left = audio.getReadPointer (0);
    const auto* right = audio.getReadPointer (1);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        // Mid and side are half the sum and half the difference. Left-only audio gives equal mid
        // and side energy (width 1), and identical channels give no side (width 0).
        const double m = 0.5 * ((double) left[i] + right[i]);
        const double s = 0.5 * ((double) left[i] - right[i]);
        mid += m * m;
        side += s * s;
    }
    if (side < 1.0e-18)
        return 0.0;
    // Pure side (the two channels in opposite phase) has no mid at all; cap it rather than divide by nothing.
    constexpr double widest = 100.0;
    // Below the cap, this is side over mid. Opposite-phase channels have mid near zero, and the
    // denominator never drops below side/100, so the result stops at 100.
    return juce::jmin (widest, side / juce::jmax (mid, side / widest));
}

std::vector<float> peakEnvelope (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // The envelope has one entry per step of samplesPerMs samples, rounded up. The last step may
    // be shorter, as `length` below allows.
    const int step = samplesPerMs (sampleRate);
    const int steps = (audio.getNumSamples() + step - 1) / step;
    std::vector<float> stepPeaks ((size_t) steps, 0.0f);
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int k = 0; k < steps; ++k)
        {
            const int start = k * step;
            const int length = juce::jmin (step, audio.getNumSamples() - start);
            stepPeaks[(size_t) k] = juce::jmax (stepPeaks[(size_t) k], audio.getMagnitude (ch, start, length));
        }

    std::vector<float> envelope ((size_t) steps, 0.0f);
    for (int k = 0; k < steps; ++k)
    {
        // Each entry is the maximum over up to 21 steps (10 either side), so a lone peak spreads
        // 10 ms both ways and a drop shows up 10 ms late.
        const auto first = stepPeaks.begin() + juce::jmax (0, k - envelopeHalfWindowMs);
        const auto last = stepPeaks.begin() + juce::jmin (steps, k + envelopeHalfWindowMs + 1);
        envelope[(size_t) k] = *std::max_element (first, last);
    }
    return envelope;
}

Rise attackRise (const std::vector<float>& envelope)
{
    // With an empty envelope the Rise stays at zero and the attack reads 0 s.
    if (envelope.empty())
        return {};
    const float highest = *std::max_element (envelope.begin(), envelope.end());
    const auto firstAtLeast = [&envelope] (float level)
    {
        return (int) (std::find_if (envelope.begin(), envelope.end(), [level] (float x) { return x >= level; }) -
                      envelope.begin());
    };
    // The maximum is in the envelope, so both searches find an index. An all-zero envelope gives 0
    // and 0. Example: highest 0.8, with the envelope first reaching 0.08 at step 3 and 0.72 at
    // step 12, gives {3, 12}.
    return { firstAtLeast (0.1f * highest), firstAtLeast (0.9f * highest) };
}

double releaseSeconds (const std::vector<float>& envelope, int noteOffMs, bool& ended)
{
    ended = true;
    // A note-off outside the envelope counts as ended with no release.
    if (noteOffMs < 0 || noteOffMs >= (int) envelope.size())
        return 0.0;

    // The threshold is relative to the level at note-off, not to the overall peak. It is 0 when
    // that level is 0, which ends at once.
    const float target = envelope[(size_t) noteOffMs] * 0.001f; // -60 dB
    for (int k = noteOffMs; k < (int) envelope.size(); ++k)
        if (envelope[(size_t) k] <= target)
            // The envelope looks envelopeHalfWindowMs ahead, so it falls that much later than the sound did.
            return juce::jmax (0, k - noteOffMs - envelopeHalfWindowMs) / 1000.0;

    ended = false;
    // Not reached: the time left in the buffer after note-off, reported as a lower bound through
    // `ended`.
    return (double) ((int) envelope.size() - noteOffMs) / 1000.0;
}

SoundFigures measure (const juce::AudioBuffer<float>& audio, double sampleRate, int noteOffSample)
{
    SoundFigures figures;
    figures.peakDb = peakDb (audio);
    // A silent note returns with peakDb set and everything else at its default.
    if (figures.isSilent())
        return figures;

    const auto envelope = peakEnvelope (audio, sampleRate);
    const auto rise = attackRise (envelope);
    // Envelope steps are milliseconds, so the step difference divided by 1000 gives seconds.
    figures.attackSeconds = (rise.to - rise.from) / 1000.0;

    const int step = samplesPerMs (sampleRate);
    noteOffSample = juce::jlimit (0, audio.getNumSamples(), noteOffSample);
    // Clamping first keeps a note-off past the buffer inside the envelope. Dividing by `step`
    // converts samples to envelope steps.
    figures.releaseSeconds = releaseSeconds (envelope, noteOffSample / step, figures.releaseEnded);

    // The held part starts where the attack reaches 90 %, but never after note-off.
    int heldFrom = juce::jmin (rise.to * step, noteOffSample);
    // At 48 kHz anything under 2400 samples counts as too short, and the held part then starts at
    // the buffer's beginning.
    if (noteOffSample - heldFrom < (int) (shortestHeldSeconds * sampleRate))
        heldFrom = 0;
    // A note-off at 0 leaves nothing before it, so loudness and centroid are taken over the whole
    // buffer.
    const int heldTo = noteOffSample > heldFrom ? noteOffSample : audio.getNumSamples();
    figures.loudnessDb = rmsDb (audio, heldFrom, heldTo);
    figures.centroidHz = spectralCentroidHz (audio, heldFrom, heldTo, sampleRate);
    figures.width = stereoWidth (audio);
    return figures;
}
} // namespace SoundMeasurement
