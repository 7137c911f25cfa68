/*
 * Checks that the engine leaves headroom. An eight-note chord at full velocity, rendered with the
 * safety limiter off, must peak at least 1 dB below full scale in three cases: the init patch at
 * three sample rates, each bare waveform, and each factory patch. Each must also stay above -40
 * dB, so that none is silent. A patch that names a demo sequence also has that demo checked,
 * against a looser ceiling of -0.3 dB. unlimited() turns a saved patch into a request, and
 * chordPeakDb() adds the chord and returns the peak in dBFS. The last test shows that the safety
 * limiter acts by default and only stops when a request switches it off.
 */
#include "patches/FactoryPresets.h"
#include "patches/PatchValueReader.h"
#include "render/OfflineRenderer.h"
#include "support/SignalAnalysis.h"
#include "support/SoundMeasures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

namespace
{
// Below this a factory patch would greet its user with silence.
constexpr double audibleDb = -40.0;

// Eight notes over two and a half octaves, struck together at full velocity.
const std::vector<int> eightNoteChord{ 48, 52, 55, 60, 64, 67, 72, 76 };

// Reads the patch's "parameters" object into a request. A reading problem is recorded as a
// non-fatal failure, so the test carries on with the values it did get.
RenderRequest unlimited (const juce::var& patch)
{
    RenderRequest request;
    const auto reading = PatchValueReader::readObject (patch["parameters"]);
    EXPECT_TRUE (reading.problems.isEmpty()) << reading.problems.joinIntoString ("; ");
    request.parameters = reading.values;
    request.safetyLimiter = false; // the engine's own peaks, before the master's safety net
    request.blockSize = 256;
    request.tailSeconds = 0.5;
    return request;
}

// Takes the request by value, so the chord, velocity and hold set here stay out of the caller's
// copy. The measured peak covers the 2 s hold plus whatever tail the request already carries.
double chordPeakDb (RenderRequest request)
{
    request.notes = eightNoteChord;
    request.velocity = 1.0f;
    request.holdSeconds = 2.0;
    return SoundMeasures::toDb (SignalAnalysis::peak (OfflineRenderer::renderToBuffer (request)));
}

double chordPeakDb (const juce::var& patch)
{
    return chordPeakDb (unlimited (patch));
}
} // namespace

TEST (Headroom, InitPatchHoldsEightNotesAtLeastOneDecibelBelowFullScaleAtEveryRate)
{
    const auto presets = FactoryPresets::buildAll();
    ASSERT_FALSE (presets.empty());
    // Everything below relies on the init patch being the first preset built.
    ASSERT_EQ (presets.front().fileName, "init.json");
    for (double rate : { 44100.0, 96000.0, 192000.0 })
    {
        // A fresh request for each rate; only sampleRate differs between the three renders.
        auto request = unlimited (presets.front().patch);
        request.sampleRate = rate;
        const double peak = chordPeakDb (request);
        // The printout is only a report for reading in the test log; the expectation below decides
        // pass or fail.
        std::printf ("  headroom init patch, 8 notes, %6.0f Hz: %+6.2f dBFS\n", rate, peak);
        EXPECT_LE (peak, -1.0) << rate << " Hz";
    }
}

// The plainest sounds are the loudest: one bare waveform at full level through an open filter.
TEST (Headroom, EachRawWaveformHoldsEightNotesAtLeastOneDecibelBelowFullScale)
{
    // Indices 0 to 3 are written as raw values of osc1_waveform; the names serve only the printout
    // and the failure message.
    const std::pair<const char*, float> waveforms[] = {
        { "sine", 0.0f }, { "triangle", 1.0f }, { "saw", 2.0f }, { "square", 3.0f }
    };
    for (const auto& [name, index] : waveforms)
    {
        RenderRequest request;
        // Only these six parameters are assigned. osc_mix 0 with osc1_level 1 gives the one
        // waveform at full level, a 20 kHz cutoff opens the filter, and a sustain of 1 after a 1
        // ms attack holds the chord at the envelope's full level.
        for (const auto& [id, value] : { std::pair{ "osc1_waveform", index }, std::pair{ "osc_mix", 0.0f },
                                         std::pair{ "osc1_level", 1.0f }, std::pair{ "filter_cutoff", 20000.0f },
                                         std::pair{ "env_attack", 0.001f }, std::pair{ "env_sustain", 1.0f } })
            request.parameters.push_back ({ ParameterMetadata::findDefinition (id), value });
        // No patch is read here, so the limiter switch, block size and tail that unlimited() would
        // set are set by hand.
        request.safetyLimiter = false;
        request.blockSize = 256;
        request.tailSeconds = 0.5;
        const double peak = chordPeakDb (request);
        std::printf ("  headroom raw %-8s 8 notes: %+6.2f dBFS\n", name, peak);
        EXPECT_LE (peak, -1.0) << name;
    }
}

TEST (Headroom, EveryFactoryPatchHoldsAChordAtLeastOneDecibelBelowFullScaleAndItsDemoBelowIt)
{
    for (const auto& preset : FactoryPresets::buildAll())
    {
        const double chord = chordPeakDb (preset.patch);
        std::printf ("  headroom %-24s chord %+6.2f dBFS\n", preset.fileName.toRawUTF8(), chord);
        EXPECT_LE (chord, -1.0) << preset.fileName << ", 8-note chord";
        EXPECT_GT (chord, audibleDb) << preset.fileName << ", 8-note chord is silent";

        // A patch without a demo_sequence key gives an empty id, and only its chord is checked.
        const auto demoId = preset.patch["demo_sequence"].toString();
        if (demoId.isEmpty())
            continue;
        auto request = unlimited (preset.patch);
        request.demo = DemoSequenceLibrary::getSequence (demoId);
        ASSERT_NE (request.demo, nullptr) << preset.fileName << ": " << demoId;
        // The demo sequence is rendered once, followed by the request's half-second tail.
        request.loops = 1;
        const auto peak = SoundMeasures::toDb (SignalAnalysis::peak (OfflineRenderer::renderToBuffer (request)));
        std::printf ("  headroom %-24s demo  %+6.2f dBFS\n", preset.fileName.toRawUTF8(), peak);
        EXPECT_LE (peak, -0.3) << preset.fileName << ", demo " << demoId;
        EXPECT_GT (peak, audibleDb) << preset.fileName << ", demo " << demoId << " is silent";
    }
}

TEST (Headroom, LimiterCanBeLeftOutOnlyOnRequest)
{
    // A patch far too loud for the engine's headroom: limited by default, not with the switch off.
    RenderRequest request;
    // Full distortion, full master and a full-size, fully wet reverb push the chord past 1.0. The
    // same request is rendered twice: with safetyLimiter at its default it must stay at or below
    // 1.0, and switched off it must go above it.
    request.parameters = { { ParameterMetadata::findDefinition ("dist_enabled"), 1.0f },
                           { ParameterMetadata::findDefinition ("dist_amount"), 1.0f },
                           { ParameterMetadata::findDefinition ("master_volume"), 1.0f },
                           { ParameterMetadata::findDefinition ("reverb_enabled"), 1.0f },
                           { ParameterMetadata::findDefinition ("reverb_mix"), 1.0f },
                           { ParameterMetadata::findDefinition ("reverb_size"), 1.0f } };
    request.notes = eightNoteChord;
    request.holdSeconds = 1.0;
    EXPECT_LE (SignalAnalysis::peak (OfflineRenderer::renderToBuffer (request)), 1.0f);
    request.safetyLimiter = false;
    EXPECT_GT (SignalAnalysis::peak (OfflineRenderer::renderToBuffer (request)), 1.0f);
}
