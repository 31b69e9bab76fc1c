#include "Common/BaseComponents/Common/CompactRecursiveLock.h"

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Whether another thread could take the lock now (it lets go at once when it could).
bool OtherThreadTakes(common::CompactRecursiveLock& lock) {
    return std::async(std::launch::async,
                      [&lock] {
                          if (!lock.try_lock()) return false;
                          lock.unlock();
                          return true;
                      })
        .get();
}

TEST(CompactRecursiveLock, TheHolderTakesItAgainAndOthersWaitForTheLastUnlock) {
    common::CompactRecursiveLock lock;
    EXPECT_TRUE(OtherThreadTakes(lock)) << "free";
    lock.lock();
    ASSERT_TRUE(lock.try_lock()) << "again by the holder";
    {
        const std::lock_guard<common::CompactRecursiveLock> third(lock);
        EXPECT_FALSE(OtherThreadTakes(lock)) << "held three deep";
    }
    lock.unlock();
    EXPECT_FALSE(OtherThreadTakes(lock)) << "still held once";
    lock.unlock();
    EXPECT_TRUE(OtherThreadTakes(lock)) << "free after the last unlock";
    // A thread that took it once may take it again after another thread held it.
    lock.lock();
    lock.unlock();
}

TEST(CompactRecursiveLock, KeepsThreadsOutOfEachOthersHolds) {
    common::CompactRecursiveLock lock;
    constexpr int kThreads = 4;
    constexpr int kRounds = 5000;
    // Two plain writes under the lock: a second holder would see them apart.
    int first = 0;
    int second = 0;
    std::atomic<int> torn{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                const std::lock_guard<common::CompactRecursiveLock> outer(lock);
                const std::lock_guard<common::CompactRecursiveLock> inner(lock);
                if (first != second) ++torn;
                ++first;
                std::this_thread::yield();
                ++second;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(first, kThreads * kRounds);
    EXPECT_EQ(second, kThreads * kRounds);
}

} // namespace
