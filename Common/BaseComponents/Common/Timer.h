#pragma once

#include <cstdint>

namespace common {

// The game's high-resolution clock: real time from the performance counter (through
// platform::GetClock, so tests can drive it) and a game time that runs at an adjustable speed
// in steps of 1/32. Ticks are counter ticks scaled by 32 (real) or by the speed (game).
class Timer {
public:
    enum State : std::int32_t { RUNNING = 0, STOPPED = 1, PAUSED = 2 };

    static constexpr std::int32_t NORMAL_SPEED = 32;

    // Stopped unless start is true.
    explicit Timer(bool start = false);
    virtual ~Timer() = default;

    // Advances the clock by the counter interval since the last update.
    virtual void Update();

    // From the stopped state only: one update, the game clock back to 0, then running (or
    // paused when pause-on-start is set); clears frozen.
    void Start();
    // When running or paused: one update, the game clock back to 0, stopped. Returns the real
    // time, or 0 when already stopped.
    float Stop();
    // Sets the game time; the frame time becomes the jump from the previous game time.
    // Returns the real time.
    float SetTime(float seconds);

    State GetState() const { return m_state; }
    void SetState(State state) { m_state = state; }
    std::int32_t GetSpeed() const { return m_speed; }
    void SetSpeed(std::int32_t speed) { m_speed = speed; }
    bool GetPauseOnStart() const { return m_pauseOnStart != 0; }
    void SetPauseOnStart(bool pause) { m_pauseOnStart = pause ? 1 : 0; }
    // A frozen clock ignores updates.
    bool IsFrozen() const { return m_frozen != 0; }
    void SetFrozen(bool frozen) { m_frozen = frozen ? 1 : 0; }
    // While set, updates read the counter and drop the interval.
    bool GetSkip() const { return m_skip != 0; }
    void SetSkip(bool skip) { m_skip = skip ? 1 : 0; }

    float GetRealTime() const { return m_realTime; }
    float GetGameTime() const { return m_gameTime; }
    float GetFrameTime() const { return m_frameTime; }
    float GetPausedTime() const { return m_pausedTime; }
    std::int64_t GetRealTicks() const { return m_realTicks; }
    std::int64_t GetGameTicks() const { return m_gameTicks; }
    std::int64_t GetFrameTicks() const { return m_frameTicks; }
    // Counter ticks per second x 32.
    float GetTickRate() const { return m_tickRate; }

private:
    void ResetGameClock();

    State m_state = STOPPED;
    std::int64_t m_lastCounter = 0;
    std::int64_t m_realTicks = 0;
    std::int64_t m_gameTicks = 0;
    std::int64_t m_frameTicks = 0;
    float m_tickRate = 0.0f;
    std::int32_t m_pauseOnStart = 0;
    float m_realTime = 0.0f;
    float m_gameTime = 0.0f;
    float m_frameTime = 0.0f;
    float m_pausedTime = 0.0f;
    std::int32_t m_speed = NORMAL_SPEED;
    std::int32_t m_frozen = 0;
    std::uint8_t m_skip = 0;
};

} // namespace common
