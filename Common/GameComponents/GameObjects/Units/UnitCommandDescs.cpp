// Which order a unit offers under the cursor, on a click, for a picked object and on its order
// panel. Nothing here changes the unit: the rules only ask.
#include <cstdint>
#include <vector>

#include "Common/GameComponents/GameObjects/Orders/CommandDescs.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"

namespace objects {

namespace {

// Qualified, not imported: in a unity batch an imported name would reach other files.
namespace cursors = command_cursors;

// EnabledOrders: the unit may be sent somewhere now.
constexpr std::uint32_t kMoveOrderEnabled = 0x2;

GameObjectCommandDescPtr NothingToOrder() {
    return new NoOrderCursorDesc(cursors::kNothing);
}

GameObjectCommandDescPtr MoveTo(const math::vec3& point) {
    return new MoveContextDesc(cursors::kMove, point);
}

// A null pointer and an object with Id 0 are treated alike: the callers then handle the click as
// one on bare ground.
bool IsNullObject(const GameObjectPtr& object) {
    return !object || object->Id == 0;
}

// An object without an owner gets 0, the same value as one whose owner has AllianceId 0, so the
// rules below treat both as neutral.
std::int32_t AllianceOf(const GameObject& object) {
    return object.GetPlayer() ? object.GetPlayer()->AllianceId : 0;
}

// Below any of its maxima of ammunition.
bool IsShortOfAmmunition(const GameObject& object) {
    return object.GetAmmo1() < object.GetMaxAmmo1() || object.GetAmmo2() < object.GetMaxAmmo2() ||
           object.Ammo < object.GetMaxAmmo();
}

bool IsDamaged(const GameObject& object) {
    return object.Health < object.GetMaxHealth();
}

bool IsInfantryObject(const GameObject& object) {
    return (object.GameObjectFlags & object_flags::kSoldier) != 0;
}

} // namespace

// The move order has to be enabled and the point passable; otherwise the cursor shows that nothing
// can be ordered.
GameObjectCommandDescPtr Unit::GetCursorCommandDesc(const math::vec3& point) {
    if ((EnabledOrders & kMoveOrderEnabled) && IsPointPassable(point)) return MoveTo(point);
    return NothingToOrder();
}

GameObjectCommandDescPtr Unit::GetContextCommandDesc(GameObjectPtr target,
                                                     const math::vec3& pickStart,
                                                     const math::vec3& pickPoint) {
    // Tested before anything else, since the unit would otherwise pass as its own friendly target.
    if (target.get() == this) return NothingToOrder();
    if (IsNullObject(target)) {
        // On bare ground the move ability is asked as well as the order bit, so a unit that is not
        // free to move offers nothing here.
        if ((EnabledOrders & kMoveOrderEnabled) && GetMoveAbility() == kMoveAbilityFree)
            return MoveTo(pickPoint);
        return NothingToOrder();
    }
    const std::int32_t ours = AllianceOf(*this);
    const std::int32_t theirs = AllianceOf(*target);
    // Enemies need two nonzero alliances that differ: 1 against 2 is an enemy. With ours 0 and
    // theirs 2 the test fails, and GetFriendlyContextDesc decides through IsAlly.
    if (ours != 0 && theirs != 0 && ours != theirs)
        return GetEnemyContextDesc(target, pickStart, pickPoint);
    // A neutral target may be a depot. Here the target's SupplyType counts and this unit is the
    // one that takes; in GetFriendlyContextDesc the roles are the other way round.
    if (theirs == 0) {
        if (CanMove()) {
            const GameObjectDesc& depot = target->GetDesc();
            if (depot.SupplyType == kSupplyAmmunition && target->Ammo > 0 &&
                IsShortOfAmmunition(*this))
                return new SupplyFromContextDesc(cursors::kSupplyFrom, target);
            if (depot.SupplyType == kSupplyFuel && target->Fuel > 0.0f && Fuel < GetMaxFuel())
                return new RefuelFromContextDesc(cursors::kRefuelFrom, target);
        }
        // Reached also when the depot is empty, the unit is full or the unit cannot move; the
        // click then counts as one on the ground under the object.
        return IsPointPassable(pickPoint) ? MoveTo(pickPoint) : NothingToOrder();
    }
    return GetFriendlyContextDesc(target, pickPoint);
}

GameObjectCommandDescPtr Unit::GetEnemyContextDesc(const GameObjectPtr& target,
                                                   const math::vec3& pickStart,
                                                   const math::vec3& pickPoint) {
    if (!CanFire()) return NothingToOrder();
    int zone = -1;
    math::vec3 hit;
    // The pick ray must really meet a part of the target. The zone and hit point it fills in are
    // used only after success.
    if (!target->HitTestParts(pickStart, pickPoint, zone, hit)) return NothingToOrder();
    // The hit point in the target's own frame, so that it still names the same spot on the target
    // after the target has moved or turned.
    const math::vec3 onTarget =
        math::TransformCoord(hit, target->CurrentState().Transformation.GetInverse());

    Armament::FireRangeTest test;
    test.RangeFactor = GetFireRangeFactor();
    // A unit that can turn may bring its gun to bear, so the gun's sector does not rule the target
    // out.
    test.SkipSectorTest = CanRotate();
    test.ReportRequiredRange = GetMoveAbility() == kMoveAbilityFree;
    float range = 0.0f;
    const std::int32_t gun = Armament.ChooseGun(
        *target, ToOwnerFrame(hit, CurrentState().Transformation.GetMatrix()), range, true, test);
    // ChooseGun answers with a gun or with one of the reasons below. Out of range still gives an
    // order, to approach and attack; the other reasons give a cursor that explains the refusal or
    // no order at all. A chosen gun falls to the default and goes on.
    switch (gun) {
        case Armament::kTargetOutOfRange:
            return new ApproachAttackContextDesc(cursors::kApproachAttack, target, onTarget);
        case Armament::kNoFireMode:
            return new NoFireModeCursorDesc(cursors::kNoFireMode);
        case Armament::kTargetTooFar:
            return new TooFarCursorDesc(cursors::kTooFar);
        case Armament::kNoGunChosen:
        case Armament::kAllShortOfCrew:
        case Armament::kAllOutOfAmmo:
        case Armament::kNoGunAvailable:
            return NothingToOrder();
        default:
            break;
    }
    // The choice between a direct and a ballistic attack measures the desc's first gun.
    const std::vector<GunDescriptor>& guns = GetUnitDesc().Armament.GunDescs;
    // Measured between the two positions, not to the hit point. The comparison below is strict: at
    // a distance of 300 a DirectMaxRadius of 300 is not enough, and the ballistic attack is tried
    // instead.
    const float distance = (GetPosition() - target->GetPosition()).Length();
    if (HasDirectFireGun() && !guns.empty() && guns.front().DirectMaxRadius > distance)
        return new AttackObjectContextDesc(cursors::kAttackObject, target, onTarget);
    // A ballistic attack is aimed at the picked point and does not carry the target.
    if (HasBallisticFireGun()) return new AttackPlaceContextDesc(cursors::kAttackPlace, pickPoint);
    return NothingToOrder();
}

GameObjectCommandDescPtr Unit::GetFriendlyContextDesc(const GameObjectPtr& target,
                                                      const math::vec3& pickPoint) {
    if (!IsAlly(*target) || !CanMove()) return NothingToOrder();
    auto* unit = dynamic_cast<Unit*>(target.get());
    // Among allies only units of Category 0 can be boarded, towed or served; for the rest the
    // click is a plain move.
    if (target->Category != 0 || unit == nullptr) return MoveTo(pickPoint);

    // Boarding and towing need the same player, not merely an ally. Boarding is tested first, so
    // it wins where both would do.
    if (PlayerId == target->PlayerId) {
        if (unit->HasFreePassengerSeat() && (unit->ClassFlags & class_flags::kSelectable) &&
            unit->CanBePassenger(*this))
            return new BoardContextDesc(cursors::kBoard, target);
        // Two rail units may be connected even if one already has a tow link; otherwise both must
        // be without one.
        const bool bothOnRails = (GameObjectFlags & object_flags::kRail) &&
                                 (unit->GameObjectFlags & object_flags::kRail);
        if ((bothOnRails || (!HasTowLink() && !unit->HasTowLink())) &&
            (AbilityFlags & ability_flags::kCanTow) &&
            (unit->AbilityFlags & ability_flags::kCanBeTowed))
            return new ConnectContextDesc(cursors::kConnect, target);
    }

    // What this unit itself can supply decides here. A case whose conditions fail ends in the move
    // order below.
    switch (GetDesc().SupplyType) {
        case kSupplyFuel:
            if (Fuel > 0.0f && unit->Fuel < unit->GetMaxFuel())
                return new RefuelContextDesc(cursors::kRefuel, target);
            break;
        // A medic heals damaged infantry and, through the fall into the next case, also repairs
        // damaged units that are not infantry.
        case kSupplyMedic:
            if (Ammo > 0 && IsInfantryObject(*unit) && IsDamaged(*unit))
                return new HealContextDesc(cursors::kHeal, target);
            [[fallthrough]];
        case kSupplyRepair:
            if (Ammo > 0 && !IsInfantryObject(*unit) && IsDamaged(*unit))
                return new RepairContextDesc(cursors::kRepair, target);
            break;
        case kSupplyAmmunition:
            // A unit that has a Parent is not offered ammunition.
            if (Ammo > 0 && !unit->Parent && IsShortOfAmmunition(*unit))
                return new SupplyContextDesc(cursors::kSupply, target);
            break;
        default:
            break;
    }
    return MoveTo(pickPoint);
}

GameObjectCommandDescPtr Unit::GetObjectCommandDesc(GameObjectPtr target, const math::vec3& point) {
    // This rule and the ones below answer null for no order, where the context rules above return
    // a cursor desc.
    if (!(GameObjectFlags & object_flags::kStrategic) || target.get() == this) return nullptr;
    if (IsNullObject(target)) {
        // Moving comes first; firing at the place is offered only when the unit cannot go there.
        if (CanMove() && IsPointPassable(point))
            return new MoveContextDesc(cursors::kOrderPanel, point);
        if (HasBallisticFireGun() && CanGunFireAt(point, 0))
            return new AttackPlaceContextDesc(cursors::kOrderPanel, point);
        return nullptr;
    }
    if (!target->GetPlayer() || !IsEnemyOf(*target->GetPlayer()) || !CanFire()) return nullptr;
    const math::vec3 world = target->GetPosition();
    if (!CanGunFireAt(world, 0)) return nullptr;
    if (HasDirectFireGun())
        return new AttackObjectContextDesc(cursors::kOrderPanel, target,
                                           target->GetBoundingCenter());
    if (HasBallisticFireGun()) return new AttackPlaceContextDesc(cursors::kOrderPanel, world);
    return nullptr;
}

// The list is built aside and swapped in, so whatever the caller had in it is replaced, with an
// empty list for a unit that is not strategic.
void Unit::GetOrderCommandDescs(CommandDescList& descs) {
    CommandDescList panel;
    if (GameObjectFlags & object_flags::kStrategic) {
        panel.push_back(new CancelOrderDesc(cursors::kOrderPanel, true));
        // The ability flag decides whether the order is on the panel at all, CanMove whether it is
        // enabled. Firing below is split in the same way.
        if (AbilityFlags & ability_flags::kCanMove)
            panel.push_back(new MoveOrderDesc(cursors::kOrderPanel, CanMove()));
        if (AbilityFlags & ability_flags::kCanFire) {
            const bool canFire = CanFire();
            if (HasDirectFireGun())
                panel.push_back(new AttackObjectOrderDesc(cursors::kOrderPanel, canFire));
            panel.push_back(new AttackPlaceOrderDesc(cursors::kOrderPanel, canFire));
        }
    }
    descs.swap(panel);
}

} // namespace objects
