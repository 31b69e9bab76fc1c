/*
 * Supplies time and sleeping through a replaceable global pointer. GetClock and the free Sleep use
 * currentClock, which SetClock points at the caller's clock or, on null, back at systemClock, so
 * the pointer is never null.
 */
#include "Platform/Win32/Clock.h"

#include <cerrno>
#include <time.h>

namespace platform {
namespace {

class MonotonicClock final : public Clock {
public:
    std::int64_t PerformanceCounter() override {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    }
    std::int64_t PerformanceFrequency() override { return 1000000000LL; }
    std::uint32_t TimeGetTime() override {
        // The cast keeps the low 32 bits, so the count wraps after about 49.7 days.
        return static_cast<std::uint32_t>(PerformanceCounter() / 1000000LL);
    }
};

MonotonicClock systemClock;
Clock* currentClock = &systemClock;

} // namespace

void Clock::Sleep(std::uint32_t milliseconds) {
    timespec wait{};
    wait.tv_sec = static_cast<time_t>(milliseconds / 1000);
    // 1500 ms becomes 1 s and 500000000 ns; nanosleep refuses a tv_nsec of a full second or more.
    wait.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    // Interrupted by a signal: sleep the rest.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {}
}

Clock& GetClock() {
    return *currentClock;
}

void SetClock(Clock* clock) {
    currentClock = clock ? clock : &systemClock;
}

void Sleep(std::uint32_t milliseconds) {
    currentClock->Sleep(milliseconds);
}

} // namespace platform
