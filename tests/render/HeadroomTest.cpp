#include "patches/FactoryPresets.h"
#include "patches/PatchValueReader.h"
#include "render/OfflineRenderer.h"
#include "support/SignalAnalysis.h"
#include "support/SoundMeasures.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
// Eight notes over two and a half octaves, struck together at full velocity.
const std::vector<int> eightNoteChord{ 48, 52, 55, 60, 64, 67, 72, 76 };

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

double chordPeakDb (const juce::var& patch)
{
    auto request = unlimited (patch);
    request.notes = eightNoteChord;
    request.velocity = 1.0f;
    request.holdSeconds = 2.0;
    return SoundMeasures::toDb (SignalAnalysis::peak (OfflineRenderer::renderToBuffer (request)));
}
} // namespace

TEST (Headroom, InitPatchHoldsEightNotesAtLeastOneDecibelBelowFullScale)
{
    const auto presets = FactoryPresets::buildAll();
    ASSERT_FALSE (presets.empty());
    ASSERT_EQ (presets.front().fileName, "init.json");
    const double peak = chordPeakDb (presets.front().patch);
    std::printf ("  headroom init patch, 8 notes: %+6.2f dBFS\n", peak);
    EXPECT_LE (peak, -1.0);
}

TEST (Headroom, EveryFactoryPatchStaysBelowFullScaleWithItsDemoAndWithAChord)
{
    for (const auto& preset : FactoryPresets::buildAll())
    {
        const double chord = chordPeakDb (preset.patch);
        std::printf ("  headroom %-24s chord %+6.2f dBFS\n", preset.fileName.toRawUTF8(), chord);
        EXPECT_LE (chord, -0.3) << preset.fileName << ", 8-note chord";

        const auto demoId = preset.patch["demo_sequence"].toString();
        if (demoId.isEmpty())
            continue;
        auto request = unlimited (preset.patch);
        request.demo = DemoSequenceLibrary::getSequence (demoId);
        ASSERT_NE (request.demo, nullptr) << preset.fileName << ": " << demoId;
        request.loops = 1;
        const auto peak = SoundMeasures::toDb (SignalAnalysis::peak (OfflineRenderer::renderToBuffer (request)));
        std::printf ("  headroom %-24s demo  %+6.2f dBFS\n", preset.fileName.toRawUTF8(), peak);
        EXPECT_LE (peak, -0.3) << preset.fileName << ", demo " << demoId;
    }
}

TEST (Headroom, LimiterCanBeLeftOutOnlyOnRequest)
{
    // A patch far too loud for the engine's headroom: limited by default, not with the switch off.
    RenderRequest request;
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
