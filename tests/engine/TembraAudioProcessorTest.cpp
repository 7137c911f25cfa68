#include "engine/TembraAudioProcessor.h"
#include "diagnostics/SessionLogger.h"
#include "support/AllocationCounter.h"
#include "support/MessagePump.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace
{
using Settings = std::initializer_list<std::pair<const char*, float>>;

// A simulated wall clock that the watchdog reads instead of the real one, moved on with the rendered audio.
juce::uint32 simulatedNowMs = 0;
juce::uint32 simulatedClock()
{
    return simulatedNowMs;
}

// Drives the real processor block by block, as the audio device callback does.
struct ProcessorRig
{
    explicit ProcessorRig (double sampleRate = 48000.0, int blockSizeToUse = 512) :
        rate (sampleRate), blockSize (blockSizeToUse), block (2, blockSizeToUse)
    {
        processor.prepareToPlay (rate, blockSize);
        midi.ensureSize (4096);
    }

    void set (Settings settings)
    {
        for (const auto& [id, value] : settings)
        {
            auto* parameter = processor.apvts.getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }
    }

    void noteOn (int note, float velocity = 0.8f) { midi.addEvent (juce::MidiMessage::noteOn (1, note, velocity), 0); }
    void noteOff (int note) { midi.addEvent (juce::MidiMessage::noteOff (1, note), 0); }

    // Renders whole blocks for about `seconds`; onBlock sees each finished block.
    template <typename OnBlock>
    void render (double seconds, OnBlock&& onBlock)
    {
        const int blocks = juce::jmax (1, (int) std::ceil (seconds * rate / blockSize));
        for (int b = 0; b < blocks; ++b)
        {
            processor.processBlock (block, midi);
            midi.clear();
            renderedSamples += blockSize;
            simulatedNowMs = 1000000u + (juce::uint32) (renderedSamples * 1000.0 / rate);
            onBlock (block);
        }
    }

    void render (double seconds)
    {
        render (seconds, [] (const juce::AudioBuffer<float>&) {});
    }

    double renderedSeconds() const { return renderedSamples / rate; }

    std::vector<int> playingNotesByVoice() const
    {
        std::vector<int> notes;
        for (int i = 0; i < processor.synth.getNumVoices(); ++i)
            notes.push_back (processor.synth.getVoice (i)->isVoiceActive()
                                 ? processor.synth.getVoice (i)->getCurrentlyPlayingNote()
                                 : -1);
        return notes;
    }

    TembraAudioProcessor processor;
    double rate;
    int blockSize;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    juce::int64 renderedSamples = 0;
};

std::vector<int> idleVoicesAfter (std::vector<int> notes)
{
    notes.resize (16, -1);
    return notes;
}
} // namespace

TEST (TembraAudioProcessor, FourthKeyOverPolyphonyThreeHardStopsTheLowestIndexVoiceEvenIfNewest)
{
    ProcessorRig rig;
    rig.set ({ { "polyphony", 3.0f }, { "env_release", 0.0f } });
    rig.noteOn (60);
    rig.noteOn (64);
    rig.noteOn (67);
    rig.render (0.05);
    ASSERT_EQ (rig.playingNotesByVoice(), idleVoicesAfter ({ 60, 64, 67 }));

    // Free voice 0, so the next key lands there and becomes both the newest note and the lowest index.
    rig.noteOff (60);
    rig.render (0.05);
    rig.noteOn (72);
    rig.render (0.05);
    ASSERT_EQ (rig.playingNotesByVoice(), idleVoicesAfter ({ 72, 64, 67 }));

    rig.noteOn (76);
    rig.render (0.05);
    EXPECT_EQ (rig.playingNotesByVoice(), idleVoicesAfter ({ 76, 64, 67 }));
}

TEST (TembraAudioProcessor, SilenceWatchdogReportsOnlySilenceWhileNotesSoundWithAnEffectOn)
{
    struct Case
    {
        const char* name;
        Settings settings;
        double holdSeconds;
        double afterReleaseSeconds;
        std::vector<double> expectedReportTimes;
    };
    // Master volume 0 stands for any setting that swallows the sound while notes play.
    const Case cases[] = {
        { "all effects off", { { "master_volume", 0.0f } }, 10.0, 0.0, {} },
        { "distortion on, held", { { "master_volume", 0.0f }, { "dist_enabled", 1.0f } }, 63.0, 0.0, { 2.0, 62.0 } },
        { "reverb on, released after 1 s", { { "master_volume", 0.0f }, { "reverb_enabled", 1.0f } }, 1.0, 10.0, {} },
        { "delay on, released after 1.6 s",
          { { "master_volume", 0.0f }, { "delay_enabled", 1.0f } },
          1.6,
          10.0,
          { 2.0 } },
    };

    for (const auto& c : cases)
    {
        ProcessorRig rig;
        rig.processor.silenceWatchdog.setClock (&simulatedClock);
        rig.set ({ { "env_release", 0.0f } });
        rig.set (c.settings);

        std::vector<double> reportTimes;
        const auto collect = [&] (const juce::AudioBuffer<float>&)
        {
            if (rig.processor.silenceWatchdog.takePendingReport())
                reportTimes.push_back (rig.renderedSeconds());
        };
        rig.noteOn (60);
        rig.render (c.holdSeconds, collect);
        rig.noteOff (60);
        rig.render (c.afterReleaseSeconds, collect);

        ASSERT_EQ (reportTimes.size(), c.expectedReportTimes.size()) << c.name;
        // The silence starts once the master volume has faded to 0 (20 ms, rounded up to whole blocks).
        for (size_t i = 0; i < reportTimes.size(); ++i)
            EXPECT_NEAR (reportTimes[i], c.expectedReportTimes[i], 0.04) << c.name << ", report " << i;
    }
}

TEST (TembraAudioProcessor, SilenceReportReachesTheSessionLogFromTheMessageThread)
{
    TemporaryHome home;
    SessionLogger logger (home.tembraFolder().getChildFile ("sessions"), "install-1");
    ProcessorRig rig;
    rig.processor.setSessionLogger (&logger);
    rig.processor.silenceWatchdog.setClock (&simulatedClock);
    rig.set ({ { "master_volume", 0.0f },
               { "chorus_enabled", 1.0f },
               { "chorus_rate", 2.5f },
               { "delay_time", 0.5f },
               { "reverb_size", 0.9f } });
    rig.noteOn (48);
    rig.render (2.1);
    ASSERT_TRUE (rig.processor.silenceWatchdog.hasPendingReport());
    EXPECT_FALSE (logger.getLogFile().loadFileAsString().contains ("effect_silent_output"))
        << "the audio thread must leave the writing to the message thread";

    juce::var event;
    ASSERT_TRUE (pumpMessagesUntil (
        [&]
        {
            juce::StringArray lines;
            lines.addLines (logger.getLogFile().loadFileAsString());
            for (const auto& line : lines)
                if (line.contains ("\"effect_silent_output\""))
                    event = juce::JSON::parse (line);
            return event.isObject();
        },
        3000));

    EXPECT_EQ (event["effect"].toString(), "master_output");
    auto* settings = event["params"].getDynamicObject();
    ASSERT_NE (settings, nullptr);
    const auto& properties = settings->getProperties();
    ASSERT_EQ ((size_t) properties.size(), OutputSilenceWatchdog::reportedSettings.size());
    for (int i = 0; i < properties.size(); ++i)
    {
        const juce::String id = OutputSilenceWatchdog::reportedSettings[(size_t) i];
        EXPECT_EQ (properties.getName (i).toString(), id);
        EXPECT_NEAR ((double) properties.getValueAt (i), rig.processor.apvts.getRawParameterValue (id)->load(), 1.0e-6)
            << id;
    }
    EXPECT_NEAR ((double) event["params"]["chorus_rate"], 2.5, 1.0e-6);
    EXPECT_EQ ((double) event["params"]["master_volume"], 0.0);
    EXPECT_FALSE (rig.processor.silenceWatchdog.hasPendingReport());
}

TEST (TembraAudioProcessor, RendersWithoutHeapAllocationOnceWarm)
{
    ProcessorRig rig (44100.0, 256);
    rig.set ({ { "unison_voices", 8.0f },
               { "polyphony", 16.0f },
               { "filter_drive", 0.5f },
               { "dist_enabled", 1.0f },
               { "chorus_enabled", 1.0f },
               { "delay_enabled", 1.0f },
               { "reverb_enabled", 1.0f },
               { "master_volume", 0.0f } });
    for (int note = 48; note < 56; ++note)
        rig.noteOn (note);
    // Long enough that the silence report (master volume 0, effects on) falls inside the counted blocks.
    rig.render (1.5);

    // Prepare every MIDI event outside the counted scope: filling a MIDI buffer is the caller's allocation.
    std::vector<juce::MidiBuffer> events (200);
    for (auto& e : events)
        e.ensureSize (256);
    for (int note = 56; note < 64; ++note)
        events[10].addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), 17);
    for (int note = 48; note < 64; note += 2)
        events[60].addEvent (juce::MidiMessage::noteOff (1, note), 100);
    events[90].addEvent (juce::MidiMessage::pitchWheel (1, 12000), 0);
    events[120].addEvent (juce::MidiMessage::allNotesOff (1), 3);

    size_t allocations = 0;
    {
        ScopedAllocationCounter counter;
        for (auto& e : events)
            rig.processor.processBlock (rig.block, e);
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_TRUE (rig.processor.silenceWatchdog.hasPendingReport());
}
