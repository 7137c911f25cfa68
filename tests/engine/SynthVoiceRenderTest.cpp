#include "engine/ParameterMetadata.h"
#include "support/ProcessorHarness.h"
#include "support/SignalAnalysis.h"
#include "support/SoundMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace
{
// A phrase that keeps every stateful part busy: overlapping notes, a release inside the decay, unison, a
// resonant filter swept by the LFO and the filter envelope, drive, glide and pitch bend. (Noise is left out: each
// voice seeds its own generator at random.)
juce::AudioBuffer<float> renderBusyPhrase (int blockSize)
{
    ProcessorHarness harness (44100.0, blockSize);
    const std::pair<const char*, float> patch[] = {
        { "filter_cutoff", 1200.0f }, { "filter_resonance", 0.6f },  { "lfo_depth", 0.4f },
        { "lfo_rate", 3.0f },         { "filter_env_amount", 0.5f }, { "filter_env_target", 2.0f },
        { "unison_voices", 3.0f },    { "unison_detune", 15.0f },    { "env_decay", 1.0f },
        { "env_sustain", 0.2f },      { "portamento", 0.05f },       { "osc1_waveform", 1.0f },
        { "filter_drive", 0.3f },
    };
    for (auto [id, value] : patch)
        harness.setParameter (id, value);

    harness.noteOn (1000, 60, 0.9f);
    harness.noteOn (5003, 64, 0.6f);
    harness.noteOn (9999, 67, 1.0f);
    harness.noteOff (14321, 60); // inside the decay
    harness.noteOff (20011, 64);
    harness.addMidi (21000, juce::MidiMessage::pitchWheel (1, 12000));
    harness.noteOn (26003, 72, 0.7f);
    harness.noteOff (30017, 67);
    harness.noteOff (35555, 72);
    return harness.render (50000);
}

void renderChordAndRelease (ProcessorHarness& harness)
{
    harness.noteOn (0, 36, 1.0f);
    harness.noteOn (37, 60, 0.5f);
    harness.noteOn (300, 96, 1.0f);
    harness.noteOff (6000, 36);
    harness.noteOff (6000, 60);
    harness.noteOff (6000, 96);
}

// The master's safety limiter keeps every setting inside full scale.
constexpr float sanePeak = 1.0f;
} // namespace

TEST (SynthVoiceRender, SameNotesGiveTheSameAudioWhateverTheBlockSize)
{
    const auto expected = renderBusyPhrase (32);
    ASSERT_GT (SignalAnalysis::peak (expected), 0.05f);

    for (int blockSize : { 64, 333, 512, 1024 })
    {
        const auto actual = renderBusyPhrase (blockSize);
        float worst = 0.0f;
        int worstAt = -1;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < expected.getNumSamples(); ++i)
            {
                const float diff = std::abs (actual.getSample (ch, i) - expected.getSample (ch, i));
                if (diff > worst)
                {
                    worst = diff;
                    worstAt = i;
                }
            }
        EXPECT_LE (worst, 1.0e-6f) << "blocks of " << blockSize << ", first worst difference at sample " << worstAt;
    }
}

TEST (SynthVoiceRender, EveryParameterAtItsExtremesRendersFiniteSaneAudio)
{
    for (const auto* definition : ParameterMetadata::treeDefinitions())
        for (float value : { definition->start, definition->end })
        {
            ProcessorHarness harness (44100.0, 256);
            harness.setParameter (definition->id, value);
            renderChordAndRelease (harness);
            const auto out = harness.render (15000);
            ASSERT_TRUE (SignalAnalysis::allFinite (out)) << definition->id << " = " << value;
            EXPECT_LE (SignalAnalysis::peak (out), sanePeak) << definition->id << " = " << value;
        }
}

TEST (SynthVoiceRender, RandomPatchesRenderFiniteSaneAudio)
{
    juce::Random random (20260512);
    for (int patch = 0; patch < 40; ++patch)
    {
        const double sampleRates[] = { 44100.0, 48000.0, 22050.0 }; // at 22.05 kHz the top cutoffs pass Nyquist
        ProcessorHarness harness (sampleRates[patch % 3], 256);
        juce::String settings;
        for (const auto* definition : ParameterMetadata::treeDefinitions())
        {
            const float value = definition->start + random.nextFloat() * (definition->end - definition->start);
            harness.setParameter (definition->id, value);
            settings << definition->id << "=" << harness.getParameter (definition->id) << " ";
        }
        renderChordAndRelease (harness);
        const auto out = harness.render (15000);
        ASSERT_TRUE (SignalAnalysis::allFinite (out)) << settings;
        EXPECT_LE (SignalAnalysis::peak (out), sanePeak) << settings;
    }
}

TEST (SynthVoiceRender, DefaultPatchLeavesHeadroomForAChord)
{
    struct Case
    {
        const char* name;
        std::vector<int> notes;
    };
    const Case cases[] = {
        { "single note", { 60 } },
        { "triad", { 60, 64, 67 } },
        { "four-note chord", { 48, 60, 64, 67 } },
        { "stacked octaves", { 36, 48, 60, 72 } },
    };
    for (const auto& c : cases)
    {
        ProcessorHarness harness;
        for (int note : c.notes)
            harness.noteOn (0, note, 1.0f);
        const auto out = harness.render (88200);
        EXPECT_LT (SignalAnalysis::peak (out), 1.0f) << c.name;
        EXPECT_GT (SignalAnalysis::peak (out), 0.05f) << c.name;
    }
}

TEST (SynthVoiceRender, NotesStartAndEndWithoutClicks)
{
    // A sine's own largest step is 2 pi f / fs of its amplitude; the envelopes may only ever add less than that.
    ProcessorHarness harness;
    harness.setParameter ("osc1_waveform", 0.0f);
    harness.setParameter ("osc_mix", 0.0f);
    harness.setParameter ("filter_cutoff", 20000.0f);
    harness.setParameter ("env_attack", 0.002f);
    harness.setParameter ("env_sustain", 1.0f);
    harness.setParameter ("env_release", 0.01f);
    harness.noteOn (1234, 69, 1.0f);
    harness.noteOff (20000, 69);
    harness.noteOn (30000, 69, 1.0f); // the same voice again, from rest
    const auto out = harness.render (40000);

    const float* left = out.getReadPointer (0);
    const float amplitude = SignalAnalysis::peak (left + 10000, 5000);
    const float sineStep = amplitude * (float) (juce::MathConstants<double>::twoPi * 440.0 / 44100.0);
    EXPECT_LE (SignalAnalysis::largestStep (left, out.getNumSamples()), sineStep * 1.1f);
    EXPECT_EQ (SignalAnalysis::peak (left + 21000, 9000), 0.0f); // the release ended and the voice fell silent
}

TEST (SynthVoiceRender, TheFastestAttackIsQuickAndStartsWithoutAClick)
{
    constexpr double rate = 44100.0;
    constexpr int noteAt = 1000;
    auto renderSine = [] (int note)
    {
        ProcessorHarness harness (rate, 256);
        const std::pair<const char*, float> settings[] = { { "osc1_waveform", 0.0f },
                                                           { "osc_mix", 0.0f },
                                                           { "filter_cutoff", 20000.0f },
                                                           { "env_attack", 0.001f },
                                                           { "env_sustain", 1.0f } };
        for (auto [id, value] : settings)
            harness.setParameter (id, value);
        harness.noteOn (noteAt, note, 1.0f);
        return harness.render (noteAt + 4410);
    };

    // The onset's high band (8 kHz up, where a sine of these notes has nothing) against the sine's own level.
    std::vector<double> onsets;
    for (int note = 48; note <= 84; ++note)
    {
        const auto out = renderSine (note);
        const float* left = out.getReadPointer (0);
        const auto band = SoundMeasures::highPassed (left, out.getNumSamples(), rate, 8000.0);
        const double click = SoundMeasures::highBandPeakWindowDb (band, noteAt - 110, noteAt + 441, rate);
        onsets.push_back (click - SoundMeasures::rmsDb (left + noteAt + 2205, 2205));
    }
    std::sort (onsets.begin(), onsets.end());
    const double median = onsets[onsets.size() / 2];
    std::printf ("  onset at 1 ms attack, notes 48-84: median %.1f dBc, loudest %.1f dBc\n", median, onsets.back());
    EXPECT_LE (median, -68.6);

    // Still as fast as the attack says: 10 % to 90 % of the level within 2 ms, read from the peaks of a high note.
    const auto out = renderSine (108);
    const float* left = out.getReadPointer (0);
    const float steady = SignalAnalysis::peak (left + noteAt + 2205, 2205);
    auto firstReaching = [&] (float fraction)
    {
        int i = noteAt;
        while (i < out.getNumSamples() && std::abs (left[i]) < fraction * steady)
            ++i;
        return i;
    };
    const double riseMs = 1000.0 * (firstReaching (0.9f) - firstReaching (0.1f)) / rate;
    std::printf ("  1 ms attack rises from 10 %% to 90 %% in %.2f ms\n", riseMs);
    EXPECT_LE (riseMs, 2.0);
}

TEST (SynthVoiceRender, ReleaseFadesOverTheReleaseTimeFromWhereverTheKeyWasLetGo)
{
    // Released halfway down a long decay: the tail lasts the release time, whatever the sustain level, and with
    // sustain 0 it fades instead of stopping dead.
    for (float sustain : { 0.0f, 0.2f })
    {
        SCOPED_TRACE ("sustain " + juce::String (sustain));
        ProcessorHarness harness;
        harness.setParameter ("osc1_waveform", 0.0f);
        harness.setParameter ("osc_mix", 0.0f);
        harness.setParameter ("env_decay", 2.0f);
        harness.setParameter ("env_sustain", sustain);
        harness.setParameter ("env_release", 0.3f);
        harness.noteOn (0, 69, 1.0f);
        harness.noteOff (8820, 69); // 0.2 s in
        const auto out = harness.render (44100);

        const float* left = out.getReadPointer (0);
        const float atRelease = SignalAnalysis::peak (left + 8820 - 200, 200);
        const float halfway = SignalAnalysis::peak (left + 8820 + 6615 - 100, 200);
        EXPECT_NEAR (halfway / atRelease, 0.5f, 0.05f);
        EXPECT_EQ (SignalAnalysis::peak (left + 8820 + 13230 + 100, 10000), 0.0f);
        EXPECT_LT (SignalAnalysis::largestStep (left, out.getNumSamples()), 0.07f);
    }
}

TEST (SynthVoiceRender, NoteStartsOnItsExactSampleWhateverTheBlockSize)
{
    // A pitch-wheel event a few samples before the note shares its block: the note must still start on time.
    for (int blockSize : { 64, 512, 1024 })
        for (int noteAt : { 700, 1000 + 31 })
        {
            ProcessorHarness harness (44100.0, blockSize);
            harness.addMidi (noteAt - 5, juce::MidiMessage::pitchWheel (1, 8192));
            harness.noteOn (noteAt, 60, 1.0f);
            const auto out = harness.render (2048);
            int onset = 0;
            while (onset < out.getNumSamples() && std::abs (out.getSample (0, onset)) < 1.0e-9f) // -180 dB is silence
                ++onset;
            EXPECT_EQ (onset, noteAt + 1) << "blocks of " << blockSize; // the envelope's first step sounds next
        }
}

TEST (SynthVoiceRender, VelocityScalesLoudnessOnlyAsFarAsVelocityToAmpSays)
{
    auto levelAt = [] (float velocityToAmp, float velocity)
    {
        ProcessorHarness harness;
        harness.setParameter ("velocity_to_amp", velocityToAmp);
        harness.noteOn (0, 60, velocity);
        const auto out = harness.render (22050);
        return SignalAnalysis::rms (out.getReadPointer (0) + 17640, 4410); // in the sustain
    };

    struct Case
    {
        float velocityToAmp;
        float expectedRatio; // soft (velocity 0.25) over hard (velocity 1)
    };
    for (const Case c : { Case{ 0.0f, 1.0f }, Case{ 1.0f, 0.25f }, Case{ 0.5f, 0.625f } })
        EXPECT_NEAR (levelAt (c.velocityToAmp, 0.25f) / levelAt (c.velocityToAmp, 1.0f), c.expectedRatio, 0.01f)
            << "velocity_to_amp " << c.velocityToAmp;
}
