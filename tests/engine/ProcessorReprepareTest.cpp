/*
 * Re-prepares the processor while a note is held. At the same 48 kHz rate with a smaller block,
 * the A4 must keep at least half its level and stay within 1% of 440 Hz. At a different rate, the
 * output must fall below 1e-4.
 */
#include "support/ProcessorHarness.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

// The user changes the sound card's buffer size while holding a key: the device re-prepares the processor.
TEST (ProcessorReprepare, ANewBlockSizeAtTheSameRateKeepsAHeldNoteAtItsPitch)
{
    constexpr double rate = 48000.0;
    ProcessorHarness harness (rate, 512);
    harness.noteOn (0, 69);
    const auto before = harness.render ((int) rate / 2);

    harness.processor.prepareToPlay (rate, 256);
    const auto after = harness.render ((int) rate / 2, 256);

    const auto* held = after.getReadPointer (0);
    // Skips the first 4800 samples (0.1 s) of each half-second render and measures the next 19200
    // (0.4 s).
    EXPECT_GT (SignalAnalysis::rms (held + 4800, 19200),
               0.5f * SignalAnalysis::rms (before.getReadPointer (0) + 4800, 19200))
        << "still sounding";
    EXPECT_NEAR (SignalAnalysis::estimatePitchHz (held + 4800, 19200, rate), 440.0, 440.0 * 0.01);
}

TEST (ProcessorReprepare, ANewRateStartsTheVoicesAfresh)
{
    ProcessorHarness harness (44100.0, 512);
    harness.noteOn (0, 69);
    harness.render (22050);

    harness.processor.prepareToPlay (48000.0, 512);
    const auto after = harness.render (24000);
    EXPECT_LT (SignalAnalysis::peak (after), 1.0e-4f) << "a voice made for the old rate would play at the wrong pitch";
}
