#include "match/CandidateRenderer.h"

#include "render/OfflineProcessor.h"

#include "engine/SynthVoice.h"
#include "engine/TembraAudioProcessor.h"

#include <juce_core/juce_core.h>

namespace
{
// Long enough for the slowest glide, the voice-count gain's 60 ms rise, to arrive within 0.1 %.
constexpr double settleSeconds = 0.4;

// Puts every voice and effect back as a new processor has them, with a fixed noise sequence per voice, so a
// processor that rendered other notes before renders this one sample for sample like any other.
void restartFromSilence (TembraAudioProcessor& processor)
{
    auto& synth = processor.synth;
    synth.allNotesOff (0, false);
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<SynthVoice*> (synth.getVoice (i)))
        {
            voice->setNoiseSeed (i + 1);
            voice->restartFromSilence();
        }
    processor.effectsChain.reset();
}
} // namespace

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
    // A moment of silence with the candidate's values first: the effects' smoothers and the voice-count gain glide
    // from wherever the last render left them, and must have arrived before the note starts.
    restartFromSilence (processor);
    auto settle = request;
    settle.notes.clear();
    settle.holdSeconds = 0.0;
    settle.tailSeconds = settleSeconds;
    OfflineRenderer::render (processor, settle, [] (const juce::AudioBuffer<float>&) {});
    restartFromSilence (processor);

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
    std::atomic<int> completed{ 0 };
    std::atomic<int> running{ (int) processors.size() };
    juce::WaitableEvent allDone;
    // Candidate i always renders on worker i % workers, in order: a worker's history (and so every last bit of
    // its output) is the same in every run with the same requests.
    const int workers = (int) processors.size();
    for (int worker = 0; worker < workers; ++worker)
    {
        auto* target = processors[(size_t) worker].get();
        pool->addJob (std::function<juce::ThreadPoolJob::JobStatus()> (
            [&, target, worker]
            {
                for (int index = worker; index < count && !cancelled.load(); index += workers)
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
