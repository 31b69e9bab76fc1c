#pragma once
#include <cstdint>

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Plane.h"
#include "Common/BaseComponents/Math/Vector.h"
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

// Ticks a hull rocks after its start.
constexpr std::int32_t kHullRockTicks = 15;

// A rock started less than kHullRockTicks before the next state's tick.
bool IsHullRocking(const Unit& unit);

// The running rock sways the up vector about the side axis of the hull (or of the gun that
// fired); false, the vector untouched, without one or at low graphics detail.
bool RockHullUp(const Unit& unit, math::vec3& up);

// The drawn pose between the current and the next drawn placement.
RenderPose InterpolateHullPose(const Unit& unit, float factor);

// The next state on the ground when its placement changed: on the cell's height and slope
// (small changes kept), an amphibian in water at its waterline; the cargo follows.
void PlaceHullOnGround(Unit& unit);

// How the drawn hull takes the ground under its four pivots.
struct HullGround {
    // A carrier's deck the pivots may stand on above the ground.
    const math::plane* Deck = nullptr;
    // Each pivot jitters by the terrain's shake (vehicles, graphics detail above low).
    bool Shake = false;
    // The drawn hull keeps the state's height; the pivots give only the slope.
    bool KeepHeight = false;
};

// The next state's drawn placement across the four pivots' ground; the pending placement is
// cleared. False, nothing placed, when a pivot's ground cannot be taken (off the map).
bool PlaceHullRender(Unit& unit, const HullGround& ground);

// On a carrier's deck: the next state on the higher of deck and ground when its placement
// changed, drawn across the pivots and carried by the offset.
void PlaceHullOnDeck(Unit& unit, const math::plane& deck, const math::mat4x4& offset,
                     bool keepHeight);

} // namespace objects
