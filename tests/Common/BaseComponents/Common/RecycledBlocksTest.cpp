#include "Common/BaseComponents/Common/RecycledBlocks.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct HeldBlock {
    unsigned char* memory;
    std::size_t bytes;
    unsigned char fill;
};

// Every size up to past the largest kept one, held all at once, twice over (the second round
// takes the blocks the first gave back): each block is aligned as new aligns, holds all of its
// bytes and shares none with another.
TEST(RecycledBlocks, BlocksOfEverySizeHoldTheirBytesApart) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<HeldBlock> held;
        for (std::size_t bytes = 1; bytes <= common::kLargestRecycledBlock + 40; ++bytes) {
            for (int copy = 0; copy < 3; ++copy) {
                auto* memory = static_cast<unsigned char*>(common::TakeRecycledBlock(bytes));
                const auto fill = static_cast<unsigned char>(held.size() * 7 + 1);
                std::memset(memory, fill, bytes);
                held.push_back({memory, bytes, fill});
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) %
                              __STDCPP_DEFAULT_NEW_ALIGNMENT__,
                          0u);
            }
        }
        for (const HeldBlock& block : held) {
            for (std::size_t i = 0; i < block.bytes; ++i)
                ASSERT_EQ(block.memory[i], block.fill) << block.bytes << " bytes, byte " << i;
        }
        for (const HeldBlock& block : held)
            common::GiveRecycledBlock(block.memory, block.bytes);
    }
}

// A node container over the allocator, filled and emptied on threads that end: the blocks a
// thread kept go back to the heap with it (the leak check sees any that do not), and a block
// taken on one thread may be given back on another.
TEST(RecycledBlocks, BlocksCrossThreadsAndGoBackWhenTheThreadEnds) {
    using RecycledList = std::list<std::int64_t, common::RecycledAllocator<std::int64_t>>;
    RecycledList filledHere;
    for (std::int64_t i = 0; i < 1000; ++i)
        filledHere.push_back(i);
    std::thread([&filledHere] {
        RecycledList there;
        for (std::int64_t i = 0; i < 1000; ++i)
            there.push_front(i);
        there.splice(there.end(), filledHere);
        ASSERT_EQ(there.size(), 2000u);
        EXPECT_EQ(there.front(), 999);
        EXPECT_EQ(there.back(), 999);
    }).join();
    EXPECT_TRUE(filledHere.empty());
    std::thread([] {
        RecycledList again(500, 7);
        EXPECT_EQ(again.back(), 7);
    }).join();
}

#ifdef HV3_RECYCLED_BLOCKS_POISON
// A kept block is no object: the sanitizer reports a read after its release.
TEST(RecycledBlocksDeathTest, AReadAfterTheReleaseIsReported) {
    EXPECT_DEATH(
        {
            auto* memory = static_cast<volatile std::int64_t*>(common::TakeRecycledBlock(48));
            memory[2] = 5;
            common::GiveRecycledBlock(const_cast<std::int64_t*>(memory), 48);
            std::int64_t read = memory[2];
            (void)read;
        },
        "use-after-poison");
    // Nor is the rest of a block past the bytes asked for.
    EXPECT_DEATH(
        {
            auto* memory = static_cast<volatile unsigned char*>(common::TakeRecycledBlock(20));
            unsigned char read = memory[24];
            (void)read;
        },
        "use-after-poison");
}
#endif

} // namespace
