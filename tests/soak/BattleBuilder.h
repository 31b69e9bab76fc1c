#pragma once
// A battle from a seed: two or three sides, each with soldiers of every trade, trucks of every
// supply type, tanks, a gun and its tractor, and what the battle shares out among them (rail
// cars on dense and sparse rails, a ferry, a harbor, a carrier and an airfield with airplanes
// parked, a house, a trench, a bridge, mines and boxes). Some of it starts hurt, short of fuel
// or of rounds, so that the services have work. The same seed places the same battle.
#include <cstdint>
#include <string>
#include <vector>

#include "BattleKinds.h"
#include "BattleWorld.h"

namespace battle_soak {

// How big the battle is and how long it is fought.
struct BattleSize {
    std::int32_t sides = 2;
    // Soldiers of each trade and vehicles of each kind per side, at most.
    std::int32_t perSide = 2;
    // Ticks of orders and events, then the run-on in which every order must end.
    std::int32_t battleTicks = 600;
    // Saves through the tool, at random ticks of the battle and of the run-on.
    std::int32_t saves = 2;
};

// What the builder placed: the ids of the mission's objects by kind (crews aside), the sides.
struct BattlePlan {
    std::uint32_t seed = 0;
    BattleSize size;
    std::vector<std::int32_t> sideIds;
    struct Placed {
        std::int32_t id;
        Kind kind;
        std::int32_t side;
    };
    std::vector<Placed> placed;
};

// The battle of the seed, written into the world's mission and loaded.
BattlePlan BuildBattle(BattleWorld& world, std::uint32_t seed);

// The game generator's state the battle starts with, and after each load of a save.
std::uint32_t GameRandomState(std::uint32_t seed, std::int32_t load);

} // namespace battle_soak
