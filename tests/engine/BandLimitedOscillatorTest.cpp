/*
 * Measures how far down the aliasing of a rendered voice lies, using a processor harness playing
 * one steady note of oscillator 1. It sweeps sample rates, waveforms and high notes, first with
 * the plain oscillator and then after the filter drive or the distortion at full, each on the
 * default and on the four-lane-only path. A direct check drives a bare oscillator at pitches from
 * zero to far above Nyquist and checks that every sample is finite and bounded and that the phase
 * stays in [0, 1).
 */
#include "engine/BandLimitedOscillator.h"
#include "engine/FourLanePathOnly.h"
#include "support/ProcessorHarness.h"
#include "support/SoundMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <utility>

namespace
{
constexpr double rate = 44100.0;

struct Waveform
{
    const char* name;
    float index;
};
// The index is the value given to the `osc1_waveform` parameter.
constexpr Waveform waveforms[] = { { "saw", 2.0f }, { "square", 3.0f }, { "triangle", 1.0f } };

// One steady note of oscillator 1 alone, filter open, no effects: the aliasing of the rendered sound.
double voiceAliasingDb (float waveform, int note, std::initializer_list<std::pair<const char*, float>> extra,
                        double sampleRate = rate)
{
    ProcessorHarness harness (sampleRate, 512);
    // Applied before `extra`, so a case's extra settings can override any of these.
    const std::pair<const char*, float> settings[] = {
        { "osc1_waveform", waveform }, { "osc_mix", 0.0f },     { "filter_cutoff", 20000.0f },
        { "env_attack", 0.001f },      { "env_sustain", 1.0f },
    };
    for (auto [id, value] : settings)
        harness.setParameter (id, value);
    for (auto [id, value] : extra)
        harness.setParameter (id, value);
    harness.noteOn (0, note, 1.0f);
    // The first 0.2 s, the note's onset, is rendered but left out of the measurement; the 65536
    // samples after it are measured.
    const int settle = (int) (0.2 * sampleRate);
    const auto audio = harness.render (settle + 65536);
    // Equal temperament with note 69 at 440 Hz: note 108 gives 440 × 2^(39/12) ≈ 4186 Hz.
    const double hz = 440.0 * std::exp2 ((note - 69) / 12.0);
    return SoundMeasures::aliasingDb (audio.getReadPointer (0) + settle, hz, sampleRate);
}
} // namespace

TEST (BandLimitedOscillator, HighNotesKeepTheirAliasingFiftyDecibelsDownAtEveryRate)
{
    for (double sampleRate : { 44100.0, 96000.0, 192000.0 })
        for (const auto& w : waveforms)
            for (int note : { 84, 96, 103 })
            {
                const double aliasing = voiceAliasingDb (w.index, note, {}, sampleRate);
                std::printf ("  aliasing %-8s note %3d, %6.0f Hz: %6.1f dB\n", w.name, note, sampleRate, aliasing);
                EXPECT_LE (aliasing, -50.0) << w.name << ", note " << note << ", " << sampleRate << " Hz";
            }
}

// The saturators, each at its maximum: the band-limited wave goes in, the curve makes new harmonics far above
// Nyquist, and what folds back must stay 50 dB down up to the top of the keyboard.
TEST (BandLimitedOscillator, HighNotesThroughFullDriveOrDistortionKeepTheirAliasingFiftyDecibelsDown)
{
    struct Stage
    {
        const char* name;
        std::initializer_list<std::pair<const char*, float>> settings;
    };
    const Stage stages[] = {
        { "filter drive 1", { { "filter_drive", 1.0f } } },
        { "distortion 1", { { "dist_enabled", 1.0f }, { "dist_amount", 1.0f } } },
    };
    for (bool fourLanesOnly : { false, true })
    {
        // Kept in an optional, so the four-lane restriction exists only for the iterations that
        // ask for it and ends with that iteration's scope.
        std::optional<FourLanePathOnly> fourLanes;
        if (fourLanesOnly)
            fourLanes.emplace();
        const char* path = fourLanesOnly ? "four lanes" : "default";
        for (double sampleRate : { 44100.0, 48000.0 })
            for (const auto& stage : stages)
                for (const auto& w : waveforms)
                    for (int note : { 84, 96, 103, 108 })
                    {
                        const double aliasing = voiceAliasingDb (w.index, note, stage.settings, sampleRate);
                        std::printf ("  aliasing %-14s %-8s note %3d, %5.0f Hz (%s): %6.1f dB\n", stage.name, w.name,
                                     note, sampleRate, path, aliasing);
                        EXPECT_LE (aliasing, -50.0) << stage.name << ", " << w.name << ", note " << note << ", "
                                                    << sampleRate << " Hz, " << path;
                    }
    }
}

TEST (BandLimitedOscillator, StaysBoundedAndInPhaseRangeAtAnyPitch)
{
    // Pitches include 0 Hz, exactly Nyquist at 44.1 kHz (22050) and two above it, where a phase
    // increment of 1 or more must still wrap into range.
    for (int waveform = 0; waveform <= 3; ++waveform)
        for (double hz : { 0.0, 20.0, 440.0, 10000.0, 22050.0, 30000.0, 96000.0 })
            for (double pulseWidth : { 0.01, 0.5, 0.99 })
            {
                BandLimitedOscillator osc;
                osc.sampleRate = rate;
                osc.waveform = waveform;
                osc.pulseWidth = pulseWidth;
                osc.setFrequency (hz);
                for (int i = 0; i < 4096; ++i)
                {
                    const float s = osc.nextSample();
                    ASSERT_TRUE (std::isfinite (s)) << waveform << " at " << hz << " Hz";
                    ASSERT_LE (std::abs (s), 2.5f) << waveform << " at " << hz << " Hz";
                    ASSERT_GE (osc.phase, 0.0);
                    ASSERT_LT (osc.phase, 1.0);
                }
            }
}
