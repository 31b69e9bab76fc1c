#pragma once
#include <cstdint>

#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/Orders/CommandDescs.h"

namespace objects {

class Unit;
struct UnitState;

// How hard a hull rocks, as shares of the desc's "RockPower": when it brakes from speed and
// when it starts from standstill.
struct HullRockShares {
    float Braking;
    float Starting;
};

// Before a state record takes a new moving state: braking from speed, or starting to move
// from standstill, starts a rock of the whole hull (no locator).
void StartHullRock(Unit& unit, const UnitState& state, std::int32_t movingState,
                   const HullRockShares& shares);

// A click on an allied unit other than a gun, where the unit's own rule offers nothing or a
// cursor alone, means "Follow" it.
GameObjectCommandDescPtr OfferFollow(const Unit& unit, const GameObjectPtr& target,
                                     GameObjectCommandDescPtr offered);

// An amphibian dying in water floods instead: it sinks without remains.
bool FloodsOnDeath(const Unit& unit);

} // namespace objects
