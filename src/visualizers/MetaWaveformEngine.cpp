/*
 * Summarises audio into slots on the audio thread and serves the latest ones to the message
 * thread. pushSamples folds samples into the slot being filled and, each time 256 have gone in,
 * writes it into the ring and advances writeCounter. readRecent counts back from that counter to
 * find the newest slots.
 */
#include "visualizers/MetaWaveformEngine.h"

#include <algorithm>

std::uint8_t MetaWaveformEngine::effectTailKind (const VoiceModFrame& frame) noexcept
{
    // While the dry input is audible, no tail is reported.
    if (frame.fxInputRms > 0.0001f)
        return 0;
    std::uint8_t kind = 0;
    // With the input silent, energy added before the reverb marks the delay bit and energy the
    // reverb adds marks the reverb bit, so both together give 3.
    if (frame.fxPreReverbRms - frame.fxInputRms > 0.001f)
        kind |= 1;
    if (frame.fxOutputRms - frame.fxPreReverbRms > 0.001f)
        kind |= 2;
    return kind;
}

void MetaWaveformEngine::pushSamples (const float* samples, int count, const VoiceModFrame& frame) noexcept
{
    if (count <= 0)
        return;
    // Stage and tail come from the block's one frame, so every slot finished in this call carries
    // the same values.
    const auto stage = (std::uint8_t) std::clamp (frame.ampStage, 0, 255);
    const auto tail = effectTailKind (frame);

    for (int i = 0; i < count; ++i)
    {
        accumulating.minSample = std::min (accumulating.minSample, samples[i]);
        accumulating.maxSample = std::max (accumulating.maxSample, samples[i]);
        if (++samplesInSlot < samplesPerSlot)
            continue;

        // LFO and glide keep the largest value of any block that fed the slot.
        accumulating.lfoAmount = std::max (accumulating.lfoAmount, frame.lfoAmount);
        accumulating.glideAmount = std::max (accumulating.glideAmount, frame.glideActive);
        accumulating.ampStage = stage;
        accumulating.tailKind = tail;
        const auto counter = writeCounter.load();
        // The ring slot is written before the counter is advanced, so a reader counting back from
        // the counter reaches only slots that were already written.
        ring[(size_t) (counter % ringSize)] = accumulating;
        writeCounter.store (counter + 1);
        accumulating = {};
        samplesInSlot = 0;
    }
    // The unfinished slot already takes this block's LFO and glide, which count when it completes
    // in a later call.
    accumulating.lfoAmount = std::max (accumulating.lfoAmount, frame.lfoAmount);
    accumulating.glideAmount = std::max (accumulating.glideAmount, frame.glideActive);
}

int MetaWaveformEngine::readRecent (Slot* output, int wanted) const noexcept
{
    const int m = std::min (wanted, ringSize);
    // A non-positive request writes nothing and returns that same value.
    if (wanted <= 0)
        return m;
    // With the counter at 1000 and 512 wanted, slots 488..999 are read; with the counter at 10,
    // the first 502 indices are negative and read as empty slots.
    auto index = writeCounter.load() - m;
    for (int j = 0; j < m; ++j, ++index)
        output[j] = index >= 0 ? ring[(size_t) (index % ringSize)] : Slot{};
    return m;
}

void MetaWaveformEngine::clear() noexcept
{
    // The counter is left alone, so reading carries on from the same positions and finds zeroed
    // slots.
    ring.fill (Slot{});
    accumulating = {};
    samplesInSlot = 0;
}
