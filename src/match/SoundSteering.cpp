/*
 * Searches for new values of only the parameters a reply changed, so that the asked measure moves
 * the asked way from `askedFrom` while every other measure stays within `heldWithin` of the sound
 * as it is. `steer` first renders the current sound, then runs CMA-ES rounds: each asked point
 * becomes a full sound through `SearchSpace`, all of a round's sounds are rendered and measured
 * together by `measureAll`, and each is scored by `shortfall` plus `heldPenalty` and told back to
 * the method. Any candidate that passes `succeeded` is kept if it disturbs the other measures
 * least, and the first round holding one ends the search. Running out of budget or time, or a
 * cancel, ends it too, and every outcome is reported in `Result`.
 */
#include "match/SoundSteering.h"

#include "match/CandidateRenderer.h"
#include "match/SearchSpace.h"
#include "render/PatchPreview.h"

#include <cmath>
#include <limits>

namespace SoundSteering
{
namespace
{
// The search aims a little past the table's thresholds, so measuring noise cannot tip a found sound back.
constexpr double aimPast = 1.5;
// The penalty starts at 0.08 relative change, below the 0.10 that `succeeded` allows, so scores
// push candidates back before they actually fail.
constexpr double heldAim = 0.8 * heldWithin;
// Example: another measure moving 0.12 adds (0.12 − 0.08) / 0.10 × 4 = 1.6 to the score, more than
// a whole threshold unit of shortfall.
constexpr double heldPenaltyWeight = 4.0;
// Small steps: the fix should stay close to the sound the user heard.
constexpr double steeringStep = 0.08;

double secondsSince (juce::int64 startTicks)
{
    return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
}

// How far the asked measure still is from where it must get, in units of the table's threshold (0: there).
double shortfall (const SoundDirection& direction, const SoundFigures& from, const SoundFigures& to)
{
    // +1 or −1; multiplying a difference by it lets one formula serve both "more" and "less".
    const double sign = direction.expectedSign;
    // Both values are raised to at least `floor` before the division, so a zero or negative figure
    // never reaches the log or becomes a divisor.
    const auto logRatio = [] (double a, double b, double floor)
    { return std::log (juce::jmax (floor, b) / juce::jmax (floor, a)); };
    switch (direction.measure)
    {
        case SoundMeasure::loudness:
            // Example: aiming louder (sign +1) from a 0.3 dB rise gives (0.75 − 0.3) / 0.5 = 0.9;
            // a rise of 0.75 dB or more gives 0.
            return juce::jmax (0.0, aimPast * 0.5 - sign * (to.loudnessDb - from.loudnessDb)) / 0.5;
        case SoundMeasure::brightness:
        {
            // The target is 1.5 × log 1.05 in log ratio. Example: a centroid going from 1000 to
            // 1050 Hz scores (1.5 − 1) = 0.5 units.
            const double need = aimPast * std::log (1.05);
            return juce::jmax (0.0, need - sign * logRatio (from.centroidHz, to.centroidHz, 1.0)) / std::log (1.05);
        }
        case SoundMeasure::attack:
        case SoundMeasure::release:
        case SoundMeasure::width:
        {
            const bool isAttack = direction.measure == SoundMeasure::attack;
            const bool isRelease = direction.measure == SoundMeasure::release;
            const double step = isAttack ? 0.005 : isRelease ? 0.02 : 0.02;
            const double ratio = isAttack ? 1.2 : isRelease ? 1.15 : 1.25;
            const double a = SoundDirections::valueOf (direction.measure, from);
            const double b = SoundDirections::valueOf (direction.measure, to);
            // Two terms, absolute and ratio, are added, so the score only reaches 0 when the
            // change clears both. Example for attack, sign +1, from 0.01 to 0.02: 0.0075 − 0.01
            // and 0.27 − 0.69 are both negative, so both terms are 0.
            double missing = juce::jmax (0.0, aimPast * step - sign * (b - a)) / step;
            missing +=
                juce::jmax (0.0, aimPast * std::log (ratio) - sign * logRatio (a, b, step * 0.1)) / std::log (ratio);
            // A shorter release counts only once it ends inside the preview.
            if (isRelease && sign < 0 && !to.releaseEnded)
                missing += 1.0;
            // Reached for every measure in this group, including a release that has not ended,
            // which scores at least 1 even if its numbers moved enough.
            return missing;
        }
    }
    // Reached only for a measure value outside the cases above.
    return 0.0;
}

double heldPenalty (SoundMeasure asked, const SoundFigures& before, const SoundFigures& after)
{
    double penalty = 0.0;
    for (auto measure : SoundDirections::allMeasures())
        if (measure != asked)
            penalty +=
                juce::jmax (0.0, SoundDirections::relativeChange (measure, before, after) - heldAim) / heldWithin;
    return heldPenaltyWeight * penalty;
}

// The raw, unweighted sum of relative changes, used only to rank candidates that already passed
// `succeeded`.
double heldChange (SoundMeasure asked, const SoundFigures& before, const SoundFigures& after)
{
    double total = 0.0;
    for (auto measure : SoundDirections::allMeasures())
        if (measure != asked)
            total += SoundDirections::relativeChange (measure, before, after);
    return total;
}

std::vector<SoundFigures> measureAll (CandidateRenderer& renderer,
                                      const std::vector<std::vector<ParameterAssignment>>& sounds,
                                      const Request& request, const ParameterSearch::Cancel& cancel, bool& complete)
{
    // Sized up front so the render callback can write each result by index. If rendering stops
    // early, unrendered entries stay default-constructed.
    std::vector<SoundFigures> figures (sounds.size());
    std::vector<RenderRequest> requests;
    for (const auto& sound : sounds)
        requests.push_back (PatchPreview::requestFor (sound, request.note, request.sampleRate));
    // `complete` becomes false when rendering did not finish, which callers treat as a cancel.
    complete = renderer.renderAll (
        (int) sounds.size(), [&] (int index) { return requests[(size_t) index]; },
        [&] (int index, const juce::AudioBuffer<float>& audio, const OfflineRenderer::Statistics&)
        {
            figures[(size_t) index] = SoundMeasurement::measure (
                audio, request.sampleRate, (int) OfflineRenderer::playedSamples (requests[(size_t) index]));
        },
        cancel.requested);
    return figures;
}

juce::String couldNot (const SoundDirection& direction, const juce::String& reason)
{
    return juce::String ("Could not make it ") + direction.outcome + " " + reason;
}
} // namespace

bool succeeded (const SoundDirection& direction, const SoundFigures& askedFrom, const SoundFigures& before,
                const SoundFigures& after)
{
    // A silent result never counts, whatever its figures.
    if (after.isSilent())
        return false;
    // The asked measure is judged against `askedFrom`, while the held measures below are judged
    // against `before`; the two differ when the request carries figures from before the reply.
    if (SoundDirections::movement (direction.measure, askedFrom, after) != direction.expectedSign)
        return false;
    for (auto measure : SoundDirections::allMeasures())
        if (measure != direction.measure && SoundDirections::relativeChange (measure, before, after) > heldWithin)
            return false;
    return true;
}

Result steer (const Request& request, const ParameterSearch::Cancel& cancel,
              const ParameterSearch::ProgressCallback& progress)
{
    const auto startTicks = juce::Time::getHighResolutionTicks();
    Result result;
    const auto& direction = request.direction;
    if (request.changed.empty())
    {
        // Nothing to search: with no changed parameter the search space would be empty.
        result.message = couldNot (direction, "by changing what this reply changed: it changed no parameter that is "
                                              "unlocked and the assistant's.");
        return result;
    }

    CandidateRenderer renderer (request.workers);
    if (!renderer.isReady())
    {
        // A renderer that cannot start is reported as a cancel, with no message.
        result.cancelled = true;
        return result;
    }

    bool complete = true;
    const auto current = measureAll (renderer, { request.sound }, request, cancel, complete);
    result.before = current.front();
    result.askedFrom = request.askedFrom.value_or (result.before);
    // The current sound's render counts against the budget, as the request's `budget` comment
    // says.
    result.renders = 1;
    if (!complete)
    {
        result.cancelled = true;
        return result;
    }
    // Lengthening a release that already runs past the end of the preview could not show up in any
    // measurement, so the search is skipped.
    if (direction.measure == SoundMeasure::release && direction.expectedSign > 0 && !result.askedFrom.releaseEnded)
    {
        result.message = couldNot (direction, "that can be heard: the release already outlasts the preview.");
        return result;
    }

    const SearchSpace space (request.changed);
    const auto start = space.pointOf (request.sound);
    // The search starts at the current values, with a small step.
    auto method = makeSearchMethod (SearchMethodKind::cmaes, start, request.seed, steeringStep);

    std::vector<double> bestPoint;
    double bestHeld = std::numeric_limits<double>::max();
    while (complete && result.renders < request.budget)
    {
        // Checked only between rounds, so a round already started always finishes and the limit
        // can be overrun by one round.
        if (request.timeLimitSeconds > 0.0 && secondsSince (startTicks) >= request.timeLimitSeconds)
            break;
        auto points = method->ask();
        // The last round is cut short so the total renders never exceed the budget.
        const int room = request.budget - result.renders;
        std::vector<std::vector<ParameterAssignment>> sounds;
        for (int i = 0; i < (int) points.size() && i < room; ++i)
            sounds.push_back (space.soundAt (request.sound, points[(size_t) i]));
        const auto figures = measureAll (renderer, sounds, request, cancel, complete);
        if (!complete)
            break;
        result.renders += (int) sounds.size();

        // Points left unrendered because of `room` keep the largest score, so the method ranks
        // them worst.
        std::vector<double> scores (points.size(), std::numeric_limits<double>::max());
        for (size_t i = 0; i < sounds.size(); ++i)
        {
            const auto& after = figures[i];
            // 1.0e6 puts silent candidates below any audible one in the ranking.
            scores[i] = after.isSilent() ? 1.0e6
                                         : shortfall (direction, result.askedFrom, after) +
                                               heldPenalty (direction.measure, result.before, after);
            if (succeeded (direction, result.askedFrom, result.before, after))
            {
                const double held = heldChange (direction.measure, result.before, after);
                // Strictly less, so among equal candidates the earliest one is kept.
                if (held < bestHeld)
                {
                    bestHeld = held;
                    bestPoint = points[i];
                    result.after = after;
                }
            }
        }
        method->tell (points, scores);
        if (progress)
        {
            ParameterSearch::Progress now;
            now.renders = result.renders;
            now.elapsedSeconds = secondsSince (startTicks);
            now.fractionDone = juce::jlimit (0.0, 1.0, (double) result.renders / request.budget);
            // Only 0 or 1: a fix has been found or not. There is no partial distance.
            now.bestDistance = bestPoint.empty() ? 1.0 : 0.0;
            progress (now);
        }
        // The first round that holds a fix ends the search: the user is waiting, and a fix is a fix.
        if (!bestPoint.empty())
            break;
    }

    result.elapsedSeconds = secondsSince (startTicks);
    // Also checked after a normal finish, so a cancel that arrived during the last round is still
    // reported as cancelled, even if a fix was found.
    if (!complete || cancel.requested.load())
    {
        result.cancelled = true;
        result.found = false;
        return result;
    }
    if (bestPoint.empty())
    {
        result.message = couldNot (direction, "while keeping the rest of the sound as it is: no setting of the "
                                              "parameters this reply changed does both. Undo, or ask differently.");
        return result;
    }
    result.found = true;
    // Only the changed parameters get values here; the rest of the sound is left to the caller.
    result.values = space.assignmentsAt (bestPoint);
    return result;
}
} // namespace SoundSteering
