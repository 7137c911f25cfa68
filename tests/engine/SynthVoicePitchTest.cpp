/*
 * Renders notes through a processor harness and estimates the pitch of a later stretch of the
 * output, expecting it within one cent of the target. The targets cover sample rates, master
 * tuning, oscillator pitch and detune, a pitch-driving filter envelope, two unison copies panned
 * apart and a portamento glide. Without unison, both channels must match sample for sample.
 */
#include "support/ProcessorHarness.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

namespace
{
// Signed distance in cents: 880 Hz against 440 Hz gives +1200, and a flat reading is negative.
double centsBetween (double measured, double expected)
{
    return 1200.0 * std::log2 (measured / expected);
}
} // namespace

TEST (SynthVoicePitch, NoteSoundsAtTheTunedFrequencyAtEverySampleRate)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        std::vector<std::pair<const char*, float>> settings;
        int note;
        double expectedHz;
    };
    // C8 is 108 - 69 = 39 semitones above A4, about 4186 Hz; the last case plays note 45 (110 Hz)
    // and expects a full, sustained envelope aimed at pitch to hold it 48 semitones, four octaves,
    // higher.
    const Case cases[] = {
        { "A4 at 44.1 kHz", 44100.0, {}, 69, 440.0 },
        { "A4 at 48 kHz", 48000.0, {}, 69, 440.0 },
        { "tuned to 432 at 44.1 kHz", 44100.0, { { "master_tuning", 432.0f } }, 69, 432.0 },
        { "tuned to 432 at 48 kHz", 48000.0, { { "master_tuning", 432.0f } }, 69, 432.0 },
        { "osc1_pitch +12 at 44.1 kHz", 44100.0, { { "osc1_pitch", 12.0f } }, 69, 880.0 },
        { "osc1_pitch +12 at 48 kHz", 48000.0, { { "osc1_pitch", 12.0f } }, 69, 880.0 },
        { "A4 at 96 kHz", 96000.0, {}, 69, 440.0 },
        { "A4 at 192 kHz", 192000.0, {}, 69, 440.0 },
        { "C8 at 192 kHz", 192000.0, {}, 108, 440.0 * std::exp2 (39.0 / 12.0) },
        { "osc1_pitch -12 and detune +50 cents",
          44100.0,
          { { "osc1_pitch", -12.0f }, { "osc1_detune", 50.0f } },
          69,
          220.0 * std::exp2 (50.0 / 1200.0) },
        { "filter envelope holding the pitch four octaves up",
          44100.0,
          { { "filter_env_target", 1.0f }, { "filter_env_amount", 1.0f }, { "filter_env_sustain", 1.0f } },
          45,
          1760.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness harness (c.sampleRate, 512);
        harness.setParameter ("osc_mix", 0.0f); // oscillator 1 alone
        for (auto [id, value] : c.settings)
            harness.setParameter (id, value);
        harness.noteOn (0, c.note);
        // 0.4 s is rendered and analysis starts 0.1 s in; at 44.1 kHz the 8192-sample window ends
        // at 12602, inside the 17640 rendered samples.
        const auto out = harness.render ((int) (c.sampleRate * 0.4));

        const int from = (int) (c.sampleRate * 0.1);
        const double hz = SignalAnalysis::estimatePitchHz (out.getReadPointer (0) + from, 8192, c.sampleRate);
        EXPECT_NEAR (centsBetween (hz, c.expectedHz), 0.0, 1.0) << "measured " << hz << " Hz";
    }
}

TEST (SynthVoicePitch, DefaultBlendOfBothOscillatorsKeepsTheNotesFundamental)
{
    // The init patch mixes a saw with a half-level square; their fundamentals must add, not cancel.
    ProcessorHarness harness;
    harness.noteOn (0, 60);
    // 22050 and 4410 are 0.5 s and 0.1 s only at 44100 Hz, the rate the analysis below assumes for
    // the harness default.
    const auto out = harness.render (22050);

    const double hz = SignalAnalysis::estimatePitchHz (out.getReadPointer (0) + 4410, 8192, 44100.0);
    EXPECT_NEAR (centsBetween (hz, 261.63), 0.0, 1.0) << "measured " << hz << " Hz";
}

TEST (SynthVoicePitch, UnisonCopiesSitAtPlusAndMinusTheDetune)
{
    ProcessorHarness harness;
    harness.setParameter ("osc_mix", 0.0f);
    harness.setParameter ("filter_cutoff", 20000.0f);
    // With two copies the offsets are -20 and +20 cents, and full spread puts copy 0 at pan angle
    // 0 and copy 1 at a right angle, so each channel carries one copy alone.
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

    // Without this level check, two silent channels would also pass the equality loop.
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
    // A 0.5 s glide at 44.1 kHz lasts 22050 samples, so the mid window around 22050 + 11025 sits
    // at its midpoint, 3.5 semitones or 350 cents above C4.
    harness.noteOn (22050, 67);
    const auto out = harness.render (22050 + 44100);

    // Halfway through the glide the pitch is halfway in semitones; after it, the new note.
    const float* left = out.getReadPointer (0);
    const double firstHz = SignalAnalysis::estimatePitchHz (left + 11025, 4096, 44100.0);
    const double midHz = SignalAnalysis::estimatePitchHz (left + 22050 + 11025 - 512, 1024, 44100.0, 100.0);
    const double endHz = SignalAnalysis::estimatePitchHz (left + 22050 + 33075, 4096, 44100.0);
    const double c4 = 440.0 * std::exp2 ((60 - 69) / 12.0);
    EXPECT_NEAR (centsBetween (firstHz, c4), 0.0, 1.0);
    // The 1024-sample window holds a pitch that is still moving, hence the 15-cent tolerance.
    EXPECT_NEAR (centsBetween (midHz, c4), 350.0, 15.0);
    // 55125 lies past the glide's end at 44100, so this window sees only the settled note.
    EXPECT_NEAR (centsBetween (endHz, c4), 700.0, 1.0);
}
