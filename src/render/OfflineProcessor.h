#pragma once

#include <memory>

class TembraAudioProcessor;

// Processors for offline renders on any thread. The processor's parameter tree and its silence report run timers
// on the message thread; a processor made or ended on another thread at the same moment would race them. Off the
// message thread these therefore hold the message thread's lock for the moment it takes (about a millisecond).
namespace OfflineProcessor
{
// A new processor, or null when the calling thread is being stopped (the lock is then not granted: the message
// thread is waiting for this thread and runs no timer).
std::unique_ptr<TembraAudioProcessor> make();

// Ends a processor made by make().
void end (std::unique_ptr<TembraAudioProcessor> processor);
} // namespace OfflineProcessor
