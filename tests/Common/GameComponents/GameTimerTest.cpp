/*
 * Checks a fresh timer's rate and stopped clock, and that SetTick moves the base tick and the
 * clock together but leaves the current tick at 0.
 */
#include "Common/GameComponents/GameTimer.h"

#include <gtest/gtest.h>

namespace {

TEST(GameTimer, TenTicksPerSecondFromTheStart) {
    GameTimer timer;
    EXPECT_EQ(10.0f, timer.GetTicksPerSecond());
    EXPECT_EQ(0.1f, timer.GetSecondsPerTick());
    EXPECT_EQ(0, timer.GetTick());
    EXPECT_EQ(0, timer.GetBaseTick());
    EXPECT_EQ(common::Timer::STOPPED, timer.GetClock().GetState());
}

TEST(GameTimer, SetTickPutsTheClockJustPastTheTicksStart) {
    GameTimer timer;
    timer.SetTick(0);
    EXPECT_FLOAT_EQ(0.001f, timer.GetClock().GetGameTime());
    EXPECT_EQ(0, timer.GetBaseTick());
    timer.SetTick(25);
    // 25 ticks of 0.1 s make 2.5 s, and the 0.001 s margin gives 2.501.
    EXPECT_FLOAT_EQ(2.501f, timer.GetClock().GetGameTime());
    EXPECT_EQ(25, timer.GetBaseTick());
    EXPECT_EQ(0, timer.GetTick()) << "the current tick is game logic's, not the clock's";
}

TEST(GameTimer, IsOneProcessWideInstance) {
    EXPECT_EQ(&GameTimer::Instance(), &GameTimer::Instance());
}

} // namespace
