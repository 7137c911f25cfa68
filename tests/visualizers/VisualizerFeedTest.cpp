/*
 * Checks that the visualizer bank's audio feed allocates nothing once warm, whichever display is
 * selected. It also checks that each pushed block reaches only the display selected by
 * activeIndex, and none while the bank is disabled, and that a device sample rate reaches both
 * frequency-axis displays while a zero rate is ignored. The first test drives a ProcessorHarness
 * and the bank together, as the audio callback does. The parameterised test reads each engine's
 * output side directly after one push.
 */
#include "visualizers/VisualizerBank.h"

#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

// The audio callback's whole path, processor and visualizer feed, allocates nothing once warm, whichever display
// is showing.
TEST (VisualizerFeed, ProcessorAndFeedRenderWithoutHeapAllocation)
{
    // Unison, delay and reverb are switched on, so those paths of the processor also run inside
    // the counted region.
    ProcessorHarness rig (48000.0, 256);
    rig.setParameter ("unison_voices", 4.0f);
    rig.setParameter ("delay_enabled", 1.0f);
    rig.setParameter ("reverb_enabled", 1.0f);
    VisualizerBank bank;
    bank.setSampleRate (48000.0);

    juce::MidiBuffer noteOn, none;
    noteOn.ensureSize (256);
    // Both MIDI buffers get their capacity before anything is counted; `none` is reused, empty, on
    // every counted block.
    none.ensureSize (256);
    for (int note = 48; note < 56; ++note)
        noteOn.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), 0);
    juce::AudioBuffer<float> block (2, 256);
    // This warm-up block runs outside the counter: it starts eight held notes (48 to 55), so the
    // counted blocks render sounding voices and any first-call allocation is not measured.
    rig.processor.processBlock (block, noteOn);

    for (int mode = 0; mode < VisualizerBank::numDisplays; ++mode)
    {
        // Writing activeIndex directly selects the engine pushAudioBlock feeds; each index from 0
        // to numDisplays - 1 is measured on its own.
        bank.activeIndex = mode;
        size_t allocations = 0;
        {
            // Only allocations made while this counter exists are counted, so count() is read
            // before the scope closes.
            ScopedAllocationCounter counter;
            // Enough blocks for every engine to publish at least one full buffer.
            for (int b = 0; b < 40; ++b)
            {
                rig.processor.processBlock (block, none);
                // The whole block is pushed with the processor's latest modFrame, in the same
                // order the audio callback uses: process first, then feed.
                bank.pushAudioBlock (block, 0, block.getNumSamples(), rig.processor.modFrame);
            }
            allocations = counter.count();
        }
        EXPECT_EQ (allocations, 0u) << "mode " << VisualizerBank::keyForIndex (mode);
    }
}

// One routing case: a display key and the index indexForKey must return for it. The "unknown" row
// expects 0, the waveform's index, for a key with no display.
struct RoutingCase
{
    const char* key;
    int index;
};

class FeedRouting : public ::testing::TestWithParam<RoutingCase>
{
};

// Each block reaches only the display that is showing; with the strip off nothing is stored at all.
TEST_P (FeedRouting, OnlyTheShowingDisplayReceivesTheBlock)
{
    const auto& c = GetParam();
    // ASSERT ends the case on a wrong mapping, so the routing checks never run against the wrong
    // display.
    ASSERT_EQ (VisualizerBank::indexForKey (c.key), c.index);

    VisualizerBank bank;
    bank.activeIndex = c.index;
    juce::AudioBuffer<float> block (1, 2048);
    // A square wave of period 64 at ±0.5, so a waveform slot that stored the block has a maxSample
    // above zero.
    for (int i = 0; i < 2048; ++i)
        block.setSample (0, i, (i % 64) < 32 ? 0.5f : -0.5f);
    // Each field gets a distinct nonzero marker, so each display can be checked for copying its
    // own field: 440 to the spectrum, 3 to the scope, 900 to the spectrogram.
    VoiceModFrame frame;
    frame.valid = true;
    frame.modulatedCutoffHz = 900.0f;
    frame.noteFrequencyHz = 440.0f;
    frame.ampStage = 3;

    std::vector<float> scratch (2048), other (2048);
    MetaWaveformEngine::Slot slot;

    // The disabled push comes first and must leave every engine empty, so the checks after
    // enabling see only the second push.
    bank.enabled = false;
    bank.pushAudioBlock (block, 0, 2048, frame);
    bank.waveform.engine.readRecent (&slot, 1);
    EXPECT_EQ (slot.maxSample, 0.0f) << "the hidden strip stores nothing";
    EXPECT_FALSE (bank.spectrum.engine.computeFrame (scratch.data()));
    EXPECT_FALSE (bank.scope.engine.getSnapshot (scratch.data()));
    EXPECT_FALSE (bank.stereo.engine.getSnapshot (scratch.data(), other.data()));
    EXPECT_FALSE (bank.spectrum.live.voiceActive.load());

    bank.enabled = true;
    bank.pushAudioBlock (block, 0, 2048, frame);
    bank.waveform.engine.readRecent (&slot, 1);
    // Each check expects data, or the marker value, only at the selected index, and the default 0
    // or false everywhere else. With index 2, for example, only the scope snapshot succeeds and
    // ampStage reads 3.
    EXPECT_EQ (slot.maxSample > 0.0f, c.index == 0);
    EXPECT_EQ (bank.spectrum.engine.computeFrame (scratch.data()), c.index == 1);
    EXPECT_EQ (bank.spectrum.live.noteFrequencyHz.load(), c.index == 1 ? 440.0f : 0.0f);
    EXPECT_EQ (bank.scope.engine.getSnapshot (scratch.data()), c.index == 2);
    EXPECT_EQ (bank.scope.ampStage.load(), c.index == 2 ? 3 : 0);
    EXPECT_EQ (bank.spectrogram.engine.computeFrame (scratch.data()), c.index == 3);
    EXPECT_EQ (bank.spectrogram.live.liveCutoffHz.load(), c.index == 3 ? 900.0f : 0.0f);
    EXPECT_EQ (bank.stereo.engine.getSnapshot (scratch.data(), other.data()), c.index == 4);
    if (c.index == 4)
    {
        // The two snapshots match because the single channel is used for both left and right.
        EXPECT_EQ (scratch, other) << "a mono block feeds both sides";
    }
}

// Each instance is named by its key, so a failure names the display directly.
INSTANTIATE_TEST_SUITE_P (Cases, FeedRouting,
                          ::testing::Values (RoutingCase{ "waveform", 0 }, RoutingCase{ "spectrum", 1 },
                                             RoutingCase{ "scope", 2 }, RoutingCase{ "spectrogram", 3 },
                                             RoutingCase{ "stereo", 4 }, RoutingCase{ "unknown", 0 }),
                          [] (const auto& testCase) { return std::string (testCase.param.key); });

TEST (VisualizerFeed, DeviceRateReachesBothFrequencyAxes)
{
    VisualizerBank bank;
    bank.setSampleRate (44100.0);
    EXPECT_EQ (bank.spectrum.sampleRate.load(), 44100.0);
    EXPECT_EQ (bank.spectrogram.sampleRate.load(), 44100.0);
    // A zero rate follows a valid one, so the check can tell "ignored" apart from "stored".
    bank.setSampleRate (0.0);
    EXPECT_EQ (bank.spectrum.sampleRate.load(), 44100.0) << "a device without a rate changes nothing";
}
