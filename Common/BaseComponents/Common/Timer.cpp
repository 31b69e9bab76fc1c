/*
 * Turns performance counter readings into real and game time. Each Update takes the interval since
 * the stored reading, adds it to the real ticks and, only while running, adds it to the game ticks
 * weighted by the speed. The float times are derived from the 64-bit tick totals, so rounding does
 * not build up in them; the paused time is summed as a float.
 */
#include "Common/BaseComponents/Common/Timer.h"

#include "Platform/Win32/Clock.h"

#include <cstdint>

namespace common {

namespace {

constexpr std::int64_t REAL_SCALE = 32;

// Seconds x tick rate truncated to ticks; a value beyond the 64-bit range (or NaN) saturates
// instead of being undefined.
std::int64_t ToTicks(float ticks) {
    if (ticks != ticks) return 0;
    // As a float this literal rounds to 2^63, the first value too large for the cast.
    if (ticks >= 9.2233720e18f) return INT64_MAX;
    if (ticks <= -9.2233720e18f) return INT64_MIN;
    return static_cast<std::int64_t>(ticks);
}

} // namespace

Timer::Timer(bool start) {
    platform::Clock& clock = platform::GetClock();
    m_tickRate = static_cast<float>(clock.PerformanceFrequency() * REAL_SCALE);
    m_lastCounter = clock.PerformanceCounter();
    if (start) Start();
}

void Timer::Update() {
    if (m_frozen) return;
    const std::int64_t counter = platform::GetClock().PerformanceCounter();
    const std::int64_t delta = counter - m_lastCounter;
    // Stored before the skip test, so a skipped interval is lost for good. A frozen clock returns
    // earlier and keeps its old reading.
    m_lastCounter = counter;
    if (m_skip) return;

    m_realTicks += delta * REAL_SCALE;
    m_realTime = static_cast<float>(m_realTicks) / m_tickRate;
    if (m_state != RUNNING) {
        m_frameTicks = 0;
        m_frameTime = 0.0f;
        if (m_state == PAUSED) m_pausedTime += static_cast<float>(delta * REAL_SCALE) / m_tickRate;
        return;
    }
    // With a delta of 100, speed 32 gives 3200 ticks, equal to real time, and speed 16 gives 1600,
    // half of it.
    m_frameTicks = delta * m_speed;
    m_gameTicks += m_frameTicks;
    m_gameTime = static_cast<float>(m_gameTicks) / m_tickRate;
    m_frameTime = static_cast<float>(m_frameTicks) / m_tickRate;
}

void Timer::ResetGameClock() {
    m_gameTicks = 0;
    m_frameTicks = 0;
    m_gameTime = 0.0f;
    m_frameTime = 0.0f;
}

void Timer::Start() {
    if (m_state != STOPPED) return;
    Update();
    ResetGameClock();
    m_state = m_pauseOnStart ? PAUSED : RUNNING;
    m_frozen = 0;
}

float Timer::Stop() {
    if (m_state == STOPPED) return 0.0f;
    Update();
    ResetGameClock();
    m_state = STOPPED;
    return m_realTime;
}

float Timer::SetTime(float seconds) {
    m_gameTicks = ToTicks(seconds * m_tickRate);
    // Needs the old game time, so it comes before the assignment below.
    m_frameTime = seconds - m_gameTime;
    m_gameTime = seconds;
    return m_realTime;
}

} // namespace common
