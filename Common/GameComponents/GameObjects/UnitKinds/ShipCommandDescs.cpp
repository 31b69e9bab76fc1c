// Which order a ship offers under the cursor, on a click and on its order panel: it sails where
// the water allows and otherwise sets its passengers ashore there, fires through its turrets,
// docks at a harbor and, as a carrier, starts its airplanes.
#include <cstdint>

#include "Common/GameComponents/GameObjects/Orders/CommandDescs.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Harbor.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"

namespace objects {

namespace {

namespace ship_cursors = command_cursors;

GameObjectCommandDescPtr ShipNothingToOrder() {
    return new NoOrderCursorDesc(ship_cursors::kNothing);
}

} // namespace

GameObjectCommandDescPtr Ship::SailOrUnloadTo(const math::vec3& point, bool sail) const {
    if (sail) return new MoveContextDesc(ship_cursors::kMove, point);
    return new UnloadToContextDesc(ship_cursors::kUnloadTo, point);
}

// Moving takes precedence over firing: a ship that can move gets a sail or unload order here even
// with the point in gun range, so only one that cannot move is offered the attack on a place.
GameObjectCommandDescPtr Ship::GetCursorCommandDesc(const math::vec3& point) {
    if (CanMove()) return SailOrUnloadTo(point, IsPointPassable(point));
    // With turrets fitted, one turret that reaches the point is enough; a carrier with passengers
    // aboard passes CanGunFireAt for any point.
    if (CanFire() && CanGunFireAt(point, 0))
        return new AttackPlaceContextDesc(ship_cursors::kAttackPlace, point);
    return ShipNothingToOrder();
}

GameObjectCommandDescPtr Ship::GetContextCommandDesc(GameObjectPtr target,
                                                     const math::vec3& pickStart,
                                                     const math::vec3& pickPoint) {
    if (target.get() == this) return ShipNothingToOrder();
    // A null target and one with Id 0 both count as open ground. Past this block the target can be
    // dereferenced.
    if (!target || target->Id == 0) {
        if (CanMove()) return SailOrUnloadTo(pickPoint, GetMoveAbility() == kMoveAbilityFree);
        if (CanFire() && CanGunFireAt(pickPoint, 0))
            return new AttackPlaceContextDesc(ship_cursors::kAttackPlace, pickPoint);
        return ShipNothingToOrder();
    }
    // Every path in this branch returns, so an enemy's harbor never gets as far as the docking
    // offer below.
    if (target->GetPlayer() && IsEnemyOf(*target->GetPlayer())) {
        int zone = -1;
        math::vec3 hit;
        // HitTestParts has to run first, since it supplies the hit point that the range check and
        // the order use. The order keeps that point in the target's own space, and
        // ExecuteAttackObject turns it back with the target's transformation at that time, so the
        // aim follows a target that has moved meanwhile.
        if (CanFire() && target->HitTestParts(pickStart, pickPoint, zone, hit) &&
            CanGunFireAt(hit, 0))
            return new AttackObjectContextDesc(
                ship_cursors::kAttackObject, target,
                math::TransformCoord(hit, target->CurrentState().Transformation.GetInverse()));
        if (CanMove()) return SailOrUnloadTo(pickPoint, IsPointPassable(pickPoint));
        return ShipNothingToOrder();
    }
    // ExecuteConnect refuses the same ships. Whether the harbor is already taken is checked only
    // there, when the order starts.
    if (dynamic_cast<const Harbor*>(target.get()) && UnloadsInDockOnly() &&
        !GetShipDesc().IsCarrier())
        return new ConnectContextDesc(ship_cursors::kConnect, target);
    return ShipNothingToOrder();
}

void Ship::GetOrderCommandDescs(CommandDescList& descs) {
    CommandDescList panel;
    if (GameObjectFlags & object_flags::kStrategic) {
        panel.push_back(new CancelOrderDesc(ship_cursors::kOrderPanel, true));
        if (AbilityFlags & ability_flags::kCanFire) {
            const bool canFire = CanFire();
            if (HasDirectFireGun())
                panel.push_back(new AttackObjectOrderDesc(ship_cursors::kOrderPanel, canFire));
            panel.push_back(new AttackPlaceOrderDesc(ship_cursors::kOrderPanel, canFire));
        }
        if (AbilityFlags & ability_flags::kDeckSeats)
            panel.push_back(new StartPlaneOrderDesc(ship_cursors::kOrderPanel, true));
    }
    // The swap replaces whatever the caller's list held, so a ship without the strategic flag
    // hands back an empty panel.
    descs.swap(panel);
}

} // namespace objects
