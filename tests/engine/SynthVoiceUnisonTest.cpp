#include "support/ProcessorHarness.h"
#include "support/SoundMeasures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

namespace
{
using Settings = std::initializer_list<std::pair<const char*, float>>;
constexpr double rate = 44100.0;

// A saw with a flat envelope, so every level change comes from the unison stack itself.
void setUpSaw (ProcessorHarness& harness, Settings settings)
{
    harness.setParameter ("osc_mix", 0.0f);
    harness.setParameter ("env_attack", 0.001f);
    harness.setParameter ("env_sustain", 1.0f);
    for (const auto& [id, value] : settings)
        harness.setParameter (id, value);
}

juce::AudioBuffer<float> renderHeldNote (Settings settings, int note = 69)
{
    ProcessorHarness harness (rate, 256);
    setUpSaw (harness, settings);
    harness.noteOn (0, note, 1.0f);
    return harness.render ((int) (2.4 * rate));
}

// Two seconds: several cycles of the slowest beat between neighbouring copies, whose phases otherwise decide
// whether the window catches them adding or cancelling.
double sustainDb (const juce::AudioBuffer<float>& audio)
{
    return SoundMeasures::stereoRmsDb (audio, (int) (0.3 * rate), (int) (2.0 * rate));
}
} // namespace

// At detune 0 the copies never drift apart: they must add up to one copy, not cancel, whatever the spread.
TEST (SynthVoiceUnison, LoudnessAndOnsetStayPutFromOneToEightCopiesAtEveryDetune)
{
    const double single = sustainDb (renderHeldNote ({ { "unison_voices", 1.0f } }));
    for (float detune : { 0.0f, 10.0f, 20.0f, 50.0f })
        for (int copies = 1; copies <= 8; ++copies)
            for (float spread : { 0.0f, 0.5f, 1.0f })
            {
                const auto audio = renderHeldNote (
                    { { "unison_voices", (float) copies }, { "unison_detune", detune }, { "unison_spread", spread } });
                const double sustain = sustainDb (audio);
                // The first 30 ms after the 1 ms attack: detuned copies that all started in step would be far
                // louder here.
                const double onset = SoundMeasures::stereoRmsDb (audio, (int) (0.002 * rate), (int) (0.028 * rate));
                std::printf ("  unison detune %2.0f, %d copies, spread %.1f: sustain %+5.2f dB from one copy, onset "
                             "%+5.2f dB over sustain\n",
                             detune, copies, spread, sustain - single, onset - sustain);
                const auto where = "detune " + std::to_string (detune) + ", " + std::to_string (copies) +
                                   " copies, spread " + std::to_string (spread);
                EXPECT_NEAR (sustain, single, 1.5) << where;
                EXPECT_LE (onset, sustain + 1.5) << where;
            }
}

// Copies that started in step at detune 0 drift apart once the detune is turned up under the held note: the stack
// goes from adding like one copy to adding in power, and once they have spread its level must be where it was.
TEST (SynthVoiceUnison, DetuningAHeldStackThatStartedInStepKeepsItsLoudness)
{
    const double single = sustainDb (renderHeldNote ({ { "unison_voices", 1.0f } }));
    for (int copies : { 2, 4, 8 })
    {
        ProcessorHarness harness (rate, 256);
        setUpSaw (harness, { { "unison_voices", (float) copies }, { "unison_detune", 0.0f } });
        harness.noteOn (0, 69, 1.0f);
        const auto inStep = harness.render ((int) (0.3 * rate));
        harness.setParameter ("unison_detune", 20.0f);
        const auto detuned = harness.render ((int) (2.4 * rate));

        const double before = SoundMeasures::stereoRmsDb (inStep, (int) (0.05 * rate), (int) (0.25 * rate));
        const double after = sustainDb (detuned);
        std::printf ("  unison %d copies, detune 0 then 20: %+5.2f dB before, %+5.2f dB after\n", copies,
                     before - single, after - single);
        EXPECT_NEAR (before, single, 1.5) << copies << " copies";
        EXPECT_NEAR (after, single, 1.5) << copies << " copies";
    }
}

TEST (SynthVoiceUnison, WideStackIsFilteredOnBothSides)
{
    // A 300 Hz low-pass: what lies above 3 kHz must not grow when the copies are spread wide.
    auto highBandDb = [] (float spread)
    {
        const auto audio = renderHeldNote ({ { "unison_voices", 6.0f },
                                             { "unison_detune", 25.0f },
                                             { "unison_spread", spread },
                                             { "filter_cutoff", 300.0f } },
                                           45);
        double power = 0.0;
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto band =
                SoundMeasures::highPassed (audio.getReadPointer (ch), audio.getNumSamples(), rate, 3000.0);
            power += std::pow (10.0, SoundMeasures::rmsDb (band.data() + 22050, 44100) / 10.0);
        }
        return SoundMeasures::powerToDb (power / 2.0);
    };
    const double narrow = highBandDb (0.0);
    const double wide = highBandDb (1.0);
    std::printf ("  300 Hz low-pass, above 3 kHz: spread 0 %.1f dB, spread 1 %.1f dB\n", narrow, wide);
    EXPECT_NEAR (wide, narrow, 3.0) << "spread 0: " << narrow << " dB, spread 1: " << wide << " dB";
}
