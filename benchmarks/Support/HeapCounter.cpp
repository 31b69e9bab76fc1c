/*
 * Counts heap use by replacing the global operator new and delete forms below with wrappers around
 * malloc and free. The allocating forms go through CountedAllocate and the releasing ones through
 * CountedRelease, which share three atomic counters that GetHeapCounts reads. Bytes are counted by
 * the block's usable size, so the figure can exceed what was requested.
 */
#include "HeapCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace benchmarks {

namespace {

std::atomic<std::uint64_t> g_allocations{0};
std::atomic<std::size_t> g_inUse{0};
std::atomic<std::size_t> g_peak{0};

void* CountedAllocate(std::size_t size) {
    // malloc may return null for zero bytes, which would look like a failure here; operator new
    // must return a non-null pointer even then.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // The block's usable size, so that the release subtracts the same amount.
    const std::size_t now =
        g_inUse.fetch_add(malloc_usable_size(block), std::memory_order_relaxed) +
        malloc_usable_size(block);
    std::size_t peak = g_peak.load(std::memory_order_relaxed);
    // A failed exchange loads the current peak into `peak`, so the loop goes on only while this
    // thread's figure is larger. With now at 500 and a peak of 300, another thread storing 600
    // first ends the loop.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {}
    return block;
}

void CountedRelease(void* block) noexcept {
    if (block == nullptr) return;
    // The size has to be read before free ends the block's life.
    g_inUse.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
    std::free(block);
}

} // namespace

HeapCounts GetHeapCounts() {
    return {g_allocations.load(), g_inUse.load(), g_peak.load()};
}

void ResetHeapPeak() {
    g_peak.store(g_inUse.load());
}

} // namespace benchmarks

void* operator new(std::size_t size) {
    return benchmarks::CountedAllocate(size);
}

void* operator new[](std::size_t size) {
    return benchmarks::CountedAllocate(size);
}

// The no-throw forms too: left to the runtime (or a sanitizer's), they would allocate where the
// replaced delete cannot free.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return benchmarks::CountedAllocate(size);
    } catch (const std::bad_alloc&) { return nullptr; }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return benchmarks::CountedAllocate(size);
    } catch (const std::bad_alloc&) { return nullptr; }
}

void operator delete(void* block, const std::nothrow_t&) noexcept {
    benchmarks::CountedRelease(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept {
    benchmarks::CountedRelease(block);
}

void operator delete(void* block) noexcept {
    benchmarks::CountedRelease(block);
}

void operator delete[](void* block) noexcept {
    benchmarks::CountedRelease(block);
}

void operator delete(void* block, std::size_t) noexcept {
    benchmarks::CountedRelease(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    benchmarks::CountedRelease(block);
}
