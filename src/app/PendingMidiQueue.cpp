/*
 * A fixed ring of short-message slots: push copies one message into the next free slot while
 * holding the producer lock, and drainInto hands every ready slot to a MidiBuffer, with the read
 * scope releasing the slots when it ends.
 */
#include "app/PendingMidiQueue.h"

bool PendingMidiQueue::push (const juce::MidiMessage& message)
{
    const int size = message.getRawDataSize();
    if (size <= 0 || size > 3 || message.isSysEx())
        return false;

    const juce::ScopedLock producers (producerLock);
    auto scope = fifo.write (1);
    if (scope.blockSize1 + scope.blockSize2 == 0)
        return false;

    // A write of one item yields exactly one index, in whichever of the two blocks is non-empty.
    auto& slot = slots[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
    std::copy_n (message.getRawData(), size, slot.bytes.begin());
    slot.size = size;
    return true;
}

void PendingMidiQueue::drainInto (juce::MidiBuffer& destination)
{
    auto scope = fifo.read (fifo.getNumReady());
    scope.forEach (
        [&] (int index)
        {
            const auto& slot = slots[(size_t) index];
            destination.addEvent (slot.bytes.data(), slot.size, 0);
        });
}
