#pragma once

// Remembers which threads render audio. A plugin host moves parameters (automation) on its audio thread, just
// before it asks for the block; whoever listens to parameters must then hand the change on without allocating or
// locking, while a MIDI input thread may still use the ordinary message queue.
namespace RealtimeThread
{
// Called at the top of every rendered block: from then on, this thread counts as an audio thread.
void markCurrent() noexcept;
bool isCurrent() noexcept;
} // namespace RealtimeThread
