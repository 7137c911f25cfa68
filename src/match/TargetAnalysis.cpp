/*
 * Turns a file or a buffer into a target for matching. The audio is mixed to mono and resampled to
 * the engine's rate, and the note's start is found as the first millisecond within 40 dB of the
 * peak, pulled back to a zero crossing. The audio from that point becomes the target. Its release
 * point comes from 10 ms RMS levels compared with the median level after the peak. Its pitch is
 * the median of YIN estimates over 46 ms frames, first over the held part and then, as a fallback,
 * over the whole note. `read` decodes the file, keeps at most `longestSeconds`, and passes the
 * audio to `analyse`, putting the file's name in front of any failure message.
 */
#include "match/TargetAnalysis.h"

#include "render/SoundMeasurement.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace TargetAnalysis
{
namespace
{
// A frame counts as periodic only if its normalised difference dips below this value.
constexpr double yinThreshold = 0.15;
// These bound the lag search. Example: at 44100 Hz the lags run from floor(44100 / 2000) = 22 to
// ceil(44100 / 40) = 1103 samples.
constexpr double lowestHz = 40.0, highestHz = 2000.0;
// At 44100 Hz this is a window of round(2028.6) = 2029 samples, longer than the 1103-sample
// longest lag, so even the longest lag has overlap to compare.
constexpr double frameSeconds = 0.046;
constexpr double frameStepSeconds = 0.025;
// The limit on the spread of the middle half of frame estimates in `stableFundamentalHz`.
constexpr double largestSpreadCents = 33.0;
constexpr double startBelowPeakDb = -40.0;
// A level counts as held while it is within 2 dB of the median held level.
constexpr double heldWithinDb = 2.0;

juce::String quoted (const juce::File& file)
{
    return "\"" + file.getFileName() + "\"";
}

Analysis failure (const juce::String& message)
{
    Analysis analysis;
    analysis.result = juce::Result::fail (message);
    return analysis;
}

juce::AudioBuffer<float> mixedToMono (const juce::AudioBuffer<float>& audio)
{
    juce::AudioBuffer<float> mono (1, audio.getNumSamples());
    mono.clear();
    // At least 1 avoids a division by zero. A buffer with no channels skips the loop and stays
    // silent.
    const int channels = juce::jmax (1, audio.getNumChannels());
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        mono.addFrom (0, 0, audio, channel, 0, audio.getNumSamples(), 1.0f / (float) channels);
    return mono;
}

juce::AudioBuffer<float> resampled (const juce::AudioBuffer<float>& mono, double fromRate, double toRate)
{
    if (std::abs (fromRate - toRate) < 1.0e-6)
        return mono;
    auto source = mono;
    if (toRate < fromRate)
    {
        // Keep what would fold back below the new Nyquist out: two low-pass stages at 45 % of the new rate.
        for (int stage = 0; stage < 2; ++stage)
        {
            juce::IIRFilter filter;
            // Two stages of the same low-pass give a steeper cut. Example: going from 48000 to
            // 44100 Hz cuts at 0.45 × 44100 = 19845 Hz.
            filter.setCoefficients (juce::IIRCoefficients::makeLowPass (fromRate, 0.45 * toRate));
            filter.processSamples (source.getWritePointer (0), source.getNumSamples());
        }
    }
    const double ratio = fromRate / toRate;
    // Example: 48000 samples at 48000 Hz, taken to 44100 Hz, give a ratio of 1.0884 and
    // floor(48000 / 1.0884) = 44100 samples.
    const int length = (int) std::floor (source.getNumSamples() / ratio);
    juce::AudioBuffer<float> result (1, juce::jmax (0, length));
    juce::WindowedSincInterpolator interpolator;
    interpolator.process (ratio, source.getReadPointer (0), result.getWritePointer (0), length, source.getNumSamples(),
                          0);
    return result;
}

// The loudest sample in every millisecond.
std::vector<float> peaksPerMillisecond (const float* samples, int length, double sampleRate)
{
    // 44 samples per block at 44100 Hz. The last block may be shorter, and it still gets a peak.
    const int step = juce::jmax (1, (int) std::lround (sampleRate / 1000.0));
    std::vector<float> peaks;
    for (int start = 0; start < length; start += step)
    {
        float peak = 0.0f;
        for (int i = start; i < juce::jmin (length, start + step); ++i)
            peak = juce::jmax (peak, std::abs (samples[i]));
        peaks.push_back (peak);
    }
    return peaks;
}

// Levels in dB every 10 ms (RMS), for finding where the note is let go.
std::vector<double> levelsDb (const float* samples, int from, int to, double sampleRate, int& frameLength)
{
    frameLength = juce::jmax (1, (int) std::lround (sampleRate * 0.01));
    std::vector<double> levels;
    // Only whole frames are measured, so a tail shorter than one frame is left out.
    for (int start = from; start + frameLength <= to; start += frameLength)
    {
        double sum = 0.0;
        for (int i = start; i < start + frameLength; ++i)
            sum += (double) samples[i] * samples[i];
        // The tiny offset keeps the log finite on digital silence, bottoming out near −200 dB.
        levels.push_back (10.0 * std::log10 (sum / frameLength + 1.0e-20));
    }
    return levels;
}

// Where the note is let go: the end of its held part, the last moment the level is still near the level it
// holds (the median after its loudest moment). A note that never holds (a pluck, a drum) is "let go" where its
// level first falls well below that median, which sets the search's note length where it matters least.
double releaseSecondsOf (const float* samples, int length, double sampleRate)
{
    int frameLength = 1;
    const auto levels = levelsDb (samples, 0, length, sampleRate, frameLength);
    if (levels.size() < 3)
        return length / sampleRate;
    const auto loudest = (size_t) (std::max_element (levels.begin(), levels.end()) - levels.begin());
    const double peak = levels[loudest];
    size_t audibleEnd = levels.size();
    // Frames more than 60 dB below the peak are dropped from the end, but at least the loudest
    // frame stays, so `after` is never empty.
    while (audibleEnd > loudest + 1 && levels[audibleEnd - 1] < peak - 60.0)
        --audibleEnd;
    std::vector<double> after (levels.begin() + (long) loudest, levels.begin() + (long) audibleEnd);
    // `nth_element` places the median at the middle index without a full sort.
    std::nth_element (after.begin(), after.begin() + (long) after.size() / 2, after.end());
    const double held = after[after.size() / 2];

    size_t release = loudest;
    for (size_t i = loudest; i < audibleEnd; ++i)
        if (levels[i] >= held - heldWithinDb)
            release = i + 1;
    // Example: a release at frame 50 with 441-sample frames gives 22050 / 44100 = 0.5 s. The
    // result is capped at the buffer length.
    return juce::jmin ((double) length, (double) release * frameLength) / sampleRate;
}

// One frame's period by YIN: the cumulative-mean-normalised difference, its first dip below the threshold, refined
// by a parabola. 0 when no dip is deep enough (the frame is not clearly periodic).
double yinFrameHz (const float* frame, int window, double sampleRate)
{
    const int shortest = (int) std::floor (sampleRate / highestHz);
    const int longest = juce::jmin (window - 1, (int) std::ceil (sampleRate / lowestHz));
    // This holds one lag past `longest` so the parabola below always has a right neighbour.
    std::vector<double> difference ((size_t) longest + 2, 0.0);
    for (int tau = 1; tau <= longest + 1; ++tau)
    {
        double sum = 0.0;
        for (int i = 0; i < window - tau; ++i)
        {
            const double d = (double) frame[i] - frame[i + tau];
            sum += d * d;
        }
        difference[(size_t) tau] = sum;
    }
    std::vector<double> normalised (difference.size(), 1.0);
    double running = 0.0;
    for (size_t tau = 1; tau < difference.size(); ++tau)
    {
        running += difference[tau];
        // Each difference is divided by the mean of the differences up to its lag, which makes
        // short lags less likely to win.
        normalised[tau] = running > 0.0 ? difference[tau] * (double) tau / running : 1.0;
    }
    // Starting at no less than 2 keeps `tau - 1` at a valid, normalised lag.
    for (int tau = juce::jmax (2, shortest); tau <= longest; ++tau)
    {
        if (normalised[(size_t) tau] >= yinThreshold)
            continue;
        // From the first dip below the threshold, the lag is walked down to its local minimum.
        while (tau + 1 <= longest && normalised[(size_t) tau + 1] < normalised[(size_t) tau])
            ++tau;
        const double left = normalised[(size_t) tau - 1], centre = normalised[(size_t) tau],
                     right = normalised[(size_t) tau + 1];
        const double curve = left - 2.0 * centre + right;
        const double offset = curve > 0.0 ? 0.5 * (left - right) / curve : 0.0;
        // The parabola's offset is clamped to half a sample. Example: a lag of 100 with no offset
        // gives 44100 / 100 = 441 Hz.
        return sampleRate / ((double) tau + juce::jlimit (-0.5, 0.5, offset));
    }
    return 0.0;
}
} // namespace

double stableFundamentalHz (const float* mono, int from, int to, double sampleRate)
{
    const int window = (int) std::lround (frameSeconds * sampleRate);
    const int step = juce::jmax (1, (int) std::lround (frameStepSeconds * sampleRate));
    std::vector<double> found;
    int frames = 0;
    // At most 80 frames, stepping 25 ms, so only about the first two seconds of the range are
    // examined.
    for (int start = from; start + window <= to && frames < 80; start += step, ++frames)
        if (const double hz = yinFrameHz (mono + start, window, sampleRate); hz > 0.0)
            found.push_back (hz);
    // At least half the frames must be periodic; otherwise the range counts as unpitched.
    if (frames == 0 || (int) found.size() * 2 < frames)
        return 0.0;

    std::sort (found.begin(), found.end());
    const double median = found[found.size() / 2];
    // The middle half of the frames must agree; the rest may be the attack's noise or the tail's fade.
    const double low = found[found.size() / 4], high = found[(found.size() * 3) / 4];
    // Example: quartiles of 440 and 448 Hz span 1200 × log2(448 / 440) ≈ 31.2 cents, which passes.
    if (1200.0 * std::log2 (high / low) > largestSpreadCents)
        return 0.0;
    return median;
}

Analysis analyse (const juce::AudioBuffer<float>& audio, double audioSampleRate, double engineSampleRate)
{
    if (audio.getNumSamples() == 0 || audioSampleRate <= 0.0)
        return failure ("holds no audio");
    auto mono = resampled (mixedToMono (audio), audioSampleRate, engineSampleRate);
    const int length = mono.getNumSamples();
    const float* samples = mono.getReadPointer (0);

    const auto peaks = peaksPerMillisecond (samples, length, engineSampleRate);
    const float loudest = peaks.empty() ? 0.0f : *std::max_element (peaks.begin(), peaks.end());
    // The −240 dB floor turns an all-zero buffer into a finite level that always fails this check.
    if (juce::Decibels::gainToDecibels (loudest, -240.0f) < SoundFigures::silentBelowDb)
        return failure ("is silent (nothing louder than " + juce::String ((int) SoundFigures::silentBelowDb) +
                        " dBFS in its first " + juce::String ((int) longestSeconds) + " seconds)");

    // The note starts where it first rises within 40 dB of its loudest moment.
    const float startLevel = loudest * juce::Decibels::decibelsToGain ((float) startBelowPeakDb);
    size_t startMs = 0;
    while (startMs < peaks.size() && peaks[startMs] < startLevel)
        ++startMs;
    // The start is at least one sample before the end, so the copied target holds at least one
    // sample.
    const int startSample = juce::jmin (length - 1, (int) std::floor (startMs * engineSampleRate / 1000.0));
    // Back to the last zero crossing before it, so the first sample of the target is where its sound begins.
    int begin = startSample;
    // The walk goes back while the previous sample is not near zero and has the same sign,
    // stopping at a sign change or a near-zero sample.
    while (begin > 0 && std::abs (samples[begin - 1]) > 1.0e-6f && (samples[begin - 1] > 0) == (samples[begin] > 0))
        --begin;

    Analysis analysis;
    auto& target = analysis.target;
    target.sampleRate = engineSampleRate;
    target.startSeconds = begin / engineSampleRate;
    target.audio.setSize (1, length - begin);
    target.audio.copyFrom (0, 0, mono, 0, begin, length - begin);

    const float* note = target.audio.getReadPointer (0);
    const int noteLength = target.audio.getNumSamples();
    target.releaseSeconds = releaseSecondsOf (note, noteLength, engineSampleRate);

    // The pitch of the held part, leaving out the attack's first 30 ms.
    const int pitchFrom = juce::jmin (noteLength, (int) (0.03 * engineSampleRate));
    const int pitchTo =
        juce::jmax (pitchFrom, juce::jmin (noteLength, (int) (target.releaseSeconds * engineSampleRate)));
    // The pitch is first taken over the held part. If that is not stable, it is retried to the end
    // of the note.
    double hz = stableFundamentalHz (note, pitchFrom, pitchTo, engineSampleRate);
    if (hz <= 0.0)
        hz = stableFundamentalHz (note, pitchFrom, noteLength, engineSampleRate);
    if (hz > 0.0)
    {
        // Example: 450 Hz gives 69 + 12 × log2(450 / 440) ≈ 69.389, so the note is 69 and it is
        // about 38.9 cents off.
        const double exactNote = 69.0 + 12.0 * std::log2 (hz / 440.0);
        target.pitched = true;
        target.fundamentalHz = hz;
        target.midiNote = juce::jlimit (0, 127, (int) std::lround (exactNote));
        target.centsOff = 100.0 * (exactNote - target.midiNote);
    }
    else
    {
        // An unpitched target keeps the default note and a fundamental of 0.
        analysis.remark = "no stable pitch: matched unpitched at note " + juce::String (unpitchedNote);
    }
    return analysis;
}

Analysis read (const juce::File& file, double engineSampleRate)
{
    if (!file.existsAsFile())
        return failure ("cannot find " + quoted (file));
    if (file.getSize() > largestFileBytes)
        return failure (quoted (file) + " is larger than 200 MB; trim it to the note you want matched");

    juce::AudioFormatManager formats;
    // WAV is registered as the manager's default format.
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return failure ("cannot read " + quoted (file) + ": it is not a WAV, AIFF or FLAC file, or it is damaged");
    if (reader->sampleRate <= 0.0 || reader->numChannels == 0 || reader->lengthInSamples <= 0)
        return failure (quoted (file) + " holds no audio");

    // Only the first `longestSeconds` are decoded, so a long file costs no more than a short one.
    const auto samples =
        (int) juce::jmin (reader->lengthInSamples, (juce::int64) std::ceil (longestSeconds * reader->sampleRate));
    // At most 8 channels are read.
    juce::AudioBuffer<float> audio ((int) juce::jmin (reader->numChannels, 8u), samples);
    if (!reader->read (&audio, 0, samples, 0, true, true))
        return failure ("cannot read " + quoted (file) + ": its audio is damaged");

    auto analysis = analyse (audio, reader->sampleRate, engineSampleRate);
    if (analysis.result.failed())
        return failure (quoted (file) + " " + analysis.result.getErrorMessage());
    return analysis;
}
} // namespace TargetAnalysis
