#include "Common/BaseComponents/Common/CompactRecursiveLock.h"

#include <thread>

namespace common {

namespace {

// A number of the calling thread's own, never 0.
std::uint32_t CurrentThreadTag() {
    static std::atomic<std::uint32_t> lastTag{0};
    thread_local const std::uint32_t tag = ++lastTag;
    return tag;
}

} // namespace

void CompactRecursiveLock::lock() {
    while (!try_lock())
        std::this_thread::yield();
}

bool CompactRecursiveLock::try_lock() {
    const std::uint32_t self = CurrentThreadTag();
    // Only this thread stores its own tag, so seeing it means this thread holds the lock.
    if (owner_.load(std::memory_order_relaxed) == self) {
        ++depth_;
        return true;
    }
    std::uint32_t free = 0;
    if (!owner_.compare_exchange_strong(free, self, std::memory_order_acquire,
                                        std::memory_order_relaxed))
        return false;
    depth_ = 1;
    return true;
}

void CompactRecursiveLock::unlock() {
    if (--depth_ == 0) owner_.store(0, std::memory_order_release);
}

} // namespace common
