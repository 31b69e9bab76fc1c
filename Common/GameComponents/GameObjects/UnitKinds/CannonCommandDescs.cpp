// What a cannon offers under the cursor and on a click: a drag within reach of its crew, fire
// at an enemy or a place its first gun reaches, ammunition from a neutral depot beside it.
#include <vector>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/Orders/CommandDescs.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Cannon.h"

namespace objects {

namespace {

namespace gun_cursors = command_cursors;

// EnabledOrders: the gun may be dragged now.
constexpr std::uint32_t kCannonMoveEnabled = 0x2;
// A depot within this many of the gun's bounding radii serves it.
constexpr float kCannonDepotReach = 3.0f;

// An object without a player counts as alliance 0, the value the callers treat as neutral: neither
// friend nor enemy.
std::int32_t CannonAllianceOf(const GameObject& object) {
    return object.GetPlayer() ? object.GetPlayer()->AllianceId : 0;
}

} // namespace

bool Cannon::OffersDrag(const math::vec3& point) const {
    return (EnabledOrders & kCannonMoveEnabled) && HasDraggingCrew() &&
           (point - GetPosition()).Length() < GetCannonDesc().DraggingRange;
}

// Judges by the first gun alone and returns null when fire is not enabled or there are no guns.
// With a dead zone of 50 and a ballistic maximum of 600, a point at 30 gives the no-fire cursor,
// 50 to 600 give attack place, and 601 is too far.
GameObjectCommandDescPtr Cannon::FireRangeDesc(const math::vec3& point) const {
    if (!(EnabledOrders & order_bits::kFire)) return nullptr;
    const std::vector<GunDescriptor>& guns = GetUnitDesc().Armament.GunDescs;
    if (guns.empty()) return nullptr;
    const GunDescriptor& gun = guns.front();
    const float distance = (point - GetPosition()).Length();
    if (distance < (gun.CanFireDirect ? gun.DirectDeadZone : gun.BallisticDeadZone))
        return new NoFireModeCursorDesc(gun_cursors::kNoFireMode);
    if (distance > gun.BallisticMaxRadius) return new TooFarCursorDesc(gun_cursors::kTooFar);
    return new AttackPlaceContextDesc(gun_cursors::kAttackPlace, point);
}

// A drag goes before fire; a point within reach that is not passable falls through to the fire
// test.
GameObjectCommandDescPtr Cannon::GetCursorCommandDesc(const math::vec3& point) {
    if (OffersDrag(point) && IsPointPassable(point))
        return new MoveContextDesc(gun_cursors::kMove, point);
    return FireRangeDesc(point);
}

GameObjectCommandDescPtr Cannon::GetContextCommandDesc(GameObjectPtr target,
                                                       const math::vec3& pickStart,
                                                       const math::vec3& pickPoint) {
    const std::int32_t ours = CannonAllianceOf(*this);
    const std::int32_t theirs = target ? CannonAllianceOf(*target) : 0;
    // The test for 0 keeps two neutral objects from counting as allies.
    if (target.get() == this || (ours != 0 && theirs == ours))
        return new NoOrderCursorDesc(gun_cursors::kNothing);

    int zone = -1;
    math::vec3 hit;
    // Allies have returned above, so two non-zero alliances here mean an enemy. A non-zero theirs
    // also implies that target is not null.
    if (ours != 0 && theirs != 0 && CanFire() &&
        target->HitTestParts(pickStart, pickPoint, zone, hit)) {
        Armament::FireRangeTest test;
        test.RangeFactor = GetFireRangeFactor();
        // A gun that can turn is not held to its present firing sector.
        test.SkipSectorTest = CanRotate();
        float range = 0.0f;
        const std::int32_t gun = Armament.ChooseGun(
            *target, ToOwnerFrame(hit, CurrentState().Transformation.GetMatrix()), range, true,
            test);
        // The refusals are handled before the gun index is used; any other negative result falls
        // through to the offers below.
        if (gun == Armament::kNoFireMode) return new NoFireModeCursorDesc(gun_cursors::kNoFireMode);
        if (gun == Armament::kTargetTooFar) return new TooFarCursorDesc(gun_cursors::kTooFar);
        const std::vector<GunDescriptor>& guns = GetUnitDesc().Armament.GunDescs;
        const float distance = (GetPosition() - target->GetPosition()).Length();
        if (gun >= 0 && HasDirectFireGun() && !guns.empty() &&
            distance < guns.front().DirectMaxRadius) {
            // The hit is taken into the target's own frame, so the order names a spot on the
            // target and not on the map.
            const math::vec3 onTarget =
                math::TransformCoord(hit, target->CurrentState().Transformation.GetInverse());
            return new AttackObjectContextDesc(gun_cursors::kAttackObject, target, onTarget);
        }
        // Beyond direct range the order goes to the picked place, not to the object.
        if (gun >= 0 && HasBallisticFireGun())
            return new AttackPlaceContextDesc(gun_cursors::kAttackPlace, pickPoint);
    }

    const float distance = (pickPoint - GetPosition()).Length();
    // The reach is strict: with a bounding radius of 10 a depot picked at 29 serves the gun, one
    // at 30 does not.
    if (target && target->Id != 0 && theirs == 0 &&
        target->GetDesc().SupplyType == supply_types::kAmmo &&
        kCannonDepotReach * GetDesc().BoundingRadius > distance + math::EPSILON &&
        GetAmmo1() < GetMaxAmmo1())
        return new SupplyFromContextDesc(gun_cursors::kSupplyFrom, target);
    // Unlike the cursor, this asks for a free move ability and does not test whether the point is
    // passable.
    if (OffersDrag(pickPoint) && GetMoveAbility() == kMoveAbilityFree)
        return new MoveContextDesc(gun_cursors::kMove, pickPoint);
    return FireRangeDesc(pickPoint);
}

} // namespace objects
