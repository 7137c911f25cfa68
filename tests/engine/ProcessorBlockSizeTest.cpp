/*
 * Plays a held middle C with blocks from 1 to 4096 samples, some larger than the size announced to
 * prepareToPlay. It requires three things: no heap allocation during 0.7 s of counted playback
 * after a warm-up, finite output, and a pitch within 0.5% of 261.6256 Hz.
 */
#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <vector>

// Hosts choose the block size: one sample, 4096, or more than they announced to prepareToPlay. The engine plays
// every one in tune and without touching the heap once warm.
TEST (ProcessorBlockSize, AnyBlockLengthPlaysInTuneWithoutAllocating)
{
    struct Case
    {
        int announced;
        int played;
    };
    const Case cases[] = { { 512, 1 }, { 512, 512 }, { 4096, 4096 }, { 512, 2048 }, { 64, 4096 } };
    constexpr double rate = 48000.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("announced " + std::to_string (c.announced) + ", played " + std::to_string (c.played));
        ProcessorHarness harness (rate, c.announced);
        harness.setParameter ("osc1_waveform", 0.0f); // sine
        harness.setParameter ("osc2_level", 0.0f);

        juce::AudioBuffer<float> block (2, c.played);
        juce::MidiBuffer midi;
        midi.ensureSize (64);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        std::vector<float> played;
        // Reserving up front keeps the vector's own growth out of the count. The loop stops at
        // 33600 samples and may overshoot by at most one block.
        played.reserve ((size_t) rate + (size_t) c.played);

        // The warm-up lasts about 0.3 s whatever the block size: 14400 / 512 gives 28 blocks and
        // 14400 / 4096 gives 3. jmax keeps at least one block, so the note-on is always delivered.
        const int warmBlocks = juce::jmax (1, (int) (0.3 * rate) / c.played);
        for (int i = 0; i < warmBlocks; ++i)
        {
            harness.processor.processBlock (block, midi);
            // Clearing after the first block keeps the note-on from being sent again in every
            // block.
            midi.clear();
        }

        size_t allocations = 0;
        {
            ScopedAllocationCounter counter;
            while (played.size() < (size_t) (0.7 * rate))
            {
                harness.processor.processBlock (block, midi);
                played.insert (played.end(), block.getReadPointer (0), block.getReadPointer (0) + c.played);
            }
            allocations = counter.count();
        }

        EXPECT_EQ (allocations, 0u);
        ASSERT_TRUE (SignalAnalysis::allFinite (block));
        const double hz = SignalAnalysis::estimatePitchHz (played.data(), (int) played.size(), rate, 50.0, 2000.0);
        EXPECT_NEAR (hz, 261.6256, 261.6256 * 0.005);
    }
}
