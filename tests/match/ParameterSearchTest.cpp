// The search on targets Tembra renders itself: it gets closer, the same seed gives the same patch, locked
// parameters never move, and a cancelled search hands back nothing. Candidates render on two workers.

#include "match/ParameterSearch.h"
#include "match/CandidateRenderer.h"
#include "match/SearchSpace.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Resolves a key to its metadata row; assignments hold this row's address, which sameValues
// compares.
const ParameterDefinition& parameter (ParameterKey key)
{
    return ParameterMetadata::definitionOf (key);
}

// A dark, plucky square with noise: far enough from the init patch that a search has work to do.
std::vector<ParameterAssignment> targetSound()
{
    return { { &parameter (ParameterKey::osc1Waveform), 3.0f }, { &parameter (ParameterKey::filterCutoff), 900.0f },
             { &parameter (ParameterKey::envDecay), 0.15f },    { &parameter (ParameterKey::envSustain), 0.2f },
             { &parameter (ParameterKey::noiseLevel), 0.3f },   { &parameter (ParameterKey::envRelease), 0.2f } };
}

// Renders the target once in this thread and analyses that audio into the distance target the
// search aims at. Every sound parameter is searched, with seed 7 and two workers, so two runs of
// one request can be compared.
ParameterSearch::Request requestFor (const std::vector<ParameterAssignment>& target, int budget)
{
    ParameterSearch::Request request;
    request.note = { 57, 0.5, 1.0, 0.8f, 44100.0 };
    CandidateRenderer renderer (1);
    const auto audio = renderer.renderHere (ParameterSearch::renderRequestFor (target, request.note));
    request.target = SoundDistance::analyse (audio, request.note.sampleRate);
    request.searched = SearchSpace::soundParameters();
    request.budget = budget;
    request.seed = 7;
    request.workers = 2;
    return request;
}

// Same length, same parameters in the same order, and bit-identical raw values. Equal seeds must
// give the exact patch, not just a close one.
bool sameValues (const std::vector<ParameterAssignment>& a, const std::vector<ParameterAssignment>& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                       [] (const auto& x, const auto& y)
                       { return x.definition == y.definition && x.rawValue == y.rawValue; });
}
} // namespace

TEST (ParameterSearch, GetsCloserAndTheSameSeedGivesTheSamePatch)
{
    const auto request = requestFor (targetSound(), 96);
    ParameterSearch::Cancel cancel;
    std::vector<double> fractions;
    // Progress fractions are recorded on the first run only. The second run has no callback and
    // must still match, so reporting does not affect the search's choices.
    const auto first =
        ParameterSearch::run (request, cancel, [&] (const auto& p) { fractions.push_back (p.fractionDone); });
    const auto second = ParameterSearch::run (request, cancel);

    ASSERT_EQ (first.outcome, ParameterSearch::Outcome::finished) << first.error;
    EXPECT_EQ (first.renders, 96);
    // Beating 80 % of the starting distance shows the search improved on where it began.
    EXPECT_LT (first.bestDistance, 0.8 * first.startDistance);
    EXPECT_EQ (first.bestDistance, second.bestDistance);
    EXPECT_TRUE (sameValues (first.values, second.values));
    ASSERT_FALSE (fractions.empty());
    // Fractions must never go back and must reach exactly 1 when the budget is used up.
    EXPECT_TRUE (std::is_sorted (fractions.begin(), fractions.end()));
    EXPECT_DOUBLE_EQ (fractions.back(), 1.0);
}

TEST (ParameterSearch, NeverMovesALockedParameter)
{
    auto request = requestFor (targetSound(), 48);
    // The cutoff and the wave are what this target needs most; locked, they must stay where the user put them.
    const std::vector<ParameterKey> locked{ ParameterKey::filterCutoff, ParameterKey::osc1Waveform };
    // Erase-remove drops both locked keys from the searched list; the rest keep their order.
    request.searched.erase (std::remove_if (request.searched.begin(), request.searched.end(),
                                            [&] (const auto* d) {
                                                return std::find (locked.begin(), locked.end(), d->key) != locked.end();
                                            }),
                            request.searched.end());
    ParameterSearch::Cancel cancel;
    const auto result = ParameterSearch::run (request, cancel);
    ASSERT_TRUE (result.hasValues());
    // The result carries one value per searched parameter, so a locked one can only appear if the
    // search moved it.
    EXPECT_EQ (result.values.size(), request.searched.size());
    for (const auto& value : result.values)
        EXPECT_EQ (std::find (locked.begin(), locked.end(), value.definition->key), locked.end())
            << value.definition->id;
}

TEST (ParameterSearch, CancelHandsBackNothing)
{
    // A budget of 400 leaves room for the cancel after two progress reports to land long before
    // the budget would end the search.
    const auto request = requestFor (targetSound(), 400);
    ParameterSearch::Cancel cancel;
    int rounds = 0;
    const auto result = ParameterSearch::run (request, cancel,
                                              [&] (const auto&)
                                              {
                                                  // Cancelling from inside the progress callback stops
                                                  // the search between rounds.
                                                  if (++rounds == 2)
                                                      cancel.cancel();
                                              });
    EXPECT_EQ (result.outcome, ParameterSearch::Outcome::cancelled);
    EXPECT_FALSE (result.hasValues());
    EXPECT_TRUE (result.values.empty());
    EXPECT_LT (result.renders, 400);
}

TEST (ParameterSearch, EverythingLockedIsAClearFailure)
{
    auto request = requestFor (targetSound(), 48);
    // With nothing left to search, the run must fail outright, with an error that names locking as
    // the cause.
    request.searched.clear();
    ParameterSearch::Cancel cancel;
    const auto result = ParameterSearch::run (request, cancel);
    EXPECT_EQ (result.outcome, ParameterSearch::Outcome::failed);
    EXPECT_TRUE (result.error.contains ("locked"));
}
