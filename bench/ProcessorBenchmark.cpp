// Measures how much of one CPU core the synth engine needs, rendering through the same processor as the app.
// Prints numbers; it never fails. Build with tools/build.sh, run ./build/tembra-bench.

#include "BuiltInAssistantBenchmark.h"
#include "OutsideInputBenchmark.h"
#include "PreviewBenchmark.h"
#include "RequestShapeBenchmark.h"
#include "ResponsivenessBenchmark.h"
#include "engine/AntiAliasedTanh.h"
#include "engine/FastTanh.h"
#include "engine/TembraAudioProcessor.h"
#include "render/ThreadCpuClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using Settings = std::initializer_list<std::pair<const char*, float>>;

struct Phase
{
    double audioSeconds = 0.0;
    double cpuSeconds = 0.0;

    double percentOfOneCore() const { return audioSeconds > 0.0 ? 100.0 * cpuSeconds / audioSeconds : 0.0; }
};

class Session
{
public:
    Session (double sampleRateToUse, int blockSizeToUse, Settings settings) :
        sampleRate (sampleRateToUse), blockSize (blockSizeToUse), block (2, blockSizeToUse)
    {
        for (const auto& [id, value] : settings)
            if (auto* parameter = processor.apvts.getParameter (id))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        processor.prepareToPlay (sampleRate, blockSize);
        midi.ensureSize (1024);
    }

    void press (const std::vector<int>& notes)
    {
        for (int note : notes)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
    }

    void release (const std::vector<int>& notes)
    {
        for (int note : notes)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
    }

    Phase render (double seconds)
    {
        const int blocks = (int) (seconds * sampleRate / blockSize + 0.5);
        const double start = threadCpuSeconds();
        for (int b = 0; b < blocks; ++b)
        {
            processor.processBlock (block, midi);
            midi.clear();
        }
        return { (double) blocks * blockSize / sampleRate, threadCpuSeconds() - start };
    }

    int soundingVoices() const
    {
        int sounding = 0;
        for (int i = 0; i < processor.synth.getNumVoices(); ++i)
            sounding += processor.synth.getVoice (i)->isVoiceActive() ? 1 : 0;
        return sounding;
    }

private:
    TembraAudioProcessor processor;
    double sampleRate;
    int blockSize;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
};

std::vector<int> spreadNotes (int count, int lowest, int step)
{
    std::vector<int> notes;
    for (int i = 0; i < count; ++i)
        notes.push_back (lowest + i * step);
    return notes;
}

void benchmarkInitPatch (double sampleRate, int blockSize)
{
    Session session (sampleRate, blockSize, {});
    const auto chord = spreadNotes (8, 48, 4);
    const auto preRoll = session.render (1.0);
    session.press (chord);
    const auto held = session.render (15.0);
    session.release (chord);
    const auto tail = session.render (4.5);

    const Phase whole{ preRoll.audioSeconds + held.audioSeconds + tail.audioSeconds,
                       preRoll.cpuSeconds + held.cpuSeconds + tail.cpuSeconds };
    std::printf ("  init patch, 8 notes   %6.0f Hz %4d   %5.1f s audio   %6.3f s CPU   %6.2f %% of one core"
                 "   (held notes alone %5.2f %%)\n",
                 sampleRate, blockSize, whole.audioSeconds, whole.cpuSeconds, whole.percentOfOneCore(),
                 held.percentOfOneCore());
}

void benchmarkWorstCase (double sampleRate, int blockSize)
{
    Session session (sampleRate, blockSize,
                     { { "polyphony", 16.0f },
                       { "unison_voices", 8.0f },
                       { "filter_drive", 0.5f },
                       { "dist_enabled", 1.0f },
                       { "chorus_enabled", 1.0f },
                       { "delay_enabled", 1.0f },
                       { "reverb_enabled", 1.0f } });
    session.render (1.0);
    session.press (spreadNotes (16, 36, 3));
    const auto held = session.render (5.0);
    std::printf ("  worst case, 16 notes  %6.0f Hz %4d   %5.1f s audio   %6.3f s CPU   %6.2f %% of one core"
                 "   (%d voices sounding)\n",
                 sampleRate, blockSize, held.audioSeconds, held.cpuSeconds, held.percentOfOneCore(),
                 session.soundingVoices());
}
// One cost beside its baseline: the same 8 held notes with and without the feature that costs CPU.
void benchmarkFeature (double sampleRate, int blockSize, const char* name, Settings settings, int lowestNote = 48)
{
    Session session (sampleRate, blockSize, settings);
    session.render (0.5);
    session.press (spreadNotes (8, lowestNote, 4));
    session.render (0.5);
    const auto held = session.render (10.0);
    std::printf ("  %-22s %6.0f Hz %4d   %5.1f s audio   %6.3f s CPU   %6.2f %% of one core\n", name, sampleRate,
                 blockSize, held.audioSeconds, held.cpuSeconds, held.percentOfOneCore());
}

// A feature's price as a ratio to its baseline, read on a machine other work is using: both play the same held
// chord side by side in short turns, and each keeps its cheapest turn, the one nothing else interrupted. Measured
// one after the other, the two figures swung by +-0.2 on a busy machine.
void benchmarkCostRatio (double sampleRate, int blockSize, const char* name, Settings feature, int lowestNote = 48)
{
    Session baseline (sampleRate, blockSize, {});
    Session featured (sampleRate, blockSize, feature);
    for (auto* session : { &baseline, &featured })
    {
        session->render (0.5);
        session->press (spreadNotes (8, lowestNote, 4));
        session->render (0.5);
    }
    double cheapestBaseline = 1.0e9, cheapestFeatured = 1.0e9;
    for (int turn = 0; turn < 40; ++turn)
    {
        cheapestBaseline = std::min (cheapestBaseline, baseline.render (0.25).cpuSeconds);
        cheapestFeatured = std::min (cheapestFeatured, featured.render (0.25).cpuSeconds);
    }
    std::printf ("  %-22s %6.0f Hz %4d   %5.2f x its baseline (cheapest of 40 turns each)\n", name, sampleRate,
                 blockSize, cheapestFeatured / cheapestBaseline);
}

void benchmarkFeatures (double sampleRate, int blockSize)
{
    benchmarkFeature (sampleRate, blockSize, "static cutoff", {});
    benchmarkFeature (sampleRate, blockSize, "LFO on cutoff", { { "lfo_depth", 0.5f }, { "lfo_rate", 5.0f } });
    benchmarkFeature (sampleRate, blockSize, "filter drive 0.5", { { "filter_drive", 0.5f } });
    benchmarkFeature (sampleRate, blockSize, "filter drive 1", { { "filter_drive", 1.0f } });
    // High notes drive their saturator at four times the rate; their baseline is the same notes without drive.
    benchmarkFeature (sampleRate, blockSize, "static, notes 76-104", {}, 76);
    benchmarkFeature (sampleRate, blockSize, "drive 1, notes 76-104", { { "filter_drive", 1.0f } }, 76);
    benchmarkFeature (sampleRate, blockSize, "distortion 1", { { "dist_enabled", 1.0f }, { "dist_amount", 1.0f } });
    benchmarkFeature (sampleRate, blockSize, "unison 8, spread",
                      { { "unison_voices", 8.0f }, { "unison_detune", 20.0f } });
    benchmarkFeature (sampleRate, blockSize, "limiter acting", { { "master_volume", 1.0f }, { "dist_enabled", 1.0f } });
    benchmarkCostRatio (sampleRate, blockSize, "LFO on cutoff", { { "lfo_depth", 0.5f }, { "lfo_rate", 5.0f } });
    benchmarkCostRatio (sampleRate, blockSize, "filter drive 1", { { "filter_drive", 1.0f } });
    benchmarkCostRatio (sampleRate, blockSize, "drive 1, notes 76-104", { { "filter_drive", 1.0f } }, 76);
}
// The saturator alone, one channel of a full-scale saw at the drive's highest gain: the plain curve against the
// anti-aliased one (twice the rate, antiderivative), so the price of the anti-aliasing is visible by itself.
void benchmarkSaturator (double sampleRate)
{
    constexpr int length = 32;
    const int stretches = (int) (10.0 * sampleRate / length);
    std::vector<float> saw (length), gains ((size_t) length, 6.0f), work (length);
    for (int i = 0; i < length; ++i)
        saw[(size_t) i] = 1.0f - 2.0f * (float) i / length;

    auto report = [sampleRate, stretches] (const char* name, double cpuSeconds, float checksum)
    {
        const double audioSeconds = (double) stretches * length / sampleRate;
        std::printf ("  %-22s %6.0f Hz   one channel   %5.1f ns per sample   %6.3f %% of one core   (%g)\n", name,
                     sampleRate, 1.0e9 * cpuSeconds / (audioSeconds * sampleRate), 100.0 * cpuSeconds / audioSeconds,
                     (double) checksum);
    };

    float checksum = 0.0f;
    double start = threadCpuSeconds();
    for (int s = 0; s < stretches; ++s)
    {
        for (int i = 0; i < length; ++i)
            work[(size_t) i] = FastTanh::tanh (saw[(size_t) i] * gains[(size_t) i]);
        checksum += work[0];
    }
    report ("tanh, plain", threadCpuSeconds() - start, checksum);

    // Each way the engine runs it (twice the rate; four times, for high notes; twice with the steep edge, for the
    // distortion), on the path this processor picks, then on the four-lane path every processor has.
    using Rate = AntiAliasedTanh::Rate;
    using Edge = AntiAliasedTanh::BandEdge;
    const std::tuple<const char*, Rate, Edge> setups[] = { { "2x", Rate::twice, Edge::halfBand },
                                                           { "4x", Rate::fourTimes, Edge::halfBand },
                                                           { "2x steep", Rate::twice, Edge::steep } };
    for (const auto& [setupName, rate, edge] : setups)
        for (bool fourLanesOnly : { false, true })
        {
            AntiAliasedTanh::useFourLanePathOnly (fourLanesOnly);
            AntiAliasedTanh shaper (rate, edge);
            AntiAliasedTanh::useFourLanePathOnly (false);
            checksum = 0.0f;
            start = threadCpuSeconds();
            for (int s = 0; s < stretches; ++s)
            {
                std::copy (saw.begin(), saw.end(), work.begin());
                shaper.process (work.data(), gains.data(), length);
                checksum += work[0];
            }
            const auto name =
                juce::String ("anti-aliased ") + setupName + (shaper.usesEightLanePath() ? ", 8 lanes" : ", 4 lanes");
            report (name.toRawUTF8(), threadCpuSeconds() - start, checksum);
        }
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    // `tembra-bench requests` prints only the request-shape line, which needs no audio work.
    if (argc > 1 && juce::String (argv[1]) == "requests")
    {
        benchmarkRequestShapes();
        return 0;
    }
    // `tembra-bench builtin` prints only the built-in assistant's lines.
    if (argc > 1 && juce::String (argv[1]) == "builtin")
    {
        benchmarkBuiltInAssistant();
        return 0;
    }

    // `tembra-bench engine` prints only the engine's costs, for a run while the machine is otherwise quiet.
    const bool engineOnly = argc > 1 && juce::String (argv[1]) == "engine";
    std::printf ("Tembra engine benchmark (targets at 44.1 kHz, 64-sample blocks: init patch <= 1.0 %% of one core,"
                 " worst case <= 10 %%, LFO on cutoff and drive <= 1.25 x static cutoff)\n");
    for (const auto& [sampleRate, blockSize] : { std::pair{ 44100.0, 64 }, std::pair{ 48000.0, 512 } })
    {
        benchmarkInitPatch (sampleRate, blockSize);
        benchmarkWorstCase (sampleRate, blockSize);
    }
    benchmarkFeatures (44100.0, 64);
    benchmarkSaturator (44100.0);
    if (engineOnly)
        return 0;
    benchmarkChangePreviews();
    benchmarkBuiltInAssistant();
    benchmarkResponsiveness();
    benchmarkOutsideInputs();
    benchmarkRequestShapes();
    return 0;
}
