#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// Derivative-free methods that minimise a score over the unit cube [0, 1]^n, in rounds: ask() proposes a batch
// of points (rendered side by side), tell() hands back their scores in the same order. Each method draws only
// from its own seeded generator, so the same seed and the same scores give the same points.
class SearchMethod
{
public:
    virtual ~SearchMethod() = default;
    virtual std::vector<std::vector<double>> ask() = 0;
    virtual void tell (const std::vector<std::vector<double>>& points, const std::vector<double>& scores) = 0;
};

enum class SearchMethodKind
{
    cmaes,   // covariance matrix adaptation evolution strategy (the matcher's choice, see the bench)
    random,  // uniform random points: the baseline any method must beat
    genetic, // a plain genetic algorithm: tournament selection, uniform crossover, Gaussian mutation, elitism
};

const char* nameOf (SearchMethodKind kind);

// `start` is the point the search begins from (the CMA-ES mean; one member of the genetic algorithm's first
// population; ignored by random search). `initialStep` is CMA-ES's first step size on the unit cube: large to
// explore, small to stay near the start.
std::unique_ptr<SearchMethod> makeSearchMethod (SearchMethodKind kind, const std::vector<double>& start,
                                                juce::int64 seed, double initialStep = 0.25);
