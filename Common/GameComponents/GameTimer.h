#pragma once
#include <cstdint>

#include "Common/BaseComponents/Common/Timer.h"

// The game clock: game logic advances in ticks of 0.1 s, ten per second. The tick count is
// coupled to a common::Timer whose game time lets drawing interpolate between ticks.
// Descs and field descriptors convert per-second values and seconds with the two factors.
class GameTimer {
public:
    static GameTimer& Instance();

    GameTimer();
    ~GameTimer();
    GameTimer(const GameTimer&) = delete;
    GameTimer& operator=(const GameTimer&) = delete;

    // Puts the clock just past the tick's start ((tick + 0.01) seconds per tick) and takes the
    // tick as the base tick.
    void SetTick(std::int32_t tick);

    // The tick game logic is at; nothing in this tool advances it.
    std::int32_t GetTick() const { return currentTick_; }
    // For test code that drives the game tick by tick.
    void SetCurrentTick(std::int32_t tick) { currentTick_ = tick; }
    std::int32_t GetBaseTick() const { return baseTick_; }

    float GetTicksPerSecond() const { return ticksPerSecond_; }
    float GetSecondsPerTick() const { return secondsPerTick_; }

    // The clock time queries read (the mission stops it on restart).
    common::Timer& GetClock() { return *clock_; }
    const common::Timer& GetClock() const { return *clock_; }

private:
    common::Timer timer_;
    common::Timer* clock_;
    std::int32_t baseTick_ = 0;
    std::int32_t currentTick_ = 0;
    // Read by every conversion; set once here and never changed.
    const float ticksPerSecond_ = 10.0f;
    const float secondsPerTick_ = 0.1f;
};
