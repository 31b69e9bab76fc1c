#pragma once
#include <cstdint>

namespace platform {

// The performance counter and the multimedia timer of the engine. Everything that reads a
// clock goes through GetClock(), so tests can put a clock of their own in its place.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t PerformanceCounter() = 0;
    virtual std::int64_t PerformanceFrequency() = 0;
    // Milliseconds since an arbitrary start, wrapping at 32 bits.
    virtual std::uint32_t TimeGetTime() = 0;
    // Suspends the thread; the system clock really waits, a test clock records the request
    // and returns at once.
    virtual void Sleep(std::uint32_t milliseconds);
};

Clock& GetClock();
// Replaces the clock; nullptr restores the system clock. The caller keeps ownership.
void SetClock(Clock* clock);

// The engine's Sleep: through the current clock, so that tests never wait.
void Sleep(std::uint32_t milliseconds);

} // namespace platform
