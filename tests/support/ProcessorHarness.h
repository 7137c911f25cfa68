#pragma once

#include "engine/TembraAudioProcessor.h"

#include <algorithm>
#include <vector>

// A processor prepared at a given sample rate and block size, fed MIDI at exact sample positions and rendered
// into one stereo buffer, as the audio device would drive it.
class ProcessorHarness
{
public:
    explicit ProcessorHarness (double sampleRate = 44100.0, int blockSize = 512) :
        sampleRate_ (sampleRate), blockSize_ (blockSize)
    {
        processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    // Writes a raw value (Hz, semitones, choice index...) the way a host or a knob would.
    void setParameter (const juce::String& id, float rawValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
    }

    float getParameter (const juce::String& id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    // Schedules an event at an absolute sample position counted from the harness's start.
    void addMidi (juce::int64 samplePosition, const juce::MidiMessage& message)
    {
        Event event{ samplePosition, message };
        auto later = std::upper_bound (events.begin(), events.end(), event,
                                       [] (const Event& a, const Event& b) { return a.position < b.position; });
        events.insert (later, event);
    }

    void noteOn (juce::int64 samplePosition, int note, float velocity = 0.8f, int channel = 1)
    {
        addMidi (samplePosition, juce::MidiMessage::noteOn (channel, note, velocity));
    }

    void noteOff (juce::int64 samplePosition, int note, int channel = 1)
    {
        addMidi (samplePosition, juce::MidiMessage::noteOff (channel, note));
    }

    // Renders the next numSamples samples in blocks of blockSize (0 = the prepared block size); every scheduled
    // event lands at its offset inside its block.
    juce::AudioBuffer<float> render (int numSamples, int blockSize = 0)
    {
        const int block = blockSize > 0 ? blockSize : blockSize_;
        juce::AudioBuffer<float> out (2, numSamples);
        juce::AudioBuffer<float> scratch (2, block);
        juce::MidiBuffer midi;

        for (int done = 0; done < numSamples;)
        {
            const int n = std::min (block, numSamples - done);
            midi.clear();
            while (!events.empty() && events.front().position < position + n)
            {
                const int offset = (int) std::max<juce::int64> (0, events.front().position - position);
                midi.addEvent (events.front().message, offset);
                events.erase (events.begin());
            }

            juce::AudioBuffer<float> view (scratch.getArrayOfWritePointers(), 2, n);
            processor.processBlock (view, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, done, view, ch, 0, n);

            done += n;
            position += n;
        }
        return out;
    }

    juce::int64 samplesRendered() const noexcept { return position; }
    double sampleRate() const noexcept { return sampleRate_; }

    TembraAudioProcessor processor;

private:
    struct Event
    {
        juce::int64 position;
        juce::MidiMessage message;
    };

    double sampleRate_;
    int blockSize_;
    juce::int64 position = 0;
    std::vector<Event> events;
};
