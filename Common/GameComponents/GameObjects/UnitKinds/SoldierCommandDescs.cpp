// Which order a soldier offers under the cursor and on a click: move, storm an enemy building,
// fire at an enemy, board, mend a bridge, take ammunition, repair, heal or follow. Nothing here
// changes the soldier: the rules only ask.
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"

#include "Common/GameComponents/GameObjects/Orders/CommandDescs.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/World/Bridge.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/GameObjects/World/Obstacle.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"

namespace objects {

namespace {

// Qualified, not imported: in a unity batch an imported name would reach other files.
namespace soldier_cursors = command_cursors;

GameObjectCommandDescPtr SoldierNothing() {
    return new NoOrderCursorDesc(soldier_cursors::kNothing);
}

GameObjectCommandDescPtr SoldierBoard(const GameObjectPtr& target) {
    return new BoardContextDesc(soldier_cursors::kBoard, target);
}

// An object without a player counts as alliance 0, the same as a player of no side, and is handled
// as neutral.
std::int32_t SoldierAllianceOf(const GameObject& object) {
    return object.GetPlayer() ? object.GetPlayer()->AllianceId : 0;
}

// Anything that is not a House has no room, so callers may pass any object.
bool HasRoomFor(const GameObject& building) {
    const auto* house = dynamic_cast<const House*>(&building);
    return house != nullptr && house->GetFreePlaces() > 0;
}

bool IsSelectable(const GameObject& object) {
    return (object.ClassFlags & class_flags::kSelectable) != 0;
}

} // namespace

GameObjectCommandDescPtr Soldier::OfferMove(const math::vec3& point) const {
    if (!IsPointPassable(point)) return SoldierNothing();
    return new MoveContextDesc(soldier_cursors::kMove, point);
}

GameObjectCommandDescPtr Soldier::GetCursorCommandDesc(const math::vec3& point) {
    return OfferMove(point);
}

// Sorts the target by alliance and hands it to the enemy, neutral or ally rules. The order of the
// tests matters: the soldier himself and bare ground must be gone before alliances are read.
GameObjectCommandDescPtr Soldier::GetContextCommandDesc(GameObjectPtr target,
                                                        const math::vec3& pickStart,
                                                        const math::vec3& pickPoint) {
    if (target.get() == this) return SoldierNothing();
    if (!target || target->Id == 0) {
        // Bare ground depends on whether the soldier is free to move, not on IsPointPassable as in
        // OfferMove.
        if (GetMoveAbility() == kMoveAbilityFree)
            return new MoveContextDesc(soldier_cursors::kMove, pickPoint);
        return SoldierNothing();
    }
    const std::int32_t ours = SoldierAllianceOf(*this);
    const std::int32_t theirs = SoldierAllianceOf(*target);
    // Both sides need an alliance to be enemies: 1 against 2 is hostile, 1 against 0 goes on to
    // the neutral rules.
    if (ours != 0 && theirs != 0 && ours != theirs)
        return OfferAgainstEnemy(target, pickStart, pickPoint);
    if (theirs == 0) return OfferForNeutral(target, pickPoint);
    if (!IsAlly(*target)) return SoldierNothing();
    return OfferForAlly(target, pickPoint);
}

GameObjectCommandDescPtr Soldier::OfferAgainstEnemy(const GameObjectPtr& target,
                                                    const math::vec3& pickStart,
                                                    const math::vec3& pickPoint) {
    // Asked before CanFire, so a soldier who cannot shoot may still storm a building.
    if (target->Category == House::kCategory)
        return new StormHouseContextDesc(soldier_cursors::kStorm, target);
    if (!CanFire()) return SoldierNothing();
    int zone = -1;
    math::vec3 hit;
    // The pick ray must strike a part of the target, and gun 0 must be able to fire at that very
    // spot.
    if (!target->HitTestParts(pickStart, pickPoint, zone, hit) || !CanGunFireAt(hit, 0))
        return SoldierNothing();
    // The hit is stored in the target's own space, so it names the same spot on the body after the
    // target moves or turns.
    if (HasDirectFireGun())
        return new AttackObjectContextDesc(
            soldier_cursors::kAttackObject, target,
            math::TransformCoord(hit, target->CurrentState().Transformation.GetInverse()));
    // Without a direct-fire gun the order is for the place: it keeps the world point and no
    // target.
    if (HasBallisticFireGun())
        return new AttackPlaceContextDesc(soldier_cursors::kAttackPlace, hit);
    return SoldierNothing();
}

GameObjectCommandDescPtr Soldier::OfferForNeutral(const GameObjectPtr& target,
                                                  const math::vec3& pickPoint) {
    if (const Unit* unit = AsUnit(target.get())) {
        // Only crew seats count here, and a unit held by a parent is not offered for boarding.
        if (unit->HasFreeCrewSeat() && unit->CanBeCrew(*this) && !unit->Parent &&
            IsSelectable(*unit))
            return SoldierBoard(target);
        return OfferMove(pickPoint);
    }
    if (AsHouse(target.get()) != nullptr)
        return HasRoomFor(*target) ? SoldierBoard(target) : OfferMove(pickPoint);
    // Unlike a house, a trench is offered without asking for free places.
    if (dynamic_cast<const objects::Trench*>(target.get()) != nullptr) return SoldierBoard(target);
    const bool damagedBridge =
        target->Category == Bridge::kCategory && target->Health < target->GetMaxHealth();
    const bool obstacle = dynamic_cast<const Obstacle*>(target.get()) != nullptr;
    // A positive MineScanTime is what marks a soldier able to do this work. Others fall through to
    // the supply test and then to a move.
    if ((damagedBridge || obstacle) && GetSoldierDesc().SapperDesc.MineScanTime > 0)
        return new RepairByKindContextDesc(soldier_cursors::kSapperWork, target);
    const UnitDesc& desc = GetUnitDesc();
    // One missing round of either kind is enough: 29 of 30 offers a refill, while a full soldier
    // just gets a move. The source must hold at least one unit of ammunition.
    if (target->GetDesc().SupplyType == supply_types::kAmmo && target->Ammo >= 1 &&
        (GetAmmo1() < desc.Armament.Ammo1 || GetAmmo2() < desc.Armament.Ammo2))
        return new SupplyFromContextDesc(soldier_cursors::kSupplyFrom, target);
    return OfferMove(pickPoint);
}

GameObjectCommandDescPtr Soldier::OfferForAlly(const GameObjectPtr& target,
                                               const math::vec3& pickPoint) {
    Unit* unit = AsUnit(target.get());
    if (unit == nullptr) {
        // A full house, or an object that is neither unit nor house, ends as a move to the picked
        // point.
        return HasRoomFor(*target) ? SoldierBoard(target) : OfferMove(pickPoint);
    }
    const bool damaged = unit->Health < unit->GetMaxHealth();
    if (!unit->IsInfantry()) {
        // Either kind of seat will do, but he must also be fit for that kind.
        const bool seat = (unit->HasFreePassengerSeat() && unit->CanBePassenger(*this)) ||
                          (unit->HasFreeCrewSeat() && unit->CanBeCrew(*this));
        // Boarding is limited to units of the same player, so another ally's vehicle is never
        // offered. It also comes before repair: a damaged vehicle with a free seat offers boarding
        // first.
        if (!unit->Parent && !(unit->MovingFlags & moving_flags::kSwitching) &&
            IsSelectable(*unit) && seat && unit->PlayerId == PlayerId)
            return SoldierBoard(target);
        if ((AvailableOrders & SoldierOrderBits::kRepair) && damaged)
            return new RepairContextDesc(soldier_cursors::kRepair, target);
    } else if ((AvailableOrders & SoldierOrderBits::kHeal) && damaged) {
        return new HealContextDesc(soldier_cursors::kHeal, target);
    }
    // Cannons are not followed; one that offered neither a seat nor repair gets a plain move.
    if (unit->IsCannon()) return OfferMove(pickPoint);
    return new FollowContextDesc(soldier_cursors::kFollow, target);
}

} // namespace objects
