#include "match/SoundDistance.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace SoundDistance
{
namespace
{
constexpr int fftOrders[] = { 8, 10, 12 }; // 256, 1024, 4096
constexpr double lowestMelHz = 20.0, highestHz = 16000.0;
constexpr double lowestLogHz = 62.5;
constexpr int bandsPerOctave = 8;
constexpr int largestShiftBands = 4 * bandsPerOctave;

double hzToMel (double hz)
{
    return 2595.0 * std::log10 (1.0 + hz / 700.0);
}

double melToHz (double mel)
{
    return 700.0 * (std::pow (10.0, mel / 2595.0) - 1.0);
}

// The edges of the bands' triangles: bandCount + 2 frequencies, each band rising from edge i to i + 1 and
// falling to i + 2.
std::vector<double> bandEdgesHz (double sampleRate, bool pitchIndependent)
{
    std::vector<double> edges ((size_t) bandCount + 2);
    const double top = juce::jmin (highestHz, sampleRate * 0.5);
    for (size_t i = 0; i < edges.size(); ++i)
    {
        if (pitchIndependent)
        {
            edges[i] = lowestLogHz * std::exp2 ((double) i / bandsPerOctave);
        }
        else
        {
            const double low = hzToMel (lowestMelHz), high = hzToMel (top);
            edges[i] = melToHz (low + (high - low) * (double) i / (double) (bandCount + 1));
        }
    }
    return edges;
}

// The weight of every FFT bin in every band. A band narrower than a bin (low bands of short windows) takes its
// nearest bin, so no band is empty by construction.
struct BandWeights
{
    struct Tap
    {
        int bin;
        float weight;
    };
    std::vector<std::vector<Tap>> bands;
};

BandWeights bandWeights (int fftSize, double sampleRate, bool pitchIndependent)
{
    const auto edges = bandEdgesHz (sampleRate, pitchIndependent);
    const double binHz = sampleRate / fftSize;
    const int bins = fftSize / 2 + 1;
    BandWeights weights;
    weights.bands.resize ((size_t) bandCount);
    for (int band = 0; band < bandCount; ++band)
    {
        const double low = edges[(size_t) band], centre = edges[(size_t) band + 1], high = edges[(size_t) band + 2];
        auto& taps = weights.bands[(size_t) band];
        float total = 0.0f;
        for (int bin = (int) std::ceil (low / binHz); bin < bins && bin * binHz < high; ++bin)
        {
            const double hz = bin * binHz;
            const double weight = hz <= centre ? (hz - low) / (centre - low) : (high - hz) / (high - centre);
            if (weight > 0.0)
            {
                taps.push_back ({ bin, (float) weight });
                total += (float) weight;
            }
        }
        if (taps.empty())
            taps.push_back ({ juce::jlimit (0, bins - 1, (int) std::lround (centre / binHz)), 1.0f });
        else
            for (auto& tap : taps)
                tap.weight /= total;
    }
    return weights;
}

float levelDb (double power, double referencePower)
{
    const double db = 10.0 * std::log10 (power / referencePower + 1.0e-30);
    return (float) juce::jmax (-floorDb, db);
}

// The loudest level within half an octave either side of each band: the outline of the spectrum without the gaps
// between partials, whose depth depends on how many FFT bins a partial spans (fewer, in band units, the higher
// the note), not on the timbre.
void keepSpectralEnvelope (float* levels)
{
    constexpr int reach = bandsPerOctave / 2;
    float original[bandCount];
    std::copy (levels, levels + bandCount, original);
    for (int band = 0; band < bandCount; ++band)
        levels[band] = *std::max_element (original + juce::jmax (0, band - reach),
                                          original + juce::jmin (bandCount, band + reach + 1));
}

// What every analysis at one FFT size, rate and band layout shares; made once per thread and kept.
struct Analyser
{
    Analyser (int order, double sampleRate, bool pitchIndependent) :
        size (1 << order), fft (order), weights (bandWeights (1 << order, sampleRate, pitchIndependent))
    {
        window.resize ((size_t) size);
        for (int i = 0; i < size; ++i)
            window[(size_t) i] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) size);
        for (float w : window)
            windowPower += (double) w * w;
        buffer.resize ((size_t) size * 2);
    }

    int size;
    juce::dsp::FFT fft;
    BandWeights weights;
    std::vector<float> window;
    double windowPower = 0.0;
    std::vector<float> buffer;
};

Analyser& analyserFor (int order, double sampleRate, bool pitchIndependent)
{
    struct Key
    {
        int order;
        double sampleRate;
        bool pitchIndependent;
    };
    thread_local std::vector<std::pair<Key, std::unique_ptr<Analyser>>> analysers;
    for (auto& [key, analyser] : analysers)
        if (key.order == order && key.sampleRate == sampleRate && key.pitchIndependent == pitchIndependent)
            return *analyser;
    analysers.emplace_back (Key{ order, sampleRate, pitchIndependent },
                            std::make_unique<Analyser> (order, sampleRate, pitchIndependent));
    return *analysers.back().second;
}

Features::Spectrogram spectrogram (const std::vector<float>& signal, double meanPower, int order, double sampleRate,
                                   bool pitchIndependent)
{
    auto& analyser = analyserFor (order, sampleRate, pitchIndependent);
    const int size = analyser.size;
    const int hop = size / 2;
    auto& buffer = analyser.buffer;

    // A band's power is the mean square of the signal in it: the level of a steady sound at the overall level
    // lands near 0 dB whatever the window.
    const double reference = meanPower * analyser.windowPower * size;
    Features::Spectrogram result;
    const int length = (int) signal.size();
    result.frames = juce::jmax (1, (length + hop - 1) / hop);
    result.levelsDb.assign ((size_t) result.frames * bandCount, (float) -floorDb);
    result.meanDb.assign ((size_t) bandCount, 0.0f);
    std::vector<float> power ((size_t) size / 2 + 1);
    for (int frame = 0; frame < result.frames; ++frame)
    {
        const int start = frame * hop - size / 2; // frames centred on their hop
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        for (int i = juce::jmax (0, -start); i < size && start + i < length; ++i)
            buffer[(size_t) i] = signal[(size_t) (start + i)] * analyser.window[(size_t) i];
        analyser.fft.performRealOnlyForwardTransform (buffer.data(), true);
        for (size_t bin = 0; bin < power.size(); ++bin)
            power[bin] = buffer[2 * bin] * buffer[2 * bin] + buffer[2 * bin + 1] * buffer[2 * bin + 1];
        auto* levels = result.levelsDb.data() + (size_t) frame * bandCount;
        for (int band = 0; band < bandCount; ++band)
        {
            double sum = 0.0;
            for (const auto& tap : analyser.weights.bands[(size_t) band])
                sum += (double) tap.weight * power[(size_t) tap.bin];
            // Both halves of the spectrum carry the signal's power.
            levels[band] = levelDb (2.0 * sum * size, reference);
        }
    }
    if (pitchIndependent)
        for (int frame = 0; frame < result.frames; ++frame)
            keepSpectralEnvelope (result.levelsDb.data() + (size_t) frame * bandCount);
    for (int frame = 0; frame < result.frames; ++frame)
        for (int band = 0; band < bandCount; ++band)
            result.meanDb[(size_t) band] += result.levelsDb[(size_t) frame * bandCount + band] / (float) result.frames;
    return result;
}

std::vector<float> envelope (const std::vector<float>& signal, double meanPower, double sampleRate)
{
    const int frameLength = juce::jmax (1, (int) std::lround (envelopeFrameSeconds * sampleRate));
    const int length = (int) signal.size();
    std::vector<float> levels;
    for (int start = 0; start < length; start += frameLength)
    {
        const int end = juce::jmin (length, start + frameLength);
        double sum = 0.0;
        for (int i = start; i < end; ++i)
            sum += (double) signal[(size_t) i] * signal[(size_t) i];
        levels.push_back (levelDb (sum / frameLength, meanPower));
    }
    if (levels.empty())
        levels.push_back ((float) -floorDb);
    return levels;
}

// Mean absolute difference of two frame-by-band grids over the first one's frames, the second's bands read
// `shift` bands higher (its band b + shift is compared with the first's band b), over the bands both have.
double gridDifference (const Features::Spectrogram& a, const Features::Spectrogram& b, int shift)
{
    const int first = juce::jmax (0, -shift), last = juce::jmin (bandCount, bandCount - shift);
    double sum = 0.0;
    for (int frame = 0; frame < a.frames; ++frame)
    {
        const float* rowA = a.levelsDb.data() + (size_t) frame * bandCount;
        const float* rowB = frame < b.frames ? b.levelsDb.data() + (size_t) frame * bandCount : nullptr;
        for (int band = first; band < last; ++band)
            sum += std::abs (rowA[band] - (rowB != nullptr ? rowB[band + shift] : (float) -floorDb));
    }
    return sum / ((double) a.frames * (last - first));
}

int bestShift (const Features::Spectrogram& a, const Features::Spectrogram& b)
{
    int best = 0;
    double bestMean = -1.0;
    for (int shift = -largestShiftBands; shift <= largestShiftBands; ++shift)
    {
        const int first = juce::jmax (0, -shift), last = juce::jmin (bandCount, bandCount - shift);
        double sum = 0.0;
        for (int band = first; band < last; ++band)
            sum += std::abs (a.meanDb[(size_t) band] - b.meanDb[(size_t) (band + shift)]);
        const double mean = sum / (last - first);
        // The smaller shift wins a tie, so a sound against itself never shifts.
        if (bestMean < 0.0 || mean < bestMean - 1.0e-9)
        {
            best = shift;
            bestMean = mean;
        }
    }
    return best;
}
} // namespace

Features analyse (const float* mono, int numSamples, double sampleRate, const Options& options)
{
    Features features;
    features.sampleRate = sampleRate;
    features.pitchIndependent = options.pitchIndependent;
    const std::vector<float> signal (mono, mono + juce::jmax (0, numSamples));
    double meanPower = 0.0;
    for (float sample : signal)
        meanPower += (double) sample * sample;
    meanPower /= juce::jmax (1, numSamples);

    // Silence has no level to align to: it stays at the floor everywhere.
    const double silentPower = std::pow (10.0, -140.0 / 10.0);
    features.silent = meanPower < silentPower;
    const double reference = features.silent ? 1.0 : meanPower;
    for (int order : fftOrders)
        features.spectrograms.push_back (spectrogram (signal, reference, order, sampleRate, options.pitchIndependent));
    features.envelopeDb = envelope (signal, reference, sampleRate);
    return features;
}

Features analyse (const juce::AudioBuffer<float>& audio, double sampleRate, const Options& options)
{
    const int length = audio.getNumSamples();
    std::vector<float> mono ((size_t) length, 0.0f);
    const int channels = audio.getNumChannels();
    for (int channel = 0; channel < channels; ++channel)
    {
        const float* samples = audio.getReadPointer (channel);
        for (int i = 0; i < length; ++i)
            mono[(size_t) i] += samples[i] / (float) channels;
    }
    return analyse (mono.data(), length, sampleRate, options);
}

double between (const Features& target, const Features& candidate)
{
    jassert (target.pitchIndependent == candidate.pitchIndependent);
    jassert (target.spectrograms.size() == candidate.spectrograms.size());
    if (target.silent && candidate.silent)
        return 0.0;

    const int shift = target.pitchIndependent && !target.spectrograms.empty() && !candidate.silent
                          ? bestShift (target.spectrograms.back(), candidate.spectrograms.back())
                          : 0;
    double distance = 0.0;
    if (target.pitchIndependent)
    {
        // Only the long window resolves the low bands finely enough for a shift to line partials up.
        distance += (double) target.spectrograms.size() * spectrogramWeight *
                    gridDifference (target.spectrograms.back(), candidate.spectrograms.back(), shift) /
                    differenceScaleDb;
    }
    else
    {
        for (size_t i = 0; i < target.spectrograms.size(); ++i)
            distance += spectrogramWeight * gridDifference (target.spectrograms[i], candidate.spectrograms[i], 0) /
                        differenceScaleDb;
    }

    double envelopeSum = 0.0;
    for (size_t frame = 0; frame < target.envelopeDb.size(); ++frame)
    {
        const float other = frame < candidate.envelopeDb.size() ? candidate.envelopeDb[frame] : (float) -floorDb;
        envelopeSum += std::abs (target.envelopeDb[frame] - other);
    }
    distance += envelopeWeight * envelopeSum / (double) target.envelopeDb.size() / differenceScaleDb;
    return distance;
}

double between (const juce::AudioBuffer<float>& target, const juce::AudioBuffer<float>& candidate, double sampleRate,
                const Options& options)
{
    return between (analyse (target, sampleRate, options), analyse (candidate, sampleRate, options));
}
} // namespace SoundDistance
