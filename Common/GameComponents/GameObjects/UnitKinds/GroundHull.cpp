/*
 * Decides three separate things for a unit's hull and keeps no state of its own: whether a new
 * moving state sets it rocking, whether a click on another unit becomes a Follow order, and
 * whether a death happens in water. The rocking test compares the old moving state with the
 * incoming one, so calling it after the record is updated would start no rock.
 */
#include "Common/GameComponents/GameObjects/UnitKinds/GroundHull.h"

#include <cmath>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

constexpr std::int32_t kGroundHullWaterTerrain = 9;
// The order id of the cursor that says there is nothing to order.
constexpr std::int32_t kGroundHullNoOrderId = 48;

} // namespace

void StartHullRock(Unit& unit, const UnitState& state, std::int32_t movingState,
                   const HullRockShares& shares) {
    // The magnitude is tested, so a unit braking in reverse also rocks.
    const bool still = std::fabs(state.CurrentSpeed) <= math::EPSILON;
    const float power = unit.GetUnitDesc().RockPower;
    if (movingState == UMS_Braking && state.MovingState != UMS_Braking && !still)
        unit.SetRockImpulse(-1, power * shares.Braking);
    else if (movingState == UMS_Moving && state.MovingState != UMS_Moving && still)
        unit.SetRockImpulse(-1, power * shares.Starting);
}

GameObjectCommandDescPtr OfferFollow(const Unit& unit, const GameObjectPtr& target,
                                     GameObjectCommandDescPtr offered) {
    if (!target || target.get() == &unit) return offered;
    if (offered && offered->CommandId != kGroundHullNoOrderId) return offered;
    const Unit* targetUnit = AsUnit(target.get());
    // A target that is no unit yields null here and keeps the original offer.
    if (!targetUnit || targetUnit->IsCannon() || !unit.IsAlly(*target)) return offered;
    return new FollowContextDesc(command_cursors::kFollow, target);
}

bool FloodsOnDeath(const Unit& unit) {
    if (!unit.GetUnitDesc().IsAmphibian) return false;
    const math::vec3 position = unit.CurrentState().Transformation.GetPosition();
    return map::GameMap::Instance().GetTerrainType(position) == kGroundHullWaterTerrain;
}

} // namespace objects
