#pragma once

#include <cstddef>

// Counts heap allocations made by the current thread while a ScopedAllocationCounter is alive. The test binary
// replaces the global operator new (every form) and malloc/calloc/realloc, so allocations inside JUCE and the
// standard library are seen too; other threads (timers, the message loop) are never counted. In a sanitizer build
// the sanitizer's own allocator reports every allocation to a hook instead, since it cannot share malloc.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    std::size_t count() const;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

private:
    std::size_t startCount;
};
