#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// MIDI waiting for the next audio block. The MIDI input thread and the message thread push; the audio thread
// drains without taking a lock or allocating. Producers serialise among themselves only.
class PendingMidiQueue
{
public:
    static constexpr int capacity = 1024;

    // Short messages only; returns false (and drops the message) when the queue is full or the message is
    // system-exclusive, which the synth ignores anyway.
    bool push (const juce::MidiMessage& message);

    // Audio thread: moves everything queued so far into `destination`, stamped at sample 0.
    void drainInto (juce::MidiBuffer& destination);

    // Bytes a MidiBuffer needs to hold a full queue without growing.
    static constexpr int bufferBytesForFullQueue() { return capacity * 16; }

private:
    struct ShortMessage
    {
        std::array<juce::uint8, 3> bytes{};
        int size = 0;
    };

    juce::CriticalSection producerLock;
    juce::AbstractFifo fifo{ capacity };
    std::array<ShortMessage, capacity> slots;
};
