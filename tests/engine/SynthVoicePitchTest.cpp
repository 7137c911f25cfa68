#include "support/ProcessorHarness.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

namespace
{
double centsBetween (double measured, double expected)
{
    return 1200.0 * std::log2 (measured / expected);
}
} // namespace

TEST (SynthVoicePitch, NoteSoundsAtTheTunedFrequencyAtCommonSampleRates)
{
    struct Case
    {
        double sampleRate;
        float tuning;
        int osc1Pitch;
        double expectedHz;
    };
    const Case cases[] = {
        { 44100.0, 440.0f, 0, 440.0 },   { 48000.0, 440.0f, 0, 440.0 },  { 44100.0, 432.0f, 0, 432.0 },
        { 48000.0, 432.0f, 0, 432.0 },   { 44100.0, 440.0f, 12, 880.0 }, { 48000.0, 440.0f, 12, 880.0 },
        { 44100.0, 440.0f, -12, 220.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, tuning " + juce::String (c.tuning) + ", osc1_pitch " +
                      juce::String (c.osc1Pitch));
        ProcessorHarness harness (c.sampleRate, 512);
        harness.setParameter ("osc_mix", 0.0f); // oscillator 1 alone
        harness.setParameter ("master_tuning", c.tuning);
        harness.setParameter ("osc1_pitch", (float) c.osc1Pitch);
        harness.noteOn (0, 69);
        const auto out = harness.render ((int) (c.sampleRate * 0.4));

        const int from = (int) (c.sampleRate * 0.1);
        const double hz = SignalAnalysis::estimatePitchHz (out.getReadPointer (0) + from, 8192, c.sampleRate);
        EXPECT_NEAR (centsBetween (hz, c.expectedHz), 0.0, 1.0) << "measured " << hz << " Hz";
    }
}

TEST (SynthVoicePitch, UnisonCopiesSitAtPlusAndMinusTheDetune)
{
    ProcessorHarness harness;
    harness.setParameter ("osc_mix", 0.0f);
    harness.setParameter ("filter_cutoff", 20000.0f);
    harness.setParameter ("unison_voices", 2.0f);
    harness.setParameter ("unison_detune", 20.0f);
    harness.setParameter ("unison_spread", 1.0f); // copy 0 hard left, copy 1 hard right
    harness.noteOn (0, 69);
    const auto out = harness.render (22050);

    const double leftHz = SignalAnalysis::estimatePitchHz (out.getReadPointer (0) + 4410, 8192, 44100.0);
    const double rightHz = SignalAnalysis::estimatePitchHz (out.getReadPointer (1) + 4410, 8192, 44100.0);
    EXPECT_NEAR (centsBetween (leftHz, 440.0), -20.0, 1.0) << leftHz;
    EXPECT_NEAR (centsBetween (rightHz, 440.0), 20.0, 1.0) << rightHz;
}

TEST (SynthVoicePitch, WithoutUnisonBothSidesAreIdenticalWhateverTheDetuneAndSpread)
{
    ProcessorHarness harness;
    harness.setParameter ("unison_detune", 35.0f);
    harness.setParameter ("unison_spread", 1.0f);
    harness.noteOn (0, 57);
    const auto out = harness.render (8192);

    ASSERT_GT (SignalAnalysis::peak (out), 0.05f);
    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (0, i), out.getSample (1, i)) << "sample " << i;
}

TEST (SynthVoicePitch, PortamentoGlidesLinearlyInSemitonesFromThePreviousNote)
{
    ProcessorHarness harness;
    harness.setParameter ("osc_mix", 0.0f);
    harness.setParameter ("polyphony", 1.0f); // the second note lands on the same voice
    harness.setParameter ("portamento", 0.5f);
    harness.noteOn (0, 60);
    harness.noteOn (22050, 67);
    const auto out = harness.render (22050 + 44100);

    // Halfway through the glide the pitch is halfway in semitones; after it, the new note.
    const float* left = out.getReadPointer (0);
    const double firstHz = SignalAnalysis::estimatePitchHz (left + 11025, 4096, 44100.0);
    const double midHz = SignalAnalysis::estimatePitchHz (left + 22050 + 11025 - 512, 1024, 44100.0, 100.0);
    const double endHz = SignalAnalysis::estimatePitchHz (left + 22050 + 33075, 4096, 44100.0);
    const double c4 = 440.0 * std::exp2 ((60 - 69) / 12.0);
    EXPECT_NEAR (centsBetween (firstHz, c4), 0.0, 1.0);
    EXPECT_NEAR (centsBetween (midHz, c4), 350.0, 15.0);
    EXPECT_NEAR (centsBetween (endHz, c4), 700.0, 1.0);
}
