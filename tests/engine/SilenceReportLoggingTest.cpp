/*
 * Holds a note at zero master volume with reverb on, then waits until the newest line of the
 * session log is an effect_silent_output event. It checks the effect name, the two values set
 * here, and that dist_enabled is the first key of the event's params.
 */
#include "engine/TembraAudioProcessor.h"
#include "instrument/SessionLogLinks.h"
#include "support/MessagePump.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

TEST (SilenceReportLogging, SilentOutputWithAnEffectOnReachesTheSessionLog)
{
    TemporaryHome home;
    SessionLogger logger (home.tembraFolder().getChildFile ("sessions"), "install-1");
    TembraAudioProcessor processor;
    linkSessionLog (&logger, processor);

    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    processor.prepareToPlay (rate, blockSize);
    // setValueNotifyingHost takes a normalised value, so each plain value goes through its
    // parameter's range first.
    for (auto [id, value] : { std::pair<const char*, float>{ "master_volume", 0.0f }, { "reverb_enabled", 1.0f } })
        processor.apvts.getParameter (id)->setValueNotifyingHost (
            processor.apvts.getParameter (id)->convertTo0to1 (value));

    // A held note rendered to silence by the master volume, for longer than the watchdog waits.
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    // 2.2 * 48000 = 105600 samples, which is 207 blocks of 512; the note-on goes out with the
    // first block only, since the buffer is cleared after it.
    for (int rendered = 0; rendered < (int) (2.2 * rate); rendered += blockSize)
    {
        processor.processBlock (block, midi);
        midi.clear();
    }

    juce::var event;
    ASSERT_TRUE (pumpMessagesUntil (
        [&]
        {
            juce::StringArray lines;
            lines.addTokens (logger.getLogFile().loadFileAsString().trim(), "\n", "");
            // With an empty log, lines.size() - 1 is -1 and lines[-1] is an empty string, so the
            // parse gives a void var whose type never matches, and the wait goes on.
            event = juce::JSON::parse (lines[lines.size() - 1]);
            return event["type"].toString() == "effect_silent_output";
        },
        3000));

    EXPECT_EQ (event["effect"].toString(), "master_output");
    EXPECT_DOUBLE_EQ ((double) event["params"]["reverb_enabled"], 1.0);
    EXPECT_DOUBLE_EQ ((double) event["params"]["master_volume"], 0.0);
    EXPECT_EQ (event["params"].getDynamicObject()->getProperties().getName (0).toString(), "dist_enabled");
}
