#include "Common/BaseComponents/Common/Timer.h"

#include "Platform/Win32/Clock.h"

#include <gtest/gtest.h>

namespace common {
namespace {

// A counter of 1000 ticks per second that moves only when told to.
class ManualClock : public platform::Clock {
public:
    std::int64_t PerformanceCounter() override { return counter; }
    std::int64_t PerformanceFrequency() override { return 1000; }
    std::uint32_t TimeGetTime() override { return static_cast<std::uint32_t>(counter); }

    void Advance(double seconds) { counter += static_cast<std::int64_t>(seconds * 1000); }

    std::int64_t counter = 5000;
};

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetClock(&clock); }
    void TearDown() override { platform::SetClock(nullptr); }

    // Advances the counter and updates the timer.
    void Run(Timer& timer, double seconds) {
        clock.Advance(seconds);
        timer.Update();
    }

    ManualClock clock;
};

TEST_F(TimerTest, ConstructedStoppedOrStarted) {
    Timer stopped;
    EXPECT_EQ(Timer::STOPPED, stopped.GetState());
    EXPECT_EQ(32, stopped.GetSpeed());
    EXPECT_FLOAT_EQ(32000.0f, stopped.GetTickRate());
    Run(stopped, 1.0);
    EXPECT_FLOAT_EQ(1.0f, stopped.GetRealTime());
    EXPECT_EQ(0.0f, stopped.GetGameTime());
    EXPECT_EQ(0.0f, stopped.GetFrameTime());

    Timer started(true);
    EXPECT_EQ(Timer::RUNNING, started.GetState());
    Run(started, 0.25);
    EXPECT_FLOAT_EQ(0.25f, started.GetGameTime());
    EXPECT_FLOAT_EQ(0.25f, started.GetFrameTime());
    EXPECT_EQ(250 * 32, started.GetGameTicks());
}

TEST_F(TimerTest, SpeedScalesGameTimeOnly) {
    struct Case {
        std::int32_t speed;
        float gameTime;
    };
    const Case cases[] = {{32, 1.0f}, {16, 0.5f}, {64, 2.0f}, {0, 0.0f}, {1, 1.0f / 32}};
    for (const Case& c : cases) {
        Timer timer(true);
        timer.SetSpeed(c.speed);
        Run(timer, 1.0);
        EXPECT_FLOAT_EQ(1.0f, timer.GetRealTime()) << c.speed;
        EXPECT_FLOAT_EQ(c.gameTime, timer.GetGameTime()) << c.speed;
        EXPECT_FLOAT_EQ(c.gameTime, timer.GetFrameTime()) << c.speed;
    }

    // Half speed over several frames: each frame shows its own share.
    Timer timer(true);
    timer.SetSpeed(16);
    Run(timer, 1.0);
    Run(timer, 0.5);
    EXPECT_FLOAT_EQ(0.75f, timer.GetGameTime());
    EXPECT_FLOAT_EQ(0.25f, timer.GetFrameTime());
    EXPECT_FLOAT_EQ(1.5f, timer.GetRealTime());
}

TEST_F(TimerTest, PausedRunsRealAndPausedTimeOnly) {
    Timer timer(true);
    Run(timer, 1.0);
    timer.SetState(Timer::PAUSED);
    Run(timer, 2.0);
    EXPECT_FLOAT_EQ(3.0f, timer.GetRealTime());
    EXPECT_FLOAT_EQ(2.0f, timer.GetPausedTime());
    EXPECT_FLOAT_EQ(1.0f, timer.GetGameTime());
    EXPECT_EQ(0.0f, timer.GetFrameTime());
    EXPECT_EQ(0, timer.GetFrameTicks());

    timer.SetState(Timer::RUNNING);
    Run(timer, 0.5);
    EXPECT_FLOAT_EQ(1.5f, timer.GetGameTime());
    EXPECT_FLOAT_EQ(2.0f, timer.GetPausedTime());

    // Pause on start: starting leaves it paused.
    Timer paused;
    paused.SetPauseOnStart(true);
    paused.Start();
    EXPECT_EQ(Timer::PAUSED, paused.GetState());
    Run(paused, 1.0);
    EXPECT_EQ(0.0f, paused.GetGameTime());
    EXPECT_FLOAT_EQ(1.0f, paused.GetPausedTime());
}

TEST_F(TimerTest, StopAndStart) {
    Timer stopped;
    Run(stopped, 1.0);
    clock.Advance(1.0);
    EXPECT_EQ(0.0f, stopped.Stop()); // already stopped: no update
    EXPECT_FLOAT_EQ(1.0f, stopped.GetRealTime());
    EXPECT_EQ(Timer::STOPPED, stopped.GetState());

    Timer timer(true);
    Run(timer, 1.0);
    clock.Advance(0.5);
    EXPECT_FLOAT_EQ(1.5f, timer.Stop()); // updates first
    EXPECT_EQ(Timer::STOPPED, timer.GetState());
    EXPECT_EQ(0.0f, timer.GetGameTime());
    EXPECT_EQ(0.0f, timer.GetFrameTime());
    EXPECT_EQ(0, timer.GetGameTicks());

    // Starting again: the game clock restarts from 0; real time keeps counting.
    clock.Advance(2.0);
    timer.Start();
    EXPECT_EQ(Timer::RUNNING, timer.GetState());
    EXPECT_FLOAT_EQ(3.5f, timer.GetRealTime());
    Run(timer, 1.0);
    EXPECT_FLOAT_EQ(1.0f, timer.GetGameTime());

    // Start only acts on a stopped timer.
    timer.Start();
    EXPECT_FLOAT_EQ(1.0f, timer.GetGameTime());

    // Starting clears frozen; the update it makes first is still skipped, so the time frozen
    // before the start counts in the first frame.
    timer.Stop();
    timer.SetFrozen(true);
    clock.Advance(2.0);
    timer.Start();
    EXPECT_FALSE(timer.IsFrozen());
    Run(timer, 1.0);
    EXPECT_FLOAT_EQ(3.0f, timer.GetGameTime());
}

TEST_F(TimerTest, FrozenAndSkip) {
    Timer timer(true);
    timer.SetFrozen(true);
    Run(timer, 1.0);
    EXPECT_EQ(0.0f, timer.GetRealTime());
    EXPECT_EQ(0.0f, timer.GetGameTime());
    // Frozen updates do not even read the counter: the next one takes the whole interval.
    timer.SetFrozen(false);
    Run(timer, 0.5);
    EXPECT_FLOAT_EQ(1.5f, timer.GetGameTime());

    // Skip reads the counter and drops the interval.
    timer.SetSkip(true);
    Run(timer, 4.0);
    EXPECT_FLOAT_EQ(1.5f, timer.GetGameTime());
    EXPECT_FLOAT_EQ(1.5f, timer.GetRealTime());
    timer.SetSkip(false);
    Run(timer, 0.5);
    EXPECT_FLOAT_EQ(2.0f, timer.GetGameTime());
    EXPECT_FLOAT_EQ(0.5f, timer.GetFrameTime());
}

TEST_F(TimerTest, SetTimeJumpsTheGameClock) {
    Timer timer(true);
    Run(timer, 1.0);
    EXPECT_FLOAT_EQ(1.0f, timer.SetTime(2.501f));
    EXPECT_FLOAT_EQ(2.501f, timer.GetGameTime());
    EXPECT_FLOAT_EQ(1.501f, timer.GetFrameTime());
    EXPECT_EQ(static_cast<std::int64_t>(2.501f * 32000.0f), timer.GetGameTicks());
    Run(timer, 1.0);
    EXPECT_NEAR(3.501f, timer.GetGameTime(), 1e-5f);

    // A stopped timer can be set too (the game clock does so at every mission load).
    Timer stopped;
    stopped.SetTime(0.001f);
    EXPECT_FLOAT_EQ(0.001f, stopped.GetGameTime());
    EXPECT_EQ(static_cast<std::int64_t>(0.001f * 32000.0f), stopped.GetGameTicks());
}

} // namespace
} // namespace common
