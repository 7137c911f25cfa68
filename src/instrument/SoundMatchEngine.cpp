/*
 * Implements the matching work behind the SoundMatchWork interface. A match reads the target
 * recording, searches every sound parameter the request has not locked under a time limit and a
 * fixed seed, then measures both the target and a fresh render of the result for the summary line.
 * A steer hands the reply's changed parameters to the steering search instead. Both routes share
 * one cancel bridge, which copies the caller's atomic flag into the search's own Cancel object on
 * each progress report. Each returns an Outcome that is cancelled, carries an error, or holds a
 * full sound.
 */
#include "instrument/SoundMatchEngine.h"

#include "match/ParameterSearch.h"
#include "match/SearchSpace.h"
#include "match/SoundSteering.h"
#include "match/TargetAnalysis.h"
#include "render/OfflineRenderer.h"

#include <cmath>

namespace
{
// A match should feel like a reply: it stops with the best sound found by then.
constexpr double matchTimeLimitSeconds = 20.0;
// The same seed starts every search from the same random state, so the same target and starting
// sound give the same search.
constexpr juce::int64 matchSeed = 1;

// The search's own stop flag follows the runner's: checked after every round of renders.
ParameterSearch::ProgressCallback following (const SoundMatchWork::CancelFlag& cancel,
                                             ParameterSearch::Cancel& searchCancel,
                                             const SoundMatchWork::ProgressCallback& progress)
{
    // searchCancel and cancel are captured by reference, so the callback is only valid while the
    // calling function's run or steer call is in progress; progress is copied.
    return [&cancel, &searchCancel, progress] (const ParameterSearch::Progress& state)
    {
        if (cancel.load())
            searchCancel.cancel();
        if (progress)
            progress (state.fractionDone);
    };
}

// The found values are appended after the whole starting sound, so a searched parameter appears
// twice: first its start value, then the found one.
std::vector<ParameterAssignment> withValues (std::vector<ParameterAssignment> sound,
                                             const std::vector<ParameterAssignment>& values)
{
    sound.insert (sound.end(), values.begin(), values.end());
    return sound;
}

// SoundMeasurement::measure gets a two-channel buffer with the same samples in each channel.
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
    // The hold length in samples marks where the note is released: 0.5 s at 48000 Hz gives 24000.
    return SoundMeasurement::measure (audio, note.sampleRate, (int) std::lround (note.holdSeconds * note.sampleRate));
}

class TembraMatcher : public SoundMatchWork
{
public:
    Outcome match (const MatchRequest& request, const CancelFlag& cancel, const ProgressCallback& progress) override
    {
        Outcome outcome;
        const auto analysis = TargetAnalysis::read (request.target, request.sampleRate);
        if (analysis.result.failed())
        {
            outcome.error = analysis.result.getErrorMessage();
            return outcome;
        }
        const auto& target = analysis.target;
        // Only channel 0 of the target is analysed.
        const auto* mono = target.audio.getReadPointer (0);

        ParameterSearch::Request search;
        search.startingSound = request.start;
        // Parameters named in request.locked are left out of the search, so the result keeps their
        // starting values.
        for (const auto* definition : SearchSpace::soundParameters())
            if (request.locked.count (definition->id) == 0)
                search.searched.push_back (definition);
        search.note.midiNote = target.midiNote;
        search.note.lengthSeconds = target.lengthSeconds();
        // The hold never exceeds the file's length: with releaseSeconds 1.2 and a 3 s file the
        // note is held 1.2 s, and with 4 s it is held 3 s.
        search.note.holdSeconds = juce::jmin (target.releaseSeconds, target.lengthSeconds());
        search.note.sampleRate = target.sampleRate;
        // A sound without a steady pitch is matched at middle C by its timbre alone.
        search.options.pitchIndependent = !target.pitched;
        search.target = SoundDistance::analyse (mono, target.audio.getNumSamples(), target.sampleRate, search.options);
        search.timeLimitSeconds = matchTimeLimitSeconds;
        search.seed = matchSeed;

        ParameterSearch::Cancel searchCancel;
        const auto result = ParameterSearch::run (search, searchCancel, following (cancel, searchCancel, progress));
        // The runner's flag is checked again because a stop can arrive after the last progress
        // report passed it on.
        if (cancel.load() || result.outcome == ParameterSearch::Outcome::cancelled)
        {
            outcome.cancelled = true;
            return outcome;
        }
        // The search's own error is passed on, or a generic line when it gave none.
        if (!result.hasValues())
        {
            outcome.error = result.error.isNotEmpty() ? result.error : "Tembra could not search for this sound.";
            return outcome;
        }

        // The remark becomes a sentence: its first letter is uppercased and a full stop is added
        // when missing, so "x y" becomes "X y.".
        if (analysis.remark.isNotEmpty())
            outcome.notice = analysis.remark.substring (0, 1).toUpperCase() + analysis.remark.substring (1) +
                             (analysis.remark.endsWithChar ('.') ? "" : ".");
        outcome.sound = withValues (request.start, result.values);
        outcome.note = target.midiNote;
        outcome.distanceBefore = result.startDistance;
        outcome.distanceAfter = result.bestDistance;
        // The target is measured with the same hold length as the render, so the two sets of
        // figures are taken over the same note shape.
        outcome.aimed = SoundMeasurement::measure (asStereo (target.audio), target.sampleRate,
                                                   (int) std::lround (search.note.holdSeconds * target.sampleRate));
        // The reached figures come from a new render of the applied sound, not from the search's
        // own figures.
        outcome.reached = measureRender (outcome.sound, search.note);
        return outcome;
    }

    Outcome steer (const SteerRequest& request, const CancelFlag& cancel, const ProgressCallback& progress) override
    {
        SoundSteering::Request steering;
        steering.sound = request.start;
        // Ids without a definition are dropped without an error, and the steer works on the rest.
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
        // Cancellation wins over any result; the runner's flag is checked again in case the stop
        // came after the steering's last check.
        outcome.cancelled = result.cancelled || cancel.load();
        if (outcome.cancelled)
            return outcome;
        if (!result.found)
        {
            outcome.error = result.message;
            return outcome;
        }
        outcome.sound = withValues (request.start, result.values);
        // For a steer, aimed holds the figures before steering and reached those after it.
        outcome.aimed = result.before;
        outcome.reached = result.after;
        outcome.note = request.note;
        return outcome;
    }
};
} // namespace

std::unique_ptr<SoundMatchWork> makeSoundMatchEngine()
{
    // TembraMatcher has no data members, so each call returns an independent matcher.
    return std::make_unique<TembraMatcher>();
}
