/*
 * A per-thread flag, false until markCurrent sets it, never cleared.
 */
#include "engine/RealtimeThread.h"

namespace
{
thread_local bool rendersAudio = false;
}

void RealtimeThread::markCurrent() noexcept
{
    rendersAudio = true;
}

bool RealtimeThread::isCurrent() noexcept
{
    return rendersAudio;
}
