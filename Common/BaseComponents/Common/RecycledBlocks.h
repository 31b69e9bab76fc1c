#pragma once
// Small heap blocks that are kept for the next request of their size rather than given back to
// the heap: for objects made and dropped by the thousand (orders and their queue nodes), where a
// heap request costs more than the object's own work. Each thread keeps its own free blocks, by
// size in 16-byte steps up to kLargestRecycledBlock; a larger block is an ordinary heap block.
// Under the address sanitizer a kept block stays poisoned, so a use after its release is still
// reported.
#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define HV3_RECYCLED_BLOCKS_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HV3_RECYCLED_BLOCKS_POISON 1
#endif
#endif
#ifdef HV3_RECYCLED_BLOCKS_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace common {

constexpr std::size_t kRecycledBlockStep = 16;
constexpr std::size_t kLargestRecycledBlock = 256;

namespace recycled_blocks {

constexpr std::size_t kSizes = kLargestRecycledBlock / kRecycledBlockStep;
// Blocks kept per size: past that a freed block goes back to the heap.
constexpr std::uint32_t kKeptPerSize = 1u << 16;

struct FreeBlock {
    FreeBlock* next;
};

// Trivially destructible, so it stays usable while the thread's other objects are destroyed:
// once the thread's keeper has emptied it, `closed` sends every later release to the heap.
struct FreeLists {
    FreeBlock* heads[kSizes];
    std::uint32_t counts[kSizes];
    bool closed;
};
inline thread_local FreeLists freeLists{};

inline void Poison(void* block, std::size_t bytes) {
#ifdef HV3_RECYCLED_BLOCKS_POISON
    ASAN_POISON_MEMORY_REGION(block, bytes);
#else
    (void)block;
    (void)bytes;
#endif
}

inline void Unpoison(void* block, std::size_t bytes) {
#ifdef HV3_RECYCLED_BLOCKS_POISON
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#else
    (void)block;
    (void)bytes;
#endif
}

// Gives the thread's kept blocks back to the heap when the thread ends.
struct Keeper {
    Keeper() = default;
    Keeper(const Keeper&) = delete;
    Keeper& operator=(const Keeper&) = delete;
    ~Keeper() {
        FreeLists& lists = freeLists;
        lists.closed = true;
        for (std::size_t size = 0; size < kSizes; ++size) {
            while (FreeBlock* block = lists.heads[size]) {
                Unpoison(block, (size + 1) * kRecycledBlockStep);
                lists.heads[size] = block->next;
                ::operator delete(block);
            }
            lists.counts[size] = 0;
        }
    }
};

// The list of a size; kSizes for a size that is not kept.
inline std::size_t SizeIndex(std::size_t bytes) {
    return bytes == 0 || bytes > kLargestRecycledBlock ? kSizes : (bytes - 1) / kRecycledBlockStep;
}

} // namespace recycled_blocks

// A block of at least `bytes`, aligned as ::operator new aligns.
inline void* TakeRecycledBlock(std::size_t bytes) {
    using namespace recycled_blocks;
    const std::size_t size = SizeIndex(bytes);
    if (size == kSizes) return ::operator new(bytes);
    const std::size_t blockBytes = (size + 1) * kRecycledBlockStep;
    FreeLists& lists = freeLists;
    void* block = lists.heads[size];
    if (block == nullptr) {
        block = ::operator new(blockBytes);
    } else {
        Unpoison(block, blockBytes);
        lists.heads[size] = lists.heads[size]->next;
        --lists.counts[size];
        // The next block of the size is asked for soon, and was last touched when it was freed.
        if (lists.heads[size] != nullptr) __builtin_prefetch(lists.heads[size], 1);
    }
    // The rest of the block is no part of the object.
    Poison(static_cast<char*>(block) + bytes, blockBytes - bytes);
    return block;
}

// Releases a block from TakeRecycledBlock with the same `bytes`.
inline void GiveRecycledBlock(void* memory, std::size_t bytes) {
    using namespace recycled_blocks;
    const std::size_t size = SizeIndex(bytes);
    if (size == kSizes) {
        ::operator delete(memory);
        return;
    }
    const std::size_t blockBytes = (size + 1) * kRecycledBlockStep;
    FreeLists& lists = freeLists;
    if (lists.closed || lists.counts[size] == kKeptPerSize) {
        Unpoison(memory, blockBytes);
        ::operator delete(memory);
        return;
    }
    // Made with the first kept block, so that it is destroyed while the lists still exist.
    static thread_local Keeper keeper;
    (void)keeper;
    Unpoison(memory, blockBytes);
    auto* const block = static_cast<FreeBlock*>(memory);
    block->next = lists.heads[size];
    lists.heads[size] = block;
    ++lists.counts[size];
    Poison(block, blockBytes);
}

// A standard allocator over the recycled blocks, for the nodes of node-based containers.
template <class T>
struct RecycledAllocator {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "blocks are aligned as new");
    using value_type = T;

    RecycledAllocator() noexcept = default;
    template <class U>
    RecycledAllocator(const RecycledAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(TakeRecycledBlock(count * sizeof(T)));
    }
    void deallocate(T* memory, std::size_t count) noexcept {
        GiveRecycledBlock(memory, count * sizeof(T));
    }

    template <class U>
    bool operator==(const RecycledAllocator<U>&) const noexcept {
        return true;
    }
    template <class U>
    bool operator!=(const RecycledAllocator<U>&) const noexcept {
        return false;
    }
};

} // namespace common
