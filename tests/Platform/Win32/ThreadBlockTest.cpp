// A thread lends its block to one borrower at a time and keeps it for the next.
#include "Platform/Win32/ThreadBlock.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

using Block = platform::ThreadBlock<1024>;

TEST(ThreadBlockTest, ABlockGivenBackServesTheNextBorrowerAndTwoAtOnceDiffer) {
    const char* kept = nullptr;
    {
        const Block first;
        const Block second;
        EXPECT_NE(second.Data(), first.Data());
        kept = second.Data(); // ended first, it fills the store; the other is freed
    }
    const Block next;
    EXPECT_EQ(next.Data(), kept);
}

TEST(ThreadBlockTest, ABlockEndedOnAnotherThreadServesThatThread) {
    auto moved = std::make_unique<Block>();
    const char* lent = moved->Data();
    const char* reused = nullptr;
    std::thread([&] {
        moved.reset(); // this thread's store was empty: it keeps the block
        const Block next;
        reused = next.Data();
    }).join();
    EXPECT_EQ(reused, lent);
    const Block here; // this thread's own store is usable again
    EXPECT_NE(here.Data(), nullptr);
}

} // namespace
