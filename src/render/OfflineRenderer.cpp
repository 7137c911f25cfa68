/*
 * Renders a RenderRequest as stereo audio by driving a TembraAudioProcessor block by block.
 * playedSamples and lengthInSamples fix the length. render applies the sound, prepares the
 * processor and feeds it either the demo player or note-on and note-off events. It hands each
 * block to a sink while timing the processor and tracking the limiter. renderToBuffer and
 * renderToWavFile are two sinks over that same render.
 */
#include "render/OfflineRenderer.h"

#include "render/ThreadCpuClock.h"

#include "engine/TembraAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>

namespace OfflineRenderer
{
namespace
{
juce::int64 secondsToSamples (double seconds, double sampleRate)
{
    // Negative seconds count as zero, and the result rounds to the nearest sample: 1.5 s at 44100
    // Hz gives 66150.
    return (juce::int64) std::llround (juce::jmax (0.0, seconds) * sampleRate);
}
} // namespace

juce::int64 playedSamples (const RenderRequest& request)
{
    if (request.demo != nullptr)
    {
        const double loopSeconds = request.demo->loopBeats() * 60.0 / request.demo->tempo();
        // Fewer than one loop counts as one, and the floor keeps whole samples only. A 4-beat loop
        // at 120 BPM lasts 2 s, so 2 loops at 48000 Hz give 192000 samples.
        return (juce::int64) std::floor (juce::jmax (1, request.loops) * loopSeconds * request.sampleRate);
    }
    return secondsToSamples (request.holdSeconds, request.sampleRate);
}

juce::int64 lengthInSamples (const RenderRequest& request)
{
    return playedSamples (request) + secondsToSamples (request.tailSeconds, request.sampleRate);
}

Statistics render (const RenderRequest& request, const std::function<void (const juce::AudioBuffer<float>&)>& sink)
{
    TembraAudioProcessor processor;
    return render (processor, request, sink);
}

Statistics render (TembraAudioProcessor& processor, const RenderRequest& request,
                   const std::function<void (const juce::AudioBuffer<float>&)>& sink)
{
    // A block size below 1 becomes 1. The sound's values go into the parameter tree before the
    // processor is prepared.
    const int blockSize = juce::jmax (1, request.blockSize);
    ParameterAssignments::apply (processor.apvts, request.parameters);
    processor.setPlayConfigDetails (0, 2, request.sampleRate, blockSize);
    processor.prepareToPlay (request.sampleRate, blockSize);
    processor.setSafetyLimiterEnabled (request.safetyLimiter);

    const auto total = lengthInSamples (request);
    const auto played = playedSamples (request);
    const bool playsDemo = request.demo != nullptr;

    // The player takes a stop at the start of a block. Stopping one sample before the last loop ends keeps the
    // next pass's first note (which lands on the loop-end sample, or the one before) from sounding.
    const auto stopAt = std::max<juce::int64> (0, played - 1);
    if (playsDemo)
    {
        processor.sequencePlayer.loadSequence (request.demo);
        processor.sequencePlayer.start();
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    Statistics statistics;
    float lowestLimiterGain = 1.0f;
    for (juce::int64 position = 0; position < total;)
    {
        auto size = (int) std::min<juce::int64> (blockSize, total - position);
        midi.clear();
        if (playsDemo)
        {
            // Blocks before stopAt are shortened so that one ends exactly there, and the next
            // block starts with the stop. With 512-sample blocks and stopAt 1000, the blocks are
            // 512 and 488, and the stop comes at position 1000.
            if (position == stopAt)
                processor.sequencePlayer.stop();
            else if (position < stopAt)
                size = (int) std::min<juce::int64> (size, stopAt - position);
        }
        else
        {
            // All notes start at sample 0. Their note-offs land in the block that holds sample
            // `played`, at its offset: with played 1000 and 512-sample blocks, that is offset 488
            // of the second block. With a zero tail, no block holds `played`, so no note-off is
            // sent.
            if (position == 0)
                for (int note : request.notes)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, request.velocity), 0);
            if (played >= position && played < position + size)
                for (int note : request.notes)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), (int) (played - position));
        }

        // The block refers to the shared buffer's channels with this block's length, so the
        // processor and the sink see exactly `size` samples without a new allocation.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, size);
        const auto cpuBefore = threadCpuSeconds();
        processor.processBlock (block, midi);
        // Only the processor's time on this thread counts; the sink's work, such as writing the
        // file, is left out.
        statistics.cpuSeconds += threadCpuSeconds() - cpuBefore;
        lowestLimiterGain = std::min (lowestLimiterGain, processor.getSafetyLimiterGain());
        sink (block);
        position += size;
    }

    statistics.samples = total;
    // An untouched signal reads 0 dB, not minus zero.
    statistics.limiterReductionDb = juce::jmax (0.0f, -juce::Decibels::gainToDecibels (lowestLimiterGain, -240.0f));
    statistics.audioSeconds = (double) total / request.sampleRate;
    return statistics;
}

juce::AudioBuffer<float> renderToBuffer (const RenderRequest& request)
{
    // The buffer holds the whole render, and the sink copies each block in at `written`, which
    // advances block by block.
    juce::AudioBuffer<float> audio (2, (int) lengthInSamples (request));
    int written = 0;
    render (request,
            [&] (const juce::AudioBuffer<float>& block)
            {
                for (int channel = 0; channel < 2; ++channel)
                    audio.copyFrom (channel, written, block, channel, 0, block.getNumSamples());
                written += block.getNumSamples();
            });
    return audio;
}

juce::Result renderToWavFile (const RenderRequest& request, const juce::File& target, Statistics& statistics)
{
    const auto fail = [&target] (const juce::String& problem)
    { return juce::Result::fail ("cannot write \"" + target.getFullPathName() + "\": " + problem); };

    // The audio is written to a temporary file beside the target. The inner scope ends the writer
    // and the stream before the rename.
    juce::TemporaryFile temporary (target);
    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr || stream->failedToOpen())
            return fail ("the folder is not writable");

        juce::WavAudioFormat wav;
        auto* rawStream = stream.release();
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (rawStream, request.sampleRate, 2, 32, {}, 0));
        if (writer == nullptr)
        {
            delete rawStream; // the writer takes the stream only when it is created
            return fail ("the WAV writer could not start");
        }

        bool writtenAll = true;
        statistics = render (
            request, [&] (const juce::AudioBuffer<float>& block)
            { writtenAll = writtenAll && writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples()); });
        writer.reset(); // completes the header and closes the file
        if (!writtenAll)
            return fail ("writing the audio failed (is the disk full?)");
    }

    // The rename is the step that replaces any existing target, and only after a complete write.
    if (!temporary.overwriteTargetFileWithTemporary())
        return fail ("the finished file could not be moved into place");
    return juce::Result::ok();
}
} // namespace OfflineRenderer
