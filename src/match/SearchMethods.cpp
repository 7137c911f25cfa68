/*
 * Implements three search methods over the unit cube behind the SearchMethod ask/tell interface,
 * plus a name lookup and a factory. Each round, ask returns a batch of points in [0, 1]^n. tell
 * must then receive those same points with their scores, lower being better, before the next ask.
 * CmaEs keeps a mean, a step size, a covariance and two evolution paths, and depends on the steps
 * it stored in ask. GeneticAlgorithm keeps the last scored population, and RandomSearch keeps
 * nothing between rounds. Each method draws from one generator seeded at construction, so the same
 * seed and scores reproduce the same points.
 */
#include "match/SearchMethods.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
using Point = std::vector<double>;

// Standard normal numbers from a seeded JUCE generator (Box-Muller).
class Gaussian
{
public:
    explicit Gaussian (juce::int64 seed) : random (seed) {}

    double next()
    {
        // Box-Muller gives two independent normals per pair of uniforms; the sine one is saved and
        // returned by the next call, so two calls use one pair.
        if (hasSpare)
        {
            hasSpare = false;
            return spare;
        }
        double u = 0.0;
        // u is redrawn until it is above a tiny threshold because log of zero would make the
        // radius infinite.
        while (u <= 1.0e-300)
            u = random.nextDouble();
        const double v = random.nextDouble();
        const double radius = std::sqrt (-2.0 * std::log (u));
        spare = radius * std::sin (juce::MathConstants<double>::twoPi * v);
        hasSpare = true;
        return radius * std::cos (juce::MathConstants<double>::twoPi * v);
    }

    // Public so GeneticAlgorithm draws its uniforms, booleans and indices from the same seeded
    // stream as its normals.
    juce::Random random;

private:
    double spare = 0.0;
    bool hasSpare = false;
};

// Folds a coordinate back into [0, 1] like a mirror, so a step past an edge lands inside instead of piling up
// on the edge.
double reflected (double x)
{
    // Examples: 1.3 folds to 0.7, -0.2 to 0.2, and 2.4 to 0.4.
    x = std::fmod (std::abs (x), 2.0);
    return x > 1.0 ? 2.0 - x : x;
}

// Eigen-decomposition of a symmetric matrix by cyclic Jacobi rotations: `a` becomes diagonal (the eigenvalues),
// `v` holds the eigenvectors in its columns. n is at most a few dozen, so this costs well under a millisecond.
void jacobiEigen (std::vector<Point>& a, std::vector<Point>& v)
{
    const size_t n = a.size();
    v.assign (n, Point (n, 0.0));
    for (size_t i = 0; i < n; ++i)
        v[i][i] = 1.0;
    // At most 50 sweeps; each starts by summing the squared entries above the diagonal and stops
    // once that sum is below 1e-22.
    for (int sweep = 0; sweep < 50; ++sweep)
    {
        double off = 0.0;
        for (size_t p = 0; p < n; ++p)
            for (size_t q = p + 1; q < n; ++q)
                off += a[p][q] * a[p][q];
        if (off < 1.0e-22)
            return;
        for (size_t p = 0; p < n; ++p)
            for (size_t q = p + 1; q < n; ++q)
            {
                // Entries already near zero are skipped, which also keeps theta from dividing by
                // zero.
                if (std::abs (a[p][q]) < 1.0e-300)
                    continue;
                const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                // t is the smaller root of t^2 + 2 theta t - 1 = 0, the tangent of the angle that
                // zeroes a[p][q]; the smaller root keeps that angle at most 45 degrees.
                const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::abs (theta) + std::sqrt (theta * theta + 1.0));
                const double c = 1.0 / std::sqrt (t * t + 1.0), s = t * c;
                // The rotation is applied to the columns of a, then to its rows, and accumulated
                // into the columns of v.
                for (size_t k = 0; k < n; ++k)
                {
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (size_t k = 0; k < n; ++k)
                {
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (size_t k = 0; k < n; ++k)
                {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
    }
}

// CMA-ES as Hansen's tutorial describes it (weighted recombination, cumulative step-size adaptation, rank-one
// and rank-mu updates of the covariance), on the unit cube with mirrored edges.
class CmaEs final : public SearchMethod
{
public:
    // For n = 10: lambda = 4 + floor(3 ln 10) = 10 points a round and mu = 5 recombined, with
    // log-falling weights normalised to sum 1, giving muEff of about 3.2.
    CmaEs (const Point& start, juce::int64 seed, double initialStep) :
        n (start.size()), gaussian (seed), mean (start), sigma (initialStep)
    {
        const double dn = (double) n;
        // For n of 0 or 1 the log term is 0, so lambda is 4 and mu is 2.
        lambda = 4 + (int) std::floor (3.0 * std::log (juce::jmax (1.0, dn)));
        mu = lambda / 2;
        for (int i = 0; i < mu; ++i)
            weights.push_back (std::log (mu + 0.5) - std::log (i + 1.0));
        const double sum = std::accumulate (weights.begin(), weights.end(), 0.0);
        double squares = 0.0;
        for (auto& w : weights)
        {
            w /= sum;
            squares += w * w;
        }
        muEff = 1.0 / squares;
        cSigma = (muEff + 2.0) / (dn + muEff + 5.0);
        dSigma = 1.0 + 2.0 * juce::jmax (0.0, std::sqrt ((muEff - 1.0) / (dn + 1.0)) - 1.0) + cSigma;
        cC = (4.0 + muEff / dn) / (dn + 4.0 + 2.0 * muEff / dn);
        c1 = 2.0 / ((dn + 1.3) * (dn + 1.3) + muEff);
        cMu = juce::jmin (1.0 - c1, 2.0 * (muEff - 2.0 + 1.0 / muEff) / ((dn + 2.0) * (dn + 2.0) + muEff));
        // chiN approximates the expected length of an n-dimensional standard normal vector, the
        // yardstick pSigma's length is compared with.
        chiN = std::sqrt (dn) * (1.0 - 1.0 / (4.0 * dn) + 1.0 / (21.0 * dn * dn));
        pSigma.assign (n, 0.0);
        pC.assign (n, 0.0);
        covariance.assign (n, Point (n, 0.0));
        basis.assign (n, Point (n, 0.0));
        scales.assign (n, 1.0);
        for (size_t i = 0; i < n; ++i)
            covariance[i][i] = basis[i][i] = 1.0;
    }

    std::vector<Point> ask() override
    {
        std::vector<Point> points;
        steps.clear();
        for (int k = 0; k < lambda; ++k)
        {
            Point z (n), y (n, 0.0), x (n);
            for (auto& value : z)
                value = gaussian.next();
            // y = B·D·z turns the standard normal z into a step that follows the current
            // covariance before it is scaled by sigma and mirrored into the cube.
            for (size_t i = 0; i < n; ++i)
                for (size_t j = 0; j < n; ++j)
                    y[i] += basis[i][j] * scales[j] * z[j];
            for (size_t i = 0; i < n; ++i)
                x[i] = reflected (mean[i] + sigma * y[i]);
            // The step that was actually taken, edges included, is what the update learns from.
            for (size_t i = 0; i < n; ++i)
                y[i] = (x[i] - mean[i]) / sigma;
            // steps stays aligned with points by index, since tell looks a step up by its point's
            // position.
            steps.push_back (y);
            points.push_back (x);
        }
        return points;
    }

    void tell (const std::vector<Point>& points, const std::vector<double>& scores) override
    {
        std::vector<size_t> order (points.size());
        std::iota (order.begin(), order.end(), 0);
        // Indices sort by score, lowest first; stable_sort keeps proposal order among equal
        // scores.
        std::stable_sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return scores[a] < scores[b]; });

        Point meanStep (n, 0.0);
        for (int i = 0; i < mu; ++i)
            for (size_t d = 0; d < n; ++d)
                meanStep[d] += weights[(size_t) i] * steps[order[(size_t) i]][d];
        for (size_t d = 0; d < n; ++d)
            mean[d] = juce::jlimit (0.0, 1.0, mean[d] + sigma * meanStep[d]);

        // C^-1/2 · meanStep = B · D^-1 · B^T · meanStep
        Point whitened (n, 0.0), projected (n, 0.0);
        for (size_t j = 0; j < n; ++j)
            for (size_t i = 0; i < n; ++i)
                projected[j] += basis[i][j] * meanStep[i];
        for (size_t j = 0; j < n; ++j)
            projected[j] /= scales[j];
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j)
                whitened[i] += basis[i][j] * projected[j];

        // pSigma accumulates whitened mean steps; a length above chiN means recent steps keep
        // pointing the same way, below it that they cancel out.
        const double sigmaFactor = std::sqrt (cSigma * (2.0 - cSigma) * muEff);
        double pSigmaNorm = 0.0;
        for (size_t d = 0; d < n; ++d)
        {
            pSigma[d] = (1.0 - cSigma) * pSigma[d] + sigmaFactor * whitened[d];
            pSigmaNorm += pSigma[d] * pSigma[d];
        }
        pSigmaNorm = std::sqrt (pSigmaNorm);
        ++generation;
        // decay corrects for pSigma starting at zero: in generation 1 with cSigma 0.3 it is 1 -
        // 0.7^2 = 0.51, so the norm is divided by about 0.71 before the test.
        const double decay = 1.0 - std::pow (1.0 - cSigma, 2.0 * generation);
        // hSigma turns false when pSigma is unusually long, which holds back the pC update so a
        // quickly growing step size does not also stretch the covariance.
        const bool hSigma = pSigmaNorm / std::sqrt (decay) / chiN < 1.4 + 2.0 / ((double) n + 1.0);
        const double cFactor = std::sqrt (cC * (2.0 - cC) * muEff);
        for (size_t d = 0; d < n; ++d)
            pC[d] = (1.0 - cC) * pC[d] + (hSigma ? cFactor * meanStep[d] : 0.0);

        // Without hSigma the rank-one path is held back; its variance is made up here.
        const double correction = hSigma ? 0.0 : cC * (2.0 - cC);
        // Only the lower triangle is computed and then mirrored, so the matrix stays exactly
        // symmetric for jacobiEigen.
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j <= i; ++j)
            {
                double rankMu = 0.0;
                for (int k = 0; k < mu; ++k)
                    rankMu += weights[(size_t) k] * steps[order[(size_t) k]][i] * steps[order[(size_t) k]][j];
                const double value = (1.0 - c1 - cMu) * covariance[i][j] +
                                     c1 * (pC[i] * pC[j] + correction * covariance[i][j]) + cMu * rankMu;
                covariance[i][j] = covariance[j][i] = value;
            }

        // sigma grows when pSigma is longer than chiN and shrinks when it is shorter:
        // cSigma/dSigma of 0.25 and a ratio of 1.4 multiply it by e^0.1, about 1.105.
        sigma *= std::exp ((cSigma / dSigma) * (pSigmaNorm / chiN - 1.0));
        sigma = juce::jlimit (1.0e-4, 0.8, sigma);
        // The decomposition is redone every round so the next ask samples from the updated
        // covariance.
        decompose();
    }

private:
    void decompose()
    {
        auto diagonal = covariance;
        jacobiEigen (diagonal, basis);
        for (size_t i = 0; i < n; ++i)
            scales[i] = std::sqrt (juce::jmax (1.0e-20, diagonal[i][i]));
    }

    size_t n;
    Gaussian gaussian;
    Point mean;
    double sigma;
    int lambda = 0, mu = 0;
    Point weights;
    double muEff = 0.0, cSigma = 0.0, dSigma = 0.0, cC = 0.0, c1 = 0.0, cMu = 0.0, chiN = 0.0;
    Point pSigma, pC, scales;
    std::vector<Point> covariance, basis, steps;
    int generation = 0;
};

class RandomSearch final : public SearchMethod
{
public:
    RandomSearch (size_t dimensions, juce::int64 seed) : n (dimensions), random (seed) {}

    // Draws 16 independent uniform points each round, and tell ignores scores, so the points never
    // depend on results.
    std::vector<Point> ask() override
    {
        std::vector<Point> points ((size_t) batch, Point (n));
        for (auto& point : points)
            for (auto& value : point)
                value = random.nextDouble();
        return points;
    }

    void tell (const std::vector<Point>&, const std::vector<double>&) override {}

private:
    static constexpr int batch = 16;
    size_t n;
    juce::Random random;
};

class GeneticAlgorithm final : public SearchMethod
{
public:
    // The first population is the start plus 23 uniform random points, so the starting point is
    // scored in the first round.
    GeneticAlgorithm (const Point& start, juce::int64 seed) : n (start.size()), gaussian (seed)
    {
        firstPopulation.push_back (start);
        while ((int) firstPopulation.size() < populationSize)
        {
            Point point (n);
            for (auto& value : point)
                value = gaussian.random.nextDouble();
            firstPopulation.push_back (point);
        }
    }

    std::vector<Point> ask() override
    {
        // Until tell has run the population is empty, and the first population is what is asked.
        if (population.empty())
            return firstPopulation;
        std::vector<Point> children;
        // tell leaves population sorted best first, so its front is the best point of the last
        // round.
        children.push_back (population.front().point); // the best survives unchanged
        while ((int) children.size() < populationSize)
        {
            // Each parent comes from a two-way tournament: two members drawn with replacement, the
            // lower score winning and the first drawn taking ties.
            const auto& mother = tournament();
            const auto& father = tournament();
            Point child (n);
            for (size_t d = 0; d < n; ++d)
            {
                // Uniform crossover takes each coordinate from either parent with equal chance;
                // about one coordinate in ten is then moved by a normal step of width 0.1 and
                // mirrored into the cube.
                child[d] = gaussian.random.nextBool() ? mother[d] : father[d];
                if (gaussian.random.nextDouble() < mutationRate)
                    child[d] = reflected (child[d] + mutationWidth * gaussian.next());
            }
            children.push_back (child);
        }
        return children;
    }

    void tell (const std::vector<Point>& points, const std::vector<double>& scores) override
    {
        // The scored round replaces the whole population, so scores must match points by index;
        // sorting puts the lowest score first.
        population.clear();
        for (size_t i = 0; i < points.size(); ++i)
            population.push_back ({ points[i], scores[i] });
        std::stable_sort (population.begin(), population.end(),
                          [] (const Member& a, const Member& b) { return a.score < b.score; });
    }

private:
    struct Member
    {
        Point point;
        double score;
    };

    const Point& tournament()
    {
        const auto& a = population[(size_t) gaussian.random.nextInt ((int) population.size())];
        const auto& b = population[(size_t) gaussian.random.nextInt ((int) population.size())];
        return a.score <= b.score ? a.point : b.point;
    }

    static constexpr int populationSize = 24;
    static constexpr double mutationWidth = 0.1;
    size_t n;
    double mutationRate = 0.1;
    Gaussian gaussian;
    std::vector<Point> firstPopulation;
    std::vector<Member> population;
};
} // namespace

// A value outside the enum gives an empty string.
const char* nameOf (SearchMethodKind kind)
{
    switch (kind)
    {
        case SearchMethodKind::cmaes:
            return "CMA-ES";
        case SearchMethodKind::random:
            return "random search";
        case SearchMethodKind::genetic:
            return "genetic algorithm";
    }
    return "";
}

// A value outside the enum gives null; RandomSearch takes only the start's size, and only CmaEs
// uses initialStep.
std::unique_ptr<SearchMethod> makeSearchMethod (SearchMethodKind kind, const std::vector<double>& start,
                                                juce::int64 seed, double initialStep)
{
    switch (kind)
    {
        case SearchMethodKind::cmaes:
            return std::make_unique<CmaEs> (start, seed, initialStep);
        case SearchMethodKind::random:
            return std::make_unique<RandomSearch> (start.size(), seed);
        case SearchMethodKind::genetic:
            return std::make_unique<GeneticAlgorithm> (start, seed);
    }
    return nullptr;
}
