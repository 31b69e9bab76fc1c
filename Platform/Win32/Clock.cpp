#include "Platform/Win32/Clock.h"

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
        return static_cast<std::uint32_t>(PerformanceCounter() / 1000000LL);
    }
};

MonotonicClock systemClock;
Clock* currentClock = &systemClock;

} // namespace

Clock& GetClock() {
    return *currentClock;
}

void SetClock(Clock* clock) {
    currentClock = clock ? clock : &systemClock;
}

} // namespace platform
