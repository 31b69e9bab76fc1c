#pragma once
// One battle from its seed to its end: built, fought with the driver's events for its ticks,
// then run on with no more orders until every order has ended or overrun its bound; the rules
// and the orders checked after every tick; saved at random ticks, kept byte for byte by the
// tool, loaded again and fought on from there.
#include <cstdint>
#include <vector>

#include "BattleWorld.h"
#include "SoakCoverage.h"
#include "SoakReport.h"

namespace battle_soak {

struct BattleResult {
    std::vector<Breach> breaches;
    std::int32_t ticks = 0;
    std::int32_t objects = 0;
    std::int32_t saves = 0;
};

BattleResult RunBattle(BattleWorld& world, std::uint32_t seed, SoakCoverage& coverage);

} // namespace battle_soak
