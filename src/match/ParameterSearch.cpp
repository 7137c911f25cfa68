/*
 * Runs a parameter search in rounds. The starting sound is scored first. Then each round, the
 * method's points in the unit cube become full sounds, are rendered together and scored by
 * distance to the target features, and the scores go back to the method. The search stops when the
 * budget is spent, the time limit passes between rounds, or a batch comes back incomplete. Only
 * the best point is kept and turned into assignments at the end.
 */
#include "match/ParameterSearch.h"

#include "match/CandidateRenderer.h"
#include "match/SearchSpace.h"

#include <cmath>

namespace ParameterSearch
{
namespace
{
double secondsSince (juce::int64 startTicks)
{
    return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
}

// Scores a batch of sounds: renders each and measures its distance to the target.
std::vector<double> distancesOf (CandidateRenderer& renderer,
                                 const std::vector<std::vector<ParameterAssignment>>& sounds, const Request& request,
                                 const Cancel& cancel, bool& complete)
{
    std::vector<double> distances (sounds.size(), 0.0);
    // The first lambda builds each index's request and the second writes its score into that
    // index's slot; renderAll's return value comes out through `complete`, which run treats as a
    // stop.
    complete = renderer.renderAll (
        (int) sounds.size(), [&] (int index) { return renderRequestFor (sounds[(size_t) index], request.note); },
        [&] (int index, const juce::AudioBuffer<float>& audio, const OfflineRenderer::Statistics&)
        {
            const auto features = SoundDistance::analyse (audio, request.note.sampleRate, request.options);
            distances[(size_t) index] = SoundDistance::between (request.target, features);
        },
        cancel.requested);
    return distances;
}

Result failure (const juce::String& error)
{
    Result result;
    result.outcome = Outcome::failed;
    result.error = error;
    return result;
}
} // namespace

RenderRequest renderRequestFor (const std::vector<ParameterAssignment>& sound, const Note& note)
{
    RenderRequest render;
    render.parameters = sound;
    render.notes = { note.midiNote };
    render.velocity = note.velocity;
    render.sampleRate = note.sampleRate;
    render.holdSeconds = juce::jmax (0.0, note.holdSeconds);
    // The tail is whatever follows note-off and is never negative: hold 1.0 s and length 2.0 s
    // give a 1.0 s tail, and a hold longer than the length gives 0.
    render.tailSeconds = juce::jmax (0.0, note.lengthSeconds - render.holdSeconds);
    return render;
}

Result run (const Request& request, const Cancel& cancel, const ProgressCallback& progress)
{
    const auto startTicks = juce::Time::getHighResolutionTicks();
    if (request.searched.empty())
        return failure ("every parameter the search could change is locked");
    // The starting sound always takes one render, so two is the least that leaves room for a
    // candidate.
    if (request.budget < 2)
        return failure ("the budget must allow at least two renders");

    CandidateRenderer renderer (request.workers);
    if (!renderer.isReady())
    {
        auto stopped = failure ("stopped before it began");
        stopped.outcome = Outcome::cancelled;
        return stopped;
    }

    const SearchSpace space (request.searched);
    const auto start = space.pointOf (request.startingSound);
    auto method = makeSearchMethod (request.method, start, request.seed);

    Result result;
    bool complete = true;
    const auto startDistances = distancesOf (renderer, { request.startingSound }, request, cancel, complete);
    // The starting sound is the first best, so a search that finds nothing better returns the
    // starting point's values.
    result.startDistance = result.bestDistance = startDistances.front();
    auto bestPoint = start;
    result.renders = 1;

    auto report = [&]
    {
        if (!progress)
            return;
        Progress now;
        now.renders = result.renders;
        now.bestDistance = result.bestDistance;
        now.elapsedSeconds = secondsSince (startTicks);
        // Example: 300 of 1200 renders is 0.25, but with a 60 s limit and 30 s gone the time
        // fraction 0.5 is reported.
        now.fractionDone = (double) result.renders / request.budget;
        if (request.timeLimitSeconds > 0.0)
            now.fractionDone = juce::jmax (now.fractionDone, now.elapsedSeconds / request.timeLimitSeconds);
        now.fractionDone = juce::jlimit (0.0, 1.0, now.fractionDone);
        progress (now);
    };
    report();

    result.outcome = Outcome::finished;
    while (complete && result.renders < request.budget)
    {
        // The limit is checked only between rounds, so a started round always runs to its end.
        if (request.timeLimitSeconds > 0.0 && secondsSince (startTicks) >= request.timeLimitSeconds)
        {
            result.outcome = Outcome::timeLimit;
            break;
        }
        auto points = method->ask();
        // The last round is cut to the budget; the method still hears about every point it proposed, with the
        // ones left out scored as unusable, so it never learns from a score it did not get.
        const int room = request.budget - result.renders;
        std::vector<std::vector<ParameterAssignment>> sounds;
        for (int i = 0; i < (int) points.size() && i < room; ++i)
            sounds.push_back (space.soundAt (request.startingSound, points[(size_t) i]));

        auto scores = distancesOf (renderer, sounds, request, cancel, complete);
        if (!complete)
            break;
        // Unrendered points get the largest double, the worst score: a round of 10 points with
        // room for 4 tells the method 4 real scores and 6 of max.
        scores.resize (points.size(), std::numeric_limits<double>::max());
        result.renders += (int) sounds.size();
        for (size_t i = 0; i < sounds.size(); ++i)
            if (scores[i] < result.bestDistance)
            {
                result.bestDistance = scores[i];
                // Only a strictly lower score replaces the best, so on a tie the earlier point
                // stays.
                bestPoint = points[i];
            }
        method->tell (points, scores);
        report();
    }

    result.elapsedSeconds = secondsSince (startTicks);
    // A cancel request that arrives after the last batch has completed still makes the result a
    // cancelled one without values.
    if (!complete || cancel.requested.load())
    {
        Result cancelled;
        cancelled.outcome = Outcome::cancelled;
        cancelled.startDistance = result.startDistance;
        cancelled.renders = result.renders;
        cancelled.elapsedSeconds = result.elapsedSeconds;
        return cancelled;
    }
    result.values = space.assignmentsAt (bestPoint);
    return result;
}
} // namespace ParameterSearch
