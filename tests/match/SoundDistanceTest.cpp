// The distance on signals whose relation is known: a sound against itself, a quieter copy, a saw against a
// sine and against its own band-limited version, and one timbre an octave apart.

#include "match/SoundDistance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
constexpr double rate = 44100.0;
constexpr double twoPi = 6.283185307179586;

juce::AudioBuffer<float> rendered (const std::function<double (double)>& wave, double seconds = 1.0)
{
    const int length = (int) (seconds * rate);
    juce::AudioBuffer<float> audio (1, length);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        // A plucked shape: a 5 ms rise and an exponential fall, so the envelope term has something to compare.
        const double envelope = juce::jmin (1.0, t / 0.005) * std::exp (-3.0 * t);
        audio.setSample (0, i, (float) (0.5 * envelope * wave (t)));
    }
    return audio;
}

std::function<double (double)> sine (double hz)
{
    return [hz] (double t) { return std::sin (twoPi * hz * t); };
}

// Every harmonic up to `highestHz`: with the default, the full band of a naive saw minus only its aliases.
std::function<double (double)> additiveSaw (double hz, double highestHz = rate / 2.0)
{
    return [hz, highestHz] (double t)
    {
        double sum = 0.0;
        for (int k = 1; k * hz < highestHz; ++k)
            sum += std::sin (twoPi * k * hz * t) / k;
        return sum * 2.0 / juce::MathConstants<double>::pi;
    };
}

std::function<double (double)> naiveSaw (double hz)
{
    return [hz] (double t) { return 2.0 * (hz * t - std::floor (hz * t)) - 1.0; };
}

double distance (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, bool pitchIndependent = false)
{
    SoundDistance::Options options;
    options.pitchIndependent = pitchIndependent;
    return SoundDistance::between (a, b, rate, options);
}
} // namespace

TEST (SoundDistance, IsZeroForTheSameSoundAndNearZeroForAQuieterCopy)
{
    const auto saw = rendered (naiveSaw (220.0));
    EXPECT_EQ (distance (saw, saw), 0.0);

    auto quieter = saw;
    quieter.applyGain (juce::Decibels::decibelsToGain (-18.0f));
    EXPECT_LT (distance (saw, quieter), 0.01);
}

TEST (SoundDistance, HearsASineFartherFromASawThanTheSawsBandLimitedTwin)
{
    const auto saw = rendered (naiveSaw (1244.5));
    const auto bandLimited = rendered (additiveSaw (1244.5));
    const auto pure = rendered (sine (1244.5));
    const double toTwin = distance (saw, bandLimited);
    const double toSine = distance (saw, pure);
    EXPECT_GT (toTwin, 0.0);
    EXPECT_GT (toSine, 1.5 * toTwin) << "twin " << toTwin << ", sine " << toSine;
}

TEST (SoundDistance, AnOctaveApartIsFarUnlessPitchIndependent)
{
    const auto low = rendered (additiveSaw (220.0));
    const auto high = rendered (additiveSaw (440.0));
    const auto sineHigh = rendered (sine (440.0));

    const double octave = distance (low, high);
    const double octaveTimbre = distance (low, high, true);
    EXPECT_GT (octave, 0.3);
    EXPECT_LT (octaveTimbre, 0.6 * octave) << "pitch-dependent " << octave << ", independent " << octaveTimbre;
    // Independent of pitch, yet not of timbre: a sine stays far from a saw.
    EXPECT_GT (distance (low, sineHigh, true), 2.0 * octaveTimbre);
}

TEST (SoundDistance, SilenceIsFarFromASoundAndNothingFromSilence)
{
    const auto saw = rendered (naiveSaw (220.0));
    juce::AudioBuffer<float> silence (1, saw.getNumSamples());
    silence.clear();
    EXPECT_GT (distance (saw, silence), 1.0);
    EXPECT_EQ (distance (silence, silence), 0.0);
}
