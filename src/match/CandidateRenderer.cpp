#include "match/CandidateRenderer.h"

#include "render/OfflineProcessor.h"

#include "engine/TembraAudioProcessor.h"

#include <juce_core/juce_core.h>

CandidateRenderer::CandidateRenderer (int workers)
{
    const int count = workers > 0 ? workers : juce::jmax (1, juce::SystemStats::getNumCpus());
    for (int i = 0; i < count; ++i)
    {
        auto processor = OfflineProcessor::make();
        if (processor == nullptr)
            break;
        processors.push_back (std::move (processor));
    }
    if ((int) processors.size() < count)
    {
        for (auto& processor : processors)
            OfflineProcessor::end (std::move (processor));
        processors.clear();
        return;
    }
    // Below the audio thread and the message thread: a search never takes the CPU from the sound or the window.
    pool = std::make_unique<juce::ThreadPool> (count, 0, juce::Thread::Priority::low);
}

CandidateRenderer::~CandidateRenderer()
{
    pool.reset();
    for (auto& processor : processors)
        OfflineProcessor::end (std::move (processor));
}

juce::AudioBuffer<float> CandidateRenderer::renderOn (TembraAudioProcessor& processor, const RenderRequest& request,
                                                      OfflineRenderer::Statistics& statistics)
{
    processor.restartFromSilence();
    juce::AudioBuffer<float> audio (2, (int) OfflineRenderer::lengthInSamples (request));
    int written = 0;
    statistics =
        OfflineRenderer::render (processor, request,
                                 [&] (const juce::AudioBuffer<float>& block)
                                 {
                                     for (int channel = 0; channel < 2; ++channel)
                                         audio.copyFrom (channel, written, block, channel, 0, block.getNumSamples());
                                     written += block.getNumSamples();
                                 });
    return audio;
}

juce::AudioBuffer<float> CandidateRenderer::renderHere (const RenderRequest& request,
                                                        OfflineRenderer::Statistics* statistics)
{
    jassert (isReady());
    OfflineRenderer::Statistics ignored;
    return renderOn (*processors.front(), request, statistics != nullptr ? *statistics : ignored);
}

bool CandidateRenderer::renderAll (int count, const std::function<RenderRequest (int)>& requestFor, const Use& use,
                                   const std::atomic<bool>& cancelled)
{
    jassert (isReady());
    std::atomic<int> next{ 0 };
    std::atomic<int> completed{ 0 };
    std::atomic<int> running{ (int) processors.size() };
    juce::WaitableEvent allDone;
    for (auto& processor : processors)
    {
        auto* target = processor.get();
        pool->addJob (std::function<juce::ThreadPoolJob::JobStatus()> (
            [&, target]
            {
                for (int index = next++; index < count && !cancelled.load(); index = next++)
                {
                    OfflineRenderer::Statistics statistics;
                    const auto audio = renderOn (*target, requestFor (index), statistics);
                    use (index, audio, statistics);
                    ++completed;
                }
                if (--running == 0)
                    allDone.signal();
                return juce::ThreadPoolJob::jobHasFinished;
            }));
    }
    allDone.wait();
    return completed.load() == count;
}
