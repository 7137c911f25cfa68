// The measures on signals whose answer is known: sines, a saw with and without a low-pass, gain steps, drawn
// envelopes and panned pairs.

#include "render/SoundMeasurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
constexpr double rate = 48000.0;
constexpr double twoPi = 6.283185307179586;

using Wave = std::function<double (double seconds)>;
using Envelope = std::function<double (double seconds)>;

Wave sine (double hz)
{
    return [hz] (double t) { return std::sin (twoPi * hz * t); };
}

// phase is the fractional part of hz times t, so the saw rises from -1 to 1 once per cycle. For
// example, 220 Hz at t = 0.01 s gives phase 0.2 and the value -0.6.
Wave saw (double hz)
{
    return [hz] (double t)
    {
        const double phase = hz * t - std::floor (hz * t);
        return 2.0 * phase - 1.0;
    };
}

Envelope steady (double level = 0.5)
{
    return [level] (double) { return level; };
}

// Rises linearly over `attack`, holds, and falls linearly to nothing over `release` from `noteOff`.
Envelope attackHoldRelease (double attack, double noteOff, double release)
{
    return [=] (double t)
    {
        // An attack of 0 skips the division and starts at full level. The final factor of 0.5
        // keeps peaks 6 dB below full scale.
        const double rise = attack > 0.0 ? juce::jmin (1.0, t / attack) : 1.0;
        const double fall = t < noteOff ? 1.0 : juce::jmax (0.0, 1.0 - (t - noteOff) / release);
        return 0.5 * rise * fall;
    };
}

juce::AudioBuffer<float> render (double seconds, const Wave& left, const Wave& right, const Envelope& envelope)
{
    // The length is truncated to whole samples. Each sample is computed in double at t = i / rate
    // and stored as float.
    juce::AudioBuffer<float> audio (2, (int) (seconds * rate));
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const double t = i / rate;
        audio.setSample (0, i, (float) (envelope (t) * left (t)));
        audio.setSample (1, i, (float) (envelope (t) * right (t)));
    }
    return audio;
}

juce::AudioBuffer<float> centred (double seconds, const Wave& wave, const Envelope& envelope = steady())
{
    return render (seconds, wave, wave, envelope);
}

// Takes the buffer by value, so the caller's copy stays bright. Each channel goes through two
// low-pass passes for a steeper slope, each with a new filter so that no filter state carries over
// between channels or passes.
juce::AudioBuffer<float> lowPassed (juce::AudioBuffer<float> audio, double cutoffHz)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int stage = 0; stage < 2; ++stage)
        {
            juce::IIRFilter filter;
            filter.setCoefficients (juce::IIRCoefficients::makeLowPass (rate, cutoffHz));
            filter.processSamples (audio.getWritePointer (ch), audio.getNumSamples());
        }
    return audio;
}

SoundFigures measureAll (const juce::AudioBuffer<float>& audio, double noteOffSeconds)
{
    // The note-off is handed over as a sample index; 0.8 s, for example, becomes 38400.
    return SoundMeasurement::measure (audio, rate, (int) (noteOffSeconds * rate));
}
} // namespace

TEST (SoundMeasurement, ASineHasItsCentroidAtItsFrequency)
{
    for (const double hz : { 110.0, 440.0, 1000.0, 5000.0 })
    {
        const auto figures = measureAll (centred (1.0, sine (hz)), 1.0);
        // The tolerance grows with frequency, at 3 % plus 15 Hz: ±18.3 Hz at 110 Hz and ±165 Hz at
        // 5 kHz.
        EXPECT_NEAR (figures.centroidHz, hz, hz * 0.03 + 15.0) << hz << " Hz";
    }
}

TEST (SoundMeasurement, ALowPassedSawIsDarkerThanTheSameSaw)
{
    const auto bright = centred (1.0, saw (220.0));
    for (const double cutoff : { 4000.0, 1000.0, 400.0 })
    {
        const auto plain = measureAll (bright, 1.0);
        const auto filtered = measureAll (lowPassed (bright, cutoff), 1.0);
        // The centroid must drop by more than a factor of 1.3 at every cutoff, 4 kHz included.
        EXPECT_LT (filtered.centroidHz, plain.centroidHz / 1.3) << "cut at " << cutoff << " Hz";
    }
    // The lower the cut, the darker.
    EXPECT_LT (measureAll (lowPassed (bright, 400.0), 1.0).centroidHz,
               measureAll (lowPassed (bright, 1000.0), 1.0).centroidHz);
}

TEST (SoundMeasurement, ASixDecibelGainStepReadsAsSixDecibels)
{
    const auto quiet = centred (1.0, saw (150.0), steady (0.25));
    const auto loud = centred (1.0, saw (150.0), steady (0.5));
    const auto a = measureAll (quiet, 0.8), b = measureAll (loud, 0.8);
    // Doubling the envelope level is 20·log10(2) ≈ 6.02 dB, on both loudness and peak.
    EXPECT_NEAR (b.loudnessDb - a.loudnessDb, 6.02, 0.05);
    EXPECT_NEAR (b.peakDb - a.peakDb, 6.02, 0.05);
    EXPECT_NEAR (a.centroidHz, b.centroidHz, 1.0); // level is not brightness
}

TEST (SoundMeasurement, AttackIsTheRiseFromTenToNinetyPercent)
{
    // A linear rise over T passes 10 % at 0.1 T and 90 % at 0.9 T.
    for (const double attack : { 0.05, 0.5, 1.8 })
    {
        const auto figures = measureAll (centred (3.0, sine (220.0), attackHoldRelease (attack, 2.5, 0.2)), 2.5);
        EXPECT_NEAR (figures.attackSeconds, 0.8 * attack, 0.005 + 0.02 * attack) << "attack " << attack;
    }
    // With no rise at all, the attack must read as zero within 2 ms.
    EXPECT_NEAR (measureAll (centred (1.0, sine (220.0), steady()), 0.8).attackSeconds, 0.0, 0.002);
}

TEST (SoundMeasurement, ReleaseIsTheFallToSixtyDecibelsBelowTheHeldLevel)
{
    // A linear fade reaches -60 dB (a thousandth) just before its end.
    for (const double release : { 0.05, 0.4, 2.0 })
    {
        // The buffer runs half a second past the end of the fade, so the -60 dB point falls inside
        // it.
        const auto figures =
            measureAll (centred (1.0 + release + 0.5, sine (220.0), attackHoldRelease (0.01, 1.0, release)), 1.0);
        EXPECT_TRUE (figures.releaseEnded);
        EXPECT_NEAR (figures.releaseSeconds, release, 0.005 + 0.02 * release) << "release " << release;
    }

    // A 4 s fade starting at 1 s is cut off by the 2 s buffer. releaseEnded stays false, and
    // releaseSeconds reports the 1 s of fade the buffer holds.
    const auto cut = measureAll (centred (2.0, sine (220.0), attackHoldRelease (0.01, 1.0, 4.0)), 1.0);
    EXPECT_FALSE (cut.releaseEnded) << "a fade still under way when the buffer ends";
    EXPECT_NEAR (cut.releaseSeconds, 1.0, 0.01);
}

TEST (SoundMeasurement, WidthGrowsFromMonoToAHardPannedPair)
{
    // Identical channels should read as width 0. Channels that share nothing, either two different
    // sines or one side silent, should read as about 1. halfSpread mixes each sine into the other
    // side at half level, so its width should land between the two.
    const auto mono = measureAll (centred (1.0, sine (300.0)), 1.0);
    const auto pannedPair = measureAll (render (1.0, sine (300.0), sine (470.0), steady()), 1.0);
    const auto leftOnly = measureAll (render (
                                          1.0, sine (300.0), [] (double) { return 0.0; }, steady()),
                                      1.0);
    const auto halfSpread =
        measureAll (render (
                        1.0, [] (double t) { return sine (300.0) (t) + 0.5 * sine (470.0) (t); },
                        [] (double t) { return 0.5 * sine (300.0) (t) + sine (470.0) (t); }, steady (0.3)),
                    1.0);

    EXPECT_NEAR (mono.width, 0.0, 1.0e-6);
    EXPECT_NEAR (pannedPair.width, 1.0, 0.02);
    EXPECT_NEAR (leftOnly.width, 1.0, 0.02);
    EXPECT_GT (halfSpread.width, 0.05);
    EXPECT_LT (halfSpread.width, 0.5);
}

TEST (SoundMeasurement, SilenceIsSilentAndMeasuresNothing)
{
    juce::AudioBuffer<float> silence (2, (int) rate);
    silence.clear();
    const auto figures = measureAll (silence, 0.5);
    EXPECT_TRUE (figures.isSilent());
    EXPECT_EQ (figures.centroidHz, 0.0);

    // Set as amplitudes, 1e-4 is -80 dB and 1e-3 is -60 dB, so the threshold for isSilent lies
    // between the two.
    const auto faint = measureAll (centred (1.0, sine (440.0), steady (1.0e-4)), 0.5); // -80 dB
    EXPECT_TRUE (faint.isSilent());
    EXPECT_FALSE (measureAll (centred (1.0, sine (440.0), steady (1.0e-3)), 0.5).isSilent()); // -60 dB
}
