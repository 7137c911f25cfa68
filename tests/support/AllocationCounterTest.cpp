#include "support/AllocationCounter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

// The zero-allocation tests are only worth something if the hook really sees allocations.
TEST (AllocationCounter, SeesNewMallocAndFrameworkBuffersOnThisThreadOnly)
{
    std::atomic<bool> go{ false };
    std::thread worker (
        [&go]
        {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < 100; ++i)
                auto elsewhere = std::make_unique<double[]> (64);
        });

    ScopedAllocationCounter counter;
    auto viaNew = std::make_unique<int> (1);
    juce::AudioBuffer<float> viaHeapBlock (2, 512); // JUCE allocates with malloc, not new
    const auto seenHere = counter.count();
    go.store (true);
    worker.join();

    EXPECT_GE (seenHere, 2u);
    EXPECT_EQ (counter.count(), seenHere);
}
