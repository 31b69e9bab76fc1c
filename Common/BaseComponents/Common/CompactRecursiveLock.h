#pragma once
#include <atomic>
#include <cstdint>

namespace common {

// A recursive lock in eight bytes, for objects that come by the tens of thousands and each
// guard a short copy of their own state: the tag of the thread that holds it and how deeply.
// A thread that finds it held by another yields until it is free. Meets the standard's
// Lockable requirements, so std::lock_guard and std::unique_lock take it.
class CompactRecursiveLock {
public:
    CompactRecursiveLock() = default;
    CompactRecursiveLock(const CompactRecursiveLock&) = delete;
    CompactRecursiveLock& operator=(const CompactRecursiveLock&) = delete;

    void lock();
    bool try_lock();
    // Only by the thread that holds it, once for each lock.
    void unlock();

private:
    // 0 while free.
    std::atomic<std::uint32_t> owner_{0};
    // Written only by the holder.
    std::uint32_t depth_ = 0;
};

} // namespace common
