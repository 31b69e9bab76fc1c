/*
 * Provides the shared game timer and sets its clock from a tick number.
 */
#include "Common/GameComponents/GameTimer.h"

#include "Common/BaseComponents/Common/Singleton.h"

GameTimer& GameTimer::Instance() {
    return common::Singleton<GameTimer>::Instance();
}

GameTimer::GameTimer() : clock_(&timer_) {}

GameTimer::~GameTimer() = default;

void GameTimer::SetTick(std::int32_t tick) {
    // Tick 50 gives 5.001 s, slightly inside the tick rather than on its boundary.
    clock_->SetTime((static_cast<float>(tick) + 0.01f) * secondsPerTick_);
    baseTick_ = tick;
}
