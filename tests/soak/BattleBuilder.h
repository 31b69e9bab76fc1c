#pragma once
// A battle from a seed: its make-up first, then two or three sides, each with soldiers of every
// trade, trucks of every supply type, tanks, a gun and its tractor, and what the battle shares
// out among them (rail cars on dense and sparse rails, a ferry, a harbor, a carrier and an
// airfield with airplanes parked, warships and submarines on clear sea, a house, a trench, a
// bridge, mines and boxes), less the kinds the make-up leaves out, with its massed kind many
// times over. Some of it starts hurt, short of fuel or of rounds, so that the services have
// work. The same seed places the same battle.
#include <cstdint>
#include <string>
#include <vector>

#include "BattleKinds.h"
#include "BattleWorld.h"
#include "SoakCoverage.h"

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

// What the battle is made of, drawn from its seed before anything else: optional kinds left out,
// one kind massed (a fault that needs many of one kind shows only where the others are few),
// and the order classes the driver may not give. The core of the make-up (riflemen, tanks,
// moves and attacks) takes part in every battle, so that every battle fights.
struct BattleMakeup {
    std::vector<Kind> leftOut;
    // The kind placed many times over besides its usual count; Kind::Count for none.
    Kind massed = Kind::Count;
    std::int32_t massedCount = 0;
    std::vector<std::string> ordersLeftOut;

    bool Has(Kind kind) const;
    bool Gives(const std::string& orderClass) const;
};

// What the builder placed: the ids of the mission's objects by kind (crews aside), the sides.
struct BattlePlan {
    std::uint32_t seed = 0;
    BattleSize size;
    BattleMakeup makeup;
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
// What the battle's make-up and placing counted: kinds placed, left out, massed; order classes
// left out.
void CountMakeup(const BattlePlan& plan, SoakCoverage& coverage);

// The game generator's state the battle starts with, and after each load of a save.
std::uint32_t GameRandomState(std::uint32_t seed, std::int32_t load);

} // namespace battle_soak
