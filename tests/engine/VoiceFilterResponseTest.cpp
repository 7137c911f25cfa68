#include "engine/SoundRanges.h"
#include "engine/VoiceFilter.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double cutoffHz = 1000.0;
constexpr double silent = -std::numeric_limits<double>::infinity();

// The filter's steady gain in dB for a sine at `frequencyHz` (a constant input for 0 Hz), after it has settled.
double steadyGainDb (FilterType type, float resonance, double frequencyHz, double sampleRate)
{
    VoiceFilter filter;
    filter.setSampleRate (sampleRate);
    filter.setType (type);
    filter.setCutoffAndResonance ((float) cutoffHz, SoundRanges::resonanceToQ (resonance));

    const int settle = (int) (0.5 * sampleRate), measured = (int) (0.25 * sampleRate);
    std::vector<float> in ((size_t) (settle + measured)), out (in.size());
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = frequencyHz > 0.0
                    ? (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequencyHz * (double) i / sampleRate)
                    : 1.0f;
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = filter.process (0, in[i]);

    const float inLevel = SignalAnalysis::rms (in.data() + settle, measured);
    const float outLevel = SignalAnalysis::rms (out.data() + settle, measured);
    return 20.0 * std::log10 (std::max (outLevel, 1.0e-12f) / inLevel);
}
} // namespace

// At DC, at the cutoff and two octaves above it, for each type, plain and at full resonance. The expected figures
// are the textbook state-variable responses with Q from 0.5 (resonance 0) to 10 (resonance 1): -6 dB at the
// cutoff without resonance and a +20 dB peak with it. At four times the cutoff the bilinear transform bends the
// textbook figure by a fraction of a dB; the table holds the bent figure, which both rates share within 0.1 dB.
TEST (VoiceFilterResponse, GainAtDcCutoffAndFourTimesCutoffMatchesTheFilterType)
{
    struct Case
    {
        FilterType type;
        float resonance;
        double multipleOfCutoff; // 0 = DC
        double expectedDb;       // `silent`: at least 60 dB down
    };
    const Case cases[] = {
        { FilterType::lowpass, 0.0f, 0.0, 0.0 },     { FilterType::lowpass, 0.0f, 1.0, -6.02 },
        { FilterType::lowpass, 0.0f, 4.0, -25.0 },   { FilterType::highpass, 0.0f, 0.0, silent },
        { FilterType::highpass, 0.0f, 1.0, -6.02 },  { FilterType::highpass, 0.0f, 4.0, -0.5 },
        { FilterType::bandpass, 0.0f, 0.0, silent }, { FilterType::bandpass, 0.0f, 1.0, -6.02 },
        { FilterType::bandpass, 0.0f, 4.0, -12.75 }, { FilterType::lowpass, 1.0f, 1.0, 20.0 },
        { FilterType::highpass, 1.0f, 1.0, 20.0 },   { FilterType::bandpass, 1.0f, 1.0, 20.0 },
        { FilterType::lowpass, 1.0f, 0.0, 0.0 },     { FilterType::bandpass, 1.0f, 4.0, -11.7 },
    };
    const char* typeNames[] = { "lowpass", "highpass", "bandpass" };

    for (const double sampleRate : { 44100.0, 48000.0 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << typeNames[(int) c.type] << ", resonance " << c.resonance << ", "
                                             << c.multipleOfCutoff << " x cutoff, " << sampleRate << " Hz");
            const double gain = steadyGainDb (c.type, c.resonance, c.multipleOfCutoff * cutoffHz, sampleRate);
            if (c.expectedDb == silent)
                EXPECT_LT (gain, -60.0);
            else
                EXPECT_NEAR (gain, c.expectedDb, 0.25);
        }
}
