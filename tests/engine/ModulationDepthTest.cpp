#include "engine/ParameterChoices.h"
#include "engine/SoundRanges.h"
#include "support/ProcessorHarness.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

// How far each modulation moves the pitch and the cutoff, measured in the rendered sound and held against the named
// ranges the assistant's prompts quote to the model.
namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

constexpr int a4 = 69;
constexpr double a4Hz = 440.0;

// A plain sine from oscillator 1 that holds its level while the key is down, so only the modulation under test
// changes what is heard.
void setUpSteadySine (ProcessorHarness& harness, const Settings& settings)
{
    harness.setParameter ("osc1_waveform", 0.0f);
    harness.setParameter ("osc_mix", 0.0f);
    harness.setParameter ("env_sustain", 1.0f);
    for (auto [id, value] : settings)
        harness.setParameter (id, value);
}

// A square LFO at 1 Hz holds +depth for the first half second of a fresh voice and -depth for the second.
Settings squareLfoOn (LfoTarget target)
{
    return { { "lfo_target", (float) target }, { "lfo_waveform", 3.0f }, { "lfo_rate", 1.0f }, { "lfo_depth", 1.0f } };
}

double semitonesBetween (double hz, double referenceHz)
{
    return 12.0 * std::log2 (hz / referenceHz);
}

// The two windows of a render that a 1 Hz square LFO keeps apart: well inside its first and its second half.
struct Windows
{
    int first, second, length;
};

Windows halvesOf (double sampleRate)
{
    return { (int) (0.1 * sampleRate), (int) (0.6 * sampleRate), (int) (0.3 * sampleRate) };
}
} // namespace

TEST (ModulationDepth, PitchModulationMovesTheNoteByItsNamedRange)
{
    constexpr int fullWheelUp = 16383;
    const double wheelSemitones = (fullWheelUp - 8192) / 8192.0 * SoundRanges::pitchBendSemitones;
    const double envelopeAmount = 0.25;

    struct Case
    {
        const char* name;
        Settings settings;
        bool wheelUp;
        double firstHalfSemitones, secondHalfSemitones;
    };
    const Case cases[] = {
        { "LFO on pitch at depth 1", squareLfoOn (LfoTarget::pitch), false, SoundRanges::lfoPitchSemitones,
          -SoundRanges::lfoPitchSemitones },
        { "mod envelope on pitch",
          { { "filter_env_target", (float) EnvelopeTarget::pitch }, { "filter_env_amount", (float) envelopeAmount } },
          false,
          envelopeAmount * SoundRanges::envelopePitchSemitones,
          envelopeAmount * SoundRanges::envelopePitchSemitones },
        { "pitch wheel all the way up", {}, true, wheelSemitones, wheelSemitones },
    };

    for (const double sampleRate : { 44100.0, 48000.0 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.name << " at " << sampleRate << " Hz");
            ProcessorHarness harness (sampleRate, 256);
            setUpSteadySine (harness, c.settings);
            if (c.wheelUp)
                harness.addMidi (0, juce::MidiMessage::pitchWheel (1, fullWheelUp));
            harness.noteOn (0, a4);
            const auto out = harness.render ((int) sampleRate);

            const auto windows = halvesOf (sampleRate);
            const auto* left = out.getReadPointer (0);
            const double first = SignalAnalysis::estimatePitchHz (left + windows.first, windows.length, sampleRate);
            const double second = SignalAnalysis::estimatePitchHz (left + windows.second, windows.length, sampleRate);
            EXPECT_NEAR (semitonesBetween (first, a4Hz), c.firstHalfSemitones, 0.02) << first << " Hz";
            EXPECT_NEAR (semitonesBetween (second, a4Hz), c.secondHalfSemitones, 0.02) << second << " Hz";
        }
}

// A modulated cutoff is heard as the filter's gain on a steady sine. Each modulation is rendered beside the same
// sine through a fixed cutoff set where the named range says the modulation takes it: the two must sound alike,
// and unlike the unmodulated cutoff. The sine sits where the low-pass falls steeply, so an octave off is several dB.
TEST (ModulationDepth, CutoffModulationOpensTheFilterByItsNamedRange)
{
    const float baseCutoff = 110.0f; // two octaves below the note
    const float envelopeAmount = 0.5f;
    const float velocity = 64.0f / 127.0f; // what a note-on at half velocity carries

    struct Case
    {
        const char* name;
        Settings settings;
        float firstHalfOctaves, secondHalfOctaves;
    };
    const Case cases[] = {
        { "LFO on the cutoff at depth 1", squareLfoOn (LfoTarget::filterCutoff), SoundRanges::lfoCutoffOctaves,
          -SoundRanges::lfoCutoffOctaves },
        { "mod envelope on the cutoff",
          { { "filter_env_target", (float) EnvelopeTarget::cutoff }, { "filter_env_amount", envelopeAmount } },
          envelopeAmount * SoundRanges::envelopeCutoffOctaves,
          envelopeAmount * SoundRanges::envelopeCutoffOctaves },
        { "velocity on the cutoff",
          { { "velocity_to_filter", 1.0f } },
          velocity * SoundRanges::velocityCutoffOctaves,
          velocity * SoundRanges::velocityCutoffOctaves },
    };

    // The sine's level in the first and the second half second.
    auto levels = [] (double sampleRate, const Settings& settings)
    {
        ProcessorHarness harness (sampleRate, 256);
        setUpSteadySine (harness, settings);
        harness.noteOn (0, a4, 0.5f);
        const auto out = harness.render ((int) sampleRate);
        const auto windows = halvesOf (sampleRate);
        const auto* left = out.getReadPointer (0);
        return std::pair{ SignalAnalysis::rms (left + windows.first, windows.length),
                          SignalAnalysis::rms (left + windows.second, windows.length) };
    };
    auto db = [] (float level) { return 20.0 * std::log10 (level); };

    for (const double sampleRate : { 44100.0, 48000.0 })
    {
        const auto unmodulated = levels (sampleRate, { { "filter_cutoff", baseCutoff } }).first;
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.name << " at " << sampleRate << " Hz");
            auto settings = c.settings;
            settings.push_back ({ "filter_cutoff", baseCutoff });
            const auto modulated = levels (sampleRate, settings);

            const auto expectedFirst =
                levels (sampleRate, { { "filter_cutoff", baseCutoff * std::exp2 (c.firstHalfOctaves) } }).first;
            const auto expectedSecond =
                levels (sampleRate, { { "filter_cutoff", baseCutoff * std::exp2 (c.secondHalfOctaves) } }).first;
            EXPECT_NEAR (db (modulated.first), db (expectedFirst), 0.2);
            EXPECT_NEAR (db (modulated.second), db (expectedSecond), 0.2);
            EXPECT_GT (std::abs (db (modulated.first) - db (unmodulated)), 10.0) << "the modulation is heard at all";
        }
    }
}
