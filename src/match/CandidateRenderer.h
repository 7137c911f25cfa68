#pragma once

#include "render/OfflineRenderer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TembraAudioProcessor;

namespace juce
{
class ThreadPool;
}

// Renders many candidate notes at once on a pool of worker threads below the audio thread's priority, one
// offline processor per worker. The processors are made (and later ended) on the thread that makes the renderer;
// that may be the message thread or any thread of the app, never the audio thread. Every render starts from
// silence (voices, effects and a fixed noise sequence reset, a moment of settling), and candidate i of a batch
// always renders on worker i % workers, so the same requests give the same audio in every run. A processor's
// earlier renders can still colour the first milliseconds of the next note slightly (a few dB at -70 dBFS), which
// is why a run's results depend on its order of renders, never on thread timing.
class CandidateRenderer
{
public:
    // `workers` 0: one per CPU core.
    explicit CandidateRenderer (int workers = 0);
    ~CandidateRenderer();

    // False when the processors could not be made (the calling thread was being stopped).
    bool isReady() const noexcept { return !processors.empty(); }
    int workerCount() const noexcept { return (int) processors.size(); }

    // What a finished render hands over, on the worker that rendered it.
    using Use = std::function<void (int index, const juce::AudioBuffer<float>& audio,
                                    const OfflineRenderer::Statistics& statistics)>;

    // Renders requests 0..count-1 (asking `requestFor` for each, on a worker) and hands each to `use`. Returns
    // when all are done, or once `cancelled` is set and the renders under way have ended; renders not started
    // by then are skipped. Returns false when it stopped early.
    bool renderAll (int count, const std::function<RenderRequest (int index)>& requestFor, const Use& use,
                    const std::atomic<bool>& cancelled);

    // One render on the calling thread (through the first worker's processor, so never while renderAll runs).
    juce::AudioBuffer<float> renderHere (const RenderRequest& request,
                                         OfflineRenderer::Statistics* statistics = nullptr);

private:
    static juce::AudioBuffer<float> renderOn (TembraAudioProcessor& processor, const RenderRequest& request,
                                              OfflineRenderer::Statistics& statistics);

    std::vector<std::unique_ptr<TembraAudioProcessor>> processors;
    std::unique_ptr<juce::ThreadPool> pool;
};
