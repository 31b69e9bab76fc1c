// Following another unit and dragging a towed child along.
#include <cmath>

#include "Common/BaseComponents/Math/Angles.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/ObjectModel.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"

namespace objects {

namespace {

// The follow link is checked every so many ticks.
constexpr std::int32_t kFollowInterval = 15;
// The result UpdateFollow passes to NotifyMoving just before it sets out on a new move.
constexpr std::int32_t kTakenOverResult = 3;
// A folded tow bar swings the child this share of the way toward the tower's reverse
// heading per tick.
constexpr float kFoldedSwingKeep = 0.95f;

// Drops the height, so that the tow angles are measured on the ground plane.
math::vec2 Ground(const math::vec3& v) {
    return math::vec2(v.x, v.z);
}

// The connector locator's place in the unit's model, zero without a connector.
math::vec3 ConnectorPosition(const Unit& unit) {
    const int locator = unit.GetUnitDesc().ConnectorLocator;
    if (locator < 0) return math::vec3::ZERO;
    return unit.GetModel().GetLocatorPosition(locator);
}

} // namespace

// Shifts value by whole turns of 2 * half until it lies within half of reference: with half at pi,
// -3.0 near 3.0 becomes about 3.28. An infinite value or a zero half would keep the loops running
// for ever, so such input comes back unchanged.
float Unit::WrapNear(float reference, float value, float half) {
    if (!(half > 0.0f) || !std::isfinite(value) || !std::isfinite(reference)) return value;
    const float turn = 2.0f * half;
    while (value > reference + half)
        value -= turn;
    while (value < reference - half)
        value += turn;
    return value;
}

math::vec2 Unit::Normalize2D(const math::vec2& v) {
    return math::Normalized(v);
}

void Unit::UpdateFollow() {
    if (CheckSupplyDistance()) return;
    if (!FollowUnit) return;
    const std::int32_t tick = NextState().Epoch;
    // The timer holds the tick of the last check: after one at tick 100, the next comes at 115 at
    // the earliest.
    if (tick < FollowTimer + kFollowInterval) return;
    FollowTimer = tick;
    if (FollowUnit->IsDyingOrDead()) {
        FollowUnit.reset();
        StopMovingAndNotify();
        return;
    }
    const math::vec3 target = FollowUnit->CurrentState().Transformation.GetPosition();
    const float reach = FollowDistance * FollowDistance;
    const UnitState& next = NextUnitState();
    bool start = false;
    if (MovingFlags & moving_flags::kMoving) {
        // On the move, the end of the route is measured against the followed unit, not the
        // follower's own place: a route that still ends within reach of it is kept, unless its
        // path is blocked or was not found.
        const math::vec3 offset = next.RouteDestination - target;
        start = offset.LengthSquared() > reach || next.MovingState == UMS_PathBlocked ||
                next.MovingState == UMS_PathfindingFailed;
    } else {
        const math::vec3 offset = CurrentState().Transformation.GetPosition() - target;
        start = offset.LengthSquared() > reach;
    }
    if (!start) return;
    ResetAimingWholeUnit();
    NotifyMoving(kTakenOverResult);
    // Without free movement no move starts, but the follow link stays, so a later check can try
    // again.
    if (GetMoveAbility() == kMoveAbilityFree) StartMoving(target, FollowDistance, false);
}

// Places the child for the next tick from the tower's next transformation and the child's current
// one, so the tower's own step must be worked out first.
void Unit::DragChild() {
    if (!Child) return;
    Unit& child = *Child;
    const UnitState& towerNext = NextUnitState();
    const UnitState& towerCurrent = CurrentUnitState();
    UnitState& childNext = child.NextUnitStateRef();
    const UnitState& childCurrent = child.CurrentUnitState();

    const math::vec3 towerLocator = ConnectorPosition(*this);
    const math::vec3 childLocator = ConnectorPosition(child);
    const math::vec3 towerHitch = towerLocator.Transformed(towerNext.Transformation.GetMatrix());
    const math::vec3 childHitch = childLocator.Transformed(childCurrent.Transformation.GetMatrix());
    const math::vec3 childPlace = childCurrent.Transformation.GetPosition();
    const math::vec2 bar = Ground(childHitch - childPlace);
    const float toTower =
        math::AngleBetween2D(bar, Ground(towerNext.Transformation.GetPosition() - childPlace));
    const float toHitch = math::AngleBetween2D(bar, Ground(towerHitch - childPlace));
    // Connector lengths of 3 on the tower and 4 on the child give a limit of atan(0.75), about
    // 0.64 radians.
    const float childReach = childLocator.Length();
    // A child without a connector length can only be pulled straight.
    const float limit =
        childReach > math::EPSILON ? std::atan(towerLocator.Length() / childReach) : math::HALF_PI;

    math::vec3 position = childNext.Transformation.GetPosition();
    float heading = childNext.Transformation.GetHeading();
    // Within the limit the child is pulled along behind its hitch; beyond it the bar counts as
    // folded.
    if (std::fabs(toTower - toHitch) <= limit) {
        const math::vec3 pull = towerHitch - childPlace;
        const float length = pull.Length();
        // Moves the child along the pull until its distance to the tower's hitch equals its bar
        // length: with 5 to the hitch and a bar of 4, it moves 1. The check avoids a division by
        // zero.
        if (length > math::EPSILON)
            position += pull * ((length - (childHitch - childPlace).Length()) / length);
        heading = math::NormalizeAngle(heading + toHitch);
    } else {
        const float turn =
            towerNext.Transformation.GetHeading() - towerCurrent.Transformation.GetHeading();
        math::mat4x4 rotation;
        rotation.RotationAxis(math::vec3::UNIT_Y, turn);
        position += math::TransformNormal(towerHitch - childHitch, rotation);
        const float own = childCurrent.Transformation.GetHeading();
        // Wrapped to within half a turn of the child's own heading, so that the blend below swings
        // it the shorter way.
        const float reverse =
            WrapNear(own, towerNext.Transformation.GetHeading() - math::PI, math::PI);
        // Each tick closes a twentieth of the gap: from 1.0 toward 2.0 the heading becomes 1.05.
        heading = math::NormalizeAngle(reverse + (own - reverse) * kFoldedSwingKeep);
    }
    childNext.Transformation.Set(position, childNext.Transformation.GetUp(), heading);
    child.MovingFlags |= moving_flags::kMovedThisTick | moving_flags::kTurnedThisTick;
    child.MarkTransformChanged();
    child.FixPlacementWithRender();
}

} // namespace objects
