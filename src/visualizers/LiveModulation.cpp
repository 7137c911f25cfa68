/*
 * Bridges voice modulation from the audio thread to painting. storeFrom copies each block's frame
 * into separate relaxed atomics. apply reads them to bend a stored snapshot: first the filter
 * border and its tint, then the source tint.
 */
#include "visualizers/LiveModulation.h"

#include "visualizers/OwnershipAttribution.h"

void LiveModulation::storeFrom (const VoiceModFrame& frame, bool withNoteFrequency) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    liveCutoffHz.store (frame.modulatedCutoffHz, relaxed);
    baseCutoffHz.store (frame.baseCutoffHz, relaxed);
    voiceActive.store (frame.valid, relaxed);
    // The LFO counts as driving the filter only above an amount of 0.05 with target 0; apply uses
    // this to choose between the LFO colour and the modulation envelope colour as the tint of a
    // swept cutoff.
    lfoOnFilter.store (frame.lfoAmount > 0.05f && frame.lfoTarget == 0, relaxed);
    lfoAmount.store (frame.lfoAmount, relaxed);
    lfoTarget.store (frame.lfoTarget, relaxed);
    // When the caller leaves out the note frequency, the previously stored one stays.
    if (withNoteFrequency)
        noteFrequencyHz.store (frame.noteFrequencyHz, relaxed);
}

AttributionSnapshot LiveModulation::apply (const AttributionSnapshot& snapshot) const
{
    // With no sounding voice, the stored ownership colours are shown unchanged.
    if (!voiceActive.load (std::memory_order_relaxed))
        return snapshot;
    const auto toward = lfoOnFilter.load (std::memory_order_relaxed) ? snapshot.lfoColour : snapshot.modEnvColour;
    const auto filtered = OwnershipAttribution::withLiveFilter (snapshot, liveCutoffHz.load (std::memory_order_relaxed),
                                                                baseCutoffHz.load (std::memory_order_relaxed), toward);
    // Any nonzero target counts as the LFO acting on the source.
    return OwnershipAttribution::withLiveSource (filtered, lfoAmount.load (std::memory_order_relaxed),
                                                 lfoTarget.load (std::memory_order_relaxed) != 0);
}
