#include "instrument/SoundMatchEngine.h"

#include "match/ParameterSearch.h"
#include "match/SearchSpace.h"
#include "match/SoundSteering.h"
#include "render/OfflineRenderer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace
{
// A match should feel like a reply: it stops with the best sound found by then.
constexpr double matchTimeLimitSeconds = 20.0;
constexpr juce::int64 matchSeed = 1;

// The search's own stop flag follows the runner's: checked after every round of renders.
ParameterSearch::ProgressCallback following (const SoundMatchWork::CancelFlag& cancel,
                                             ParameterSearch::Cancel& searchCancel,
                                             const SoundMatchWork::ProgressCallback& progress)
{
    return [&cancel, &searchCancel, progress] (const ParameterSearch::Progress& state)
    {
        if (cancel.load())
            searchCancel.cancel();
        if (progress)
            progress (state.fractionDone);
    };
}

std::vector<ParameterAssignment> withValues (std::vector<ParameterAssignment> sound,
                                             const std::vector<ParameterAssignment>& values)
{
    sound.insert (sound.end(), values.begin(), values.end());
    return sound;
}

juce::AudioBuffer<float> asStereo (const juce::AudioBuffer<float>& mono)
{
    juce::AudioBuffer<float> stereo (2, mono.getNumSamples());
    stereo.copyFrom (0, 0, mono, 0, 0, mono.getNumSamples());
    stereo.copyFrom (1, 0, mono, 0, 0, mono.getNumSamples());
    return stereo;
}

SoundFigures measureRender (const std::vector<ParameterAssignment>& sound, const ParameterSearch::Note& note)
{
    const auto audio = OfflineRenderer::renderToBuffer (ParameterSearch::renderRequestFor (sound, note));
    return SoundMeasurement::measure (audio, note.sampleRate, (int) std::lround (note.holdSeconds * note.sampleRate));
}

// What the search needs of the recording until the matcher's own target analysis takes over: the first seconds
// of it, mono, at the engine's rate, trimmed to the note's start, with the note's pitch and length.
struct Target
{
    juce::String error;
    juce::String notice;
    juce::AudioBuffer<float> mono;
    int note = 60;
    double holdSeconds = 1.0;
};

constexpr double longestTargetSeconds = 4.0;
constexpr juce::int64 largestTargetBytes = 200LL * 1024 * 1024;

juce::AudioBuffer<float> readMono (juce::AudioFormatReader& reader, double engineRate)
{
    const auto samples =
        (int) juce::jmin (reader.lengthInSamples, (juce::int64) std::ceil (longestTargetSeconds * reader.sampleRate));
    // The reader hands over at most its first two channels.
    juce::AudioBuffer<float> file (juce::jlimit (1, 2, (int) reader.numChannels), juce::jmax (1, samples));
    file.clear();
    reader.read (&file, 0, samples, 0, true, true);
    juce::AudioBuffer<float> mono (1, file.getNumSamples());
    mono.clear();
    for (int channel = 0; channel < file.getNumChannels(); ++channel)
        mono.addFrom (0, 0, file, channel, 0, file.getNumSamples(), 1.0f / (float) file.getNumChannels());
    if (std::abs (reader.sampleRate - engineRate) < 0.5)
        return mono;

    const auto ratio = reader.sampleRate / engineRate;
    juce::AudioBuffer<float> resampled (1, juce::jmax (1, (int) ((double) mono.getNumSamples() / ratio)));
    juce::LagrangeInterpolator interpolator;
    interpolator.process (ratio, mono.getReadPointer (0), resampled.getWritePointer (0), resampled.getNumSamples(),
                          mono.getNumSamples(), 0);
    return resampled;
}

// The loudest sample of every millisecond.
std::vector<float> millisecondPeaks (const juce::AudioBuffer<float>& mono, double rate)
{
    const auto step = juce::jmax (1, (int) (rate / 1000.0));
    std::vector<float> peaks;
    for (int start = 0; start < mono.getNumSamples(); start += step)
        peaks.push_back (mono.getMagnitude (0, start, juce::jmin (step, mono.getNumSamples() - start)));
    return peaks;
}

// The period of the signal around `centre` by the cumulative mean normalised difference (YIN); 0 when none is
// clear.
double periodAt (const float* samples, int available, int centre, double rate)
{
    const auto window = (int) (rate * 0.025);
    const auto shortest = (int) (rate / 2000.0);
    const auto longest = (int) (rate / 40.0);
    if (centre + window + longest >= available)
        return 0.0;
    std::vector<double> difference ((size_t) longest + 1, 0.0);
    for (int lag = 1; lag <= longest; ++lag)
        for (int i = 0; i < window; ++i)
        {
            const auto delta = (double) samples[centre + i] - (double) samples[centre + i + lag];
            difference[(size_t) lag] += delta * delta;
        }
    double running = 0.0;
    for (int lag = 1; lag <= longest; ++lag)
    {
        running += difference[(size_t) lag];
        const auto normalised = running > 0.0 ? difference[(size_t) lag] * lag / running : 1.0;
        if (lag >= shortest && normalised < 0.15)
        {
            while (lag < longest && difference[(size_t) lag + 1] < difference[(size_t) lag])
                ++lag;
            return (double) lag;
        }
    }
    return 0.0;
}

Target readTarget (const juce::File& file, double rate)
{
    Target target;
    const auto name = file.getFileName();
    if (!file.existsAsFile())
        return { name + " could not be found.", {}, {}, 60, 1.0 };
    if (file.getSize() > largestTargetBytes)
        return { name + " is larger than 200 MB; Tembra matches sounds from smaller files.", {}, {}, 60, 1.0 };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->lengthInSamples <= 0)
        return { name + " could not be read as a WAV, AIFF or FLAC sound.", {}, {}, 60, 1.0 };

    auto mono = readMono (*reader, rate);
    const auto peaks = millisecondPeaks (mono, rate);
    const auto loudest = *std::max_element (peaks.begin(), peaks.end());
    if (juce::Decibels::gainToDecibels (loudest, -240.0f) < (float) SoundFigures::silentBelowDb)
        return { name + " is silent: there is nothing to match.", {}, {}, 60, 1.0 };

    const auto samplesPerMs = rate / 1000.0;
    const auto onsetMs =
        (int) (std::find_if (peaks.begin(), peaks.end(), [&] (float p) { return p >= loudest * 0.1f; }) -
               peaks.begin());
    const auto startSample = (int) juce::jmax (0.0, (onsetMs - 5) * samplesPerMs);
    auto lastHeldMs = onsetMs;
    for (int ms = onsetMs; ms < (int) peaks.size(); ++ms)
        if (peaks[(size_t) ms] >= loudest * 0.25f)
            lastHeldMs = ms;

    target.mono.setSize (1, mono.getNumSamples() - startSample);
    target.mono.copyFrom (0, 0, mono, 0, startSample, target.mono.getNumSamples());
    target.holdSeconds = juce::jmax (0.05, (lastHeldMs - onsetMs + 5) / 1000.0);

    // Three looks at the held part must agree within half a semitone for the note to count as pitched.
    const auto* samples = target.mono.getReadPointer (0);
    const auto heldSamples = (int) (target.holdSeconds * rate);
    std::vector<double> notes;
    for (const auto at : { 0.2, 0.4, 0.6 })
        if (const auto period = periodAt (samples, target.mono.getNumSamples(), (int) (heldSamples * at), rate);
            period > 0.0)
            notes.push_back (69.0 + 12.0 * std::log2 (rate / period / 440.0));
    const auto [lowest, highest] = std::minmax_element (notes.begin(), notes.end());
    if (notes.size() < 3 || *highest - *lowest > 0.5)
        target.notice = "It has no steady pitch, so Tembra matched it as an unpitched sound at middle C.";
    else
        target.note = juce::jlimit (24, 108, (int) std::lround ((*lowest + *highest) / 2.0));
    return target;
}

class TembraMatcher : public SoundMatchWork
{
public:
    Outcome match (const MatchRequest& request, const CancelFlag& cancel, const ProgressCallback& progress) override
    {
        Outcome outcome;
        const auto target = readTarget (request.target, request.sampleRate);
        if (target.error.isNotEmpty())
        {
            outcome.error = target.error;
            return outcome;
        }

        ParameterSearch::Request search;
        search.startingSound = request.start;
        for (const auto* definition : SearchSpace::soundParameters())
            if (request.locked.count (definition->id) == 0)
                search.searched.push_back (definition);
        search.note.midiNote = target.note;
        search.note.holdSeconds = target.holdSeconds;
        search.note.lengthSeconds =
            juce::jmax (target.holdSeconds + 0.05, (double) target.mono.getNumSamples() / request.sampleRate);
        search.note.sampleRate = request.sampleRate;
        search.target =
            SoundDistance::analyse (target.mono.getReadPointer (0), target.mono.getNumSamples(), request.sampleRate);
        search.timeLimitSeconds = matchTimeLimitSeconds;
        search.seed = matchSeed;

        ParameterSearch::Cancel searchCancel;
        const auto result = ParameterSearch::run (search, searchCancel, following (cancel, searchCancel, progress));
        if (cancel.load() || result.outcome == ParameterSearch::Outcome::cancelled)
        {
            outcome.cancelled = true;
            return outcome;
        }
        if (!result.hasValues())
        {
            outcome.error = result.error.isNotEmpty() ? result.error : "Tembra could not search for this sound.";
            return outcome;
        }

        outcome.notice = target.notice;
        outcome.sound = withValues (request.start, result.values);
        outcome.note = target.note;
        outcome.distanceBefore = result.startDistance;
        outcome.distanceAfter = result.bestDistance;
        outcome.aimed = SoundMeasurement::measure (asStereo (target.mono), request.sampleRate,
                                                   (int) std::lround (target.holdSeconds * request.sampleRate));
        outcome.reached = measureRender (outcome.sound, search.note);
        return outcome;
    }

    Outcome steer (const SteerRequest& request, const CancelFlag& cancel, const ProgressCallback& progress) override
    {
        SoundSteering::Request steering;
        steering.sound = request.start;
        for (const auto& id : request.searched)
            if (const auto* definition = ParameterMetadata::findDefinition (id))
                steering.changed.push_back (definition);
        steering.direction = request.direction;
        steering.askedFrom = request.askedFrom;
        steering.note = request.note;
        steering.sampleRate = request.sampleRate;

        ParameterSearch::Cancel searchCancel;
        const auto result = SoundSteering::steer (steering, searchCancel, following (cancel, searchCancel, progress));
        Outcome outcome;
        outcome.cancelled = result.cancelled || cancel.load();
        if (outcome.cancelled)
            return outcome;
        if (!result.found)
        {
            outcome.error = result.message;
            return outcome;
        }
        outcome.sound = withValues (request.start, result.values);
        outcome.aimed = result.before;
        outcome.reached = result.after;
        outcome.note = request.note;
        return outcome;
    }
};
} // namespace

std::unique_ptr<SoundMatchWork> makeSoundMatchEngine()
{
    return std::make_unique<TembraMatcher>();
}
