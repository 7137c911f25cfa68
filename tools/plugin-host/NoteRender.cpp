/*
 * Drives hosted instances the way an audio host would. prepareInstance resets the rate and block
 * size. renderMiddleC plays middle C through each instance, block by block, on a separate thread.
 * Meanwhile runOnRenderingThread keeps the message loop dispatching. measure reduces the rendered
 * channels to finiteness, peak, RMS and pitch.
 */
#include "NoteRender.h"

#include "support/SignalAnalysis.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace
{
constexpr int middleC = 60;
constexpr double settledAfterSeconds = 0.35;
} // namespace

void runOnRenderingThread (const std::function<void()>& work)
{
    // The worker sets this flag when work returns; until then the message thread dispatches in 5
    // ms slices, and it joins the thread afterwards.
    std::atomic<bool> finished{ false };
    std::thread renderingThread (
        [&]
        {
            work();
            finished = true;
        });
    while (!finished)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    renderingThread.join();
}

void prepareInstance (juce::AudioPluginInstance& instance, double sampleRate, int blockSize)
{
    // Releasing first lets an instance that already played be prepared again for new settings.
    instance.releaseResources();
    instance.enableAllBuses();
    instance.setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance.prepareToPlay (sampleRate, blockSize);
}

std::vector<RenderedAudio> renderMiddleC (const std::vector<juce::AudioPluginInstance*>& instances, double sampleRate,
                                          int blockSize, double seconds, bool strike)
{
    // At 1 s and 44100 Hz, total is 44100 samples. With 512-sample blocks that is 86 full blocks
    // and a last block of 68 samples.
    const auto total = (int) std::lround (seconds * sampleRate);
    std::vector<RenderedAudio> rendered (instances.size());
    for (auto& audio : rendered)
    {
        audio.sampleRate = sampleRate;
        audio.left.assign ((size_t) total, 0.0f);
        audio.right.assign ((size_t) total, 0.0f);
    }

    runOnRenderingThread (
        [&]
        {
            std::vector<juce::AudioBuffer<float>> buffers;
            std::vector<juce::MidiBuffer> midi (instances.size());
            for (auto* instance : instances)
                buffers.emplace_back (juce::jmax (2, instance->getTotalNumOutputChannels()), blockSize);

            for (int done = 0; done < total; done += blockSize)
            {
                const int n = juce::jmin (blockSize, total - done);
                for (size_t i = 0; i < instances.size(); ++i)
                {
                    auto& buffer = buffers[i];
                    // avoidReallocating is true, so shrinking to the shorter last block reuses the
                    // buffer's existing space.
                    buffer.setSize (buffer.getNumChannels(), n, false, false, true);
                    buffer.clear();
                    midi[i].clear();
                    if (strike && done == 0)
                        midi[i].addEvent (juce::MidiMessage::noteOn (1, middleC, 0.8f), 0);
                    // The note-off lands on the very last rendered sample, at index n - 1 of the
                    // final block.
                    if (strike && done + n == total)
                        midi[i].addEvent (juce::MidiMessage::noteOff (1, middleC), n - 1);
                    instances[i]->processBlock (buffer, midi[i]);
                    std::copy_n (buffer.getReadPointer (0), n, rendered[i].left.begin() + done);
                    std::copy_n (buffer.getReadPointer (1), n, rendered[i].right.begin() + done);
                }
            }
        });
    return rendered;
}

SoundFacts measure (const RenderedAudio& audio)
{
    SoundFacts facts;
    // At 44100 Hz the skip is 15435 samples. It is clamped to the length, so a shorter render
    // leaves n at 0 and returns facts with zero pitch, peak and RMS.
    const auto skip = juce::jmin (audio.left.size(), (size_t) (settledAfterSeconds * audio.sampleRate));
    const auto* held = audio.left.data() + skip;
    const auto n = (int) (audio.left.size() - skip);

    // One NaN or infinite sample in either channel clears finite, and analysis stops before peak,
    // RMS or pitch are computed.
    for (const auto* channel : { &audio.left, &audio.right })
        for (float sample : *channel)
            facts.finite = facts.finite && std::isfinite (sample);
    if (!facts.finite || n <= 0)
        return facts;

    // Peak spans the whole render of both channels. RMS and pitch use only the held part of the
    // left channel, with pitch searched between 50 and 2000 Hz.
    facts.peak = juce::jmax (SignalAnalysis::peak (audio.left.data(), (int) audio.left.size()),
                             SignalAnalysis::peak (audio.right.data(), (int) audio.right.size()));
    facts.rms = SignalAnalysis::rms (held, n);
    facts.fundamentalHz = SignalAnalysis::estimatePitchHz (held, n, audio.sampleRate, 50.0, 2000.0);
    return facts;
}
