/*
 * Counts heap allocations per thread, for tests that demand zero allocations. In ordinary builds
 * it replaces malloc, calloc, realloc and every form of operator new; each notes the allocation
 * and then hands the work to glibc's own __libc_ entry points. Sanitizer builds instead install a
 * malloc hook that calls the same note function. A ScopedAllocationCounter raises the thread's
 * counting depth while it lives and reports how far the running total has moved since it was
 * created. Frees are never counted.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Plain thread-locals of the executable: reading them never allocates, so they are safe inside malloc itself.
thread_local int countingDepth = 0;
// The running total is never reset; each counter subtracts the value it saw at construction, so
// nested counters each get their own figure.
thread_local std::size_t allocations = 0;

inline void noteAllocation() noexcept
{
    if (countingDepth > 0)
        ++allocations;
}
} // namespace

// The start value is read before the depth is raised, so the counter's own construction is not
// included.
ScopedAllocationCounter::ScopedAllocationCounter() : startCount (allocations)
{
    ++countingDepth;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    --countingDepth;
}

std::size_t ScopedAllocationCounter::count() const
{
    return allocations - startCount;
}

#if TEMBRA_SANITIZED_BUILD
// A sanitizer owns malloc and operator new and must see every call, so nothing is replaced; its allocator calls
// this hook for every allocation instead (malloc, calloc, realloc, every form of new).
#include <sanitizer/allocator_interface.h>

namespace
{
void onSanitizerMalloc (const volatile void*, std::size_t) noexcept
{
    noteAllocation();
}

void onSanitizerFree (const volatile void*) noexcept {}

// Evaluated during static initialisation, which installs the hooks before any test runs.
[[maybe_unused]] const int hooksInstalled =
    __sanitizer_install_malloc_and_free_hooks (onSanitizerMalloc, onSanitizerFree);
} // namespace
#else
// glibc's own entry points, so the replacements below can count and then hand the work on.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
}

namespace
{
// A zero-byte request asks for one byte, so every operator new call still returns a distinct
// non-null block or throws bad_alloc.
void* allocateOrThrow (std::size_t size)
{
    noteAllocation();
    if (void* block = __libc_malloc (size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    // memalign takes the alignment first, then the size.
    if (void* block = __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}
} // namespace

extern "C"
{
    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* block, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc (block, size);
    }
}

void* operator new (std::size_t size)
{
    return allocateOrThrow (size);
}

void* operator new[] (std::size_t size)
{
    return allocateOrThrow (size);
}

// The nothrow forms return null on failure instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}

void* operator new (std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow (size, alignment);
}

void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow (size, alignment);
}

// Every new form took its memory from __libc_malloc or __libc_memalign, which glibc's free
// accepts, so each delete form simply frees.
void operator delete (void* block) noexcept
{
    std::free (block);
}

void operator delete[] (void* block) noexcept
{
    std::free (block);
}

void operator delete (void* block, std::size_t) noexcept
{
    std::free (block);
}

void operator delete[] (void* block, std::size_t) noexcept
{
    std::free (block);
}

void operator delete (void* block, std::align_val_t) noexcept
{
    std::free (block);
}

void operator delete[] (void* block, std::align_val_t) noexcept
{
    std::free (block);
}

void operator delete (void* block, std::size_t, std::align_val_t) noexcept
{
    std::free (block);
}

void operator delete[] (void* block, std::size_t, std::align_val_t) noexcept
{
    std::free (block);
}
#endif
