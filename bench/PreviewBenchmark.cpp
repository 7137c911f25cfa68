// Measures what it costs to hear an assistant's change: both previews (before and after) rendered through the
// engine and measured, for the init patch and for every factory patch, at the usual device rates.

#include "PreviewBenchmark.h"

#include "patches/FactoryPresets.h"
#include "patches/PatchValueReader.h"
#include "render/PatchPreview.h"

#include <cstdio>
#include <initializer_list>
#include <utility>

namespace
{
// A typical refinement: the same sound with the filter opened a little.
std::vector<ParameterAssignment> withCutoffRaised (std::vector<ParameterAssignment> sound)
{
    // Starts from the cutoff's default and takes the last cutoff assigned in the sound, if any;
    // 1200 becomes 1800 after the 1.5 times step, clamped to the parameter's range. The new value
    // is appended rather than replacing the old one, and the caller's vector is left untouched
    // because it is taken by value.
    ParameterAssignment cutoff;
    cutoff.definition = ParameterMetadata::findDefinition ("filter_cutoff");
    float current = cutoff.definition->defaultValue;
    for (const auto& assignment : sound)
        if (assignment.definition == cutoff.definition)
            current = assignment.rawValue;
    cutoff.rawValue = cutoff.definition->clampToRange (current * 1.5f);
    sound.push_back (cutoff);
    return sound;
}

// Lists only the settings pushed to their heavy values; every other parameter is left out of the
// list.
std::vector<ParameterAssignment> heaviestSound()
{
    std::vector<ParameterAssignment> sound;
    for (const auto& [id, raw] : std::initializer_list<std::pair<const char*, float>>{ { "unison_voices", 8.0f },
                                                                                       { "unison_detune", 30.0f },
                                                                                       { "filter_drive", 0.5f },
                                                                                       { "dist_enabled", 1.0f },
                                                                                       { "chorus_enabled", 1.0f },
                                                                                       { "delay_enabled", 1.0f },
                                                                                       { "delay_feedback", 0.9f },
                                                                                       { "reverb_enabled", 1.0f },
                                                                                       { "reverb_size", 1.0f },
                                                                                       { "env_attack", 2.0f },
                                                                                       { "env_decay", 2.0f },
                                                                                       { "env_release", 10.0f },
                                                                                       { "lfo_depth", 0.5f },
                                                                                       { "noise_level", 0.3f } })
        sound.push_back ({ ParameterMetadata::findDefinition (id), raw });
    return sound;
}

struct PairCost
{
    double cpuSeconds = 0.0;
    double audioSeconds = 0.0;
};

// Both previews play the octave-4 note. CPU is the sum of the two renders, while the audio length
// comes from each request's planned length in samples divided by the rate, not from the renders
// themselves.
PairCost measurePair (const std::vector<ParameterAssignment>& sound, double sampleRate)
{
    const auto note = PatchPreview::noteForOctave (4);
    const auto before = PatchPreview::renderAndMeasure (sound, note, sampleRate);
    // withCutoffRaised runs again inside seconds below, so the after render and its length are
    // worked out from the same raised sound.
    const auto after = PatchPreview::renderAndMeasure (withCutoffRaised (sound), note, sampleRate);
    const auto seconds = [&] (const std::vector<ParameterAssignment>& s)
    {
        const auto request = PatchPreview::requestFor (s, note, sampleRate);
        return (double) OfflineRenderer::lengthInSamples (request) / sampleRate;
    };
    return { before.cpuSeconds + after.cpuSeconds, seconds (sound) + seconds (withCutoffRaised (sound)) };
}
} // namespace

void benchmarkChangePreviews()
{
    std::printf (
        "\nChange previews: both previews rendered and measured, one thread (targets: init patch <= 100 ms CPU,"
        " any patch <= 1 s)\n");
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        double worstCpu = 0.0;
        juce::String worstName;
        for (const auto& preset : FactoryPresets::buildAll())
        {
            const auto reading = PatchValueReader::readObject (PatchValueReader::parametersOf (preset.patch));
            const auto cost = measurePair (reading.values, sampleRate);
            // The init patch is found by file name and printed on its own line, but it still takes
            // part in the worst-case search below.
            if (preset.fileName == "init.json")
                std::printf ("  %-26s %6.0f Hz   %5.2f s audio   %7.1f ms CPU\n", "init patch", sampleRate,
                             cost.audioSeconds, cost.cpuSeconds * 1000.0);
            // A strict comparison keeps the earlier preset on a tie; if every preset measured zero
            // CPU, worstName stays empty.
            if (cost.cpuSeconds > worstCpu)
            {
                worstCpu = cost.cpuSeconds;
                worstName = preset.fileName;
            }
        }
        std::printf ("  worst: %-19s %6.0f Hz                   %7.1f ms CPU\n", worstName.toRawUTF8(), sampleRate,
                     worstCpu * 1000.0);

        // No factory patch needs this much: eight unison voices through every effect, for the whole 8 s.
        const auto heaviest = measurePair (heaviestSound(), sampleRate);
        std::printf ("  %-26s %6.0f Hz   %5.2f s audio   %7.1f ms CPU\n", "heaviest possible", sampleRate,
                     heaviest.audioSeconds, heaviest.cpuSeconds * 1000.0);
    }
}
