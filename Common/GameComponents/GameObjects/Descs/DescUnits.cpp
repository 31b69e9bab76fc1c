/*
 * Fetches both clock rates from the GameTimer singleton, which keeps the timer out of DescUnits.h.
 */
#include "Common/GameComponents/GameObjects/Descs/DescUnits.h"

#include "Common/GameComponents/GameTimer.h"

namespace objects::units {

float TicksPerSecond() {
    return GameTimer::Instance().GetTicksPerSecond();
}
float SecondsPerTick() {
    return GameTimer::Instance().GetSecondsPerTick();
}

} // namespace objects::units
