#include "Common/GameComponents/GameObjects/Units/PathObstacleCheck.h"

#include <algorithm>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/ObjectIdLists.h"
#include "Common/GameComponents/GameObjects/Units/PathGeometry.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"

namespace objects {

namespace {

// A vehicle on its own path is looked at within its radius, the checker's reach and this
// margin, times the scale (a ship's, any other unit's); near where it drives next (its
// waypoint, or this far ahead of it).
constexpr float kObstacleDrivingMargin = 4.0f;
constexpr float kObstacleShipScale = 32.0f;
constexpr float kObstacleScale = 4.0f;
constexpr float kObstacleLookAhead = 10.0f;
// The checker's reach: its radius and this, at most three radii.
constexpr float kObstacleReachMargin = 15.0f;
constexpr float kObstacleReachRadii = 3.0f;

bool ObstacleDrivesAlongPath(const Unit& unit) {
    const std::int32_t state = unit.NextUnitState().MovingState;
    return unit.GetPathRef() && unit.GetPathRef()->GetCount() >= 2 && !unit.IsCannon() &&
           (state == UMS_Moving || state == UMS_Turning || state == UMS_ReachedGoal);
}

} // namespace

PathObstacleCheck::PathObstacleCheck(Unit& unit, const math::vec3& position, float radius)
    : unit_(unit), position_(position), radius_(radius),
      reach_(std::min(radius + kObstacleReachMargin, kObstacleReachRadii * radius)),
      point_(position) {}

bool PathObstacleCheck::MayMeet(const Unit& other) const {
    // Every test of Check that finds a soldier or a vehicle in a vehicle's way asks for this
    // nearness.
    return unit_.IsInfantry() || Unit::IsNearSphere(other, point_, radius_);
}

void PathObstacleCheck::Check(GameObject& object) {
    Unit* other = AsUnit(&object);
    if (other == nullptr) return;
    // Aboard or carried, a unit stands nowhere; what flies is seen wherever it is.
    if (!(other->GameObjectFlags & object_flags::kAir) &&
        (!other->IsOutside() || other->GetHolder()))
        return;
    if (other->IsInfantry()) {
        CheckSoldier(*other);
    } else {
        CheckVehicle(*other);
    }
}

void PathObstacleCheck::CheckSoldier(Unit& soldier) {
    if (unit_.IsInfantry() || unit_.NextUnitState().MovingState == UMS_PathBlocked ||
        !Unit::IsNearSphere(soldier, point_, radius_))
        return;
    // Aside from the line the unit drives along, far enough to let it pass; or else a step on
    // along it.
    const math::vec3& stands = soldier.LastPosition;
    const math::vec3 foot = ProjectOntoLine(stands, position_, point_);
    math::vec3 aside = stands - foot;
    if (aside.Length() <= math::EPSILON)
        aside = -math::Cross(position_ - point_, math::vec3::UNIT_Y);
    const math::vec3 clear = foot + math::Normalized(aside) * (soldier.ObstacleRadius + radius_);
    if (soldier.IsPointPassable(clear)) {
        soldier.EscapeFrom(clear);
        return;
    }
    const math::vec3 onward = stands + math::Normalized(point_ - position_);
    if (soldier.IsPointPassable(onward)) soldier.EscapeFrom(onward);
}

void PathObstacleCheck::CheckVehicle(Unit& vehicle) {
    const bool suspended =
        (unit_.MovingFlags & (moving_flags::kSuspending | moving_flags::kSuspended)) != 0;
    if (suspended || !ObstacleDrivesAlongPath(vehicle)) {
        if (Unit::IsNearSphere(vehicle, point_, radius_)) AddObstacle(vehicle);
        return;
    }
    const math::vec3 heading = Unit::GetForwardDirection(vehicle.NextUnitState());
    if (unit_.IsInfantry()) {
        // A soldier keeps well clear of a vehicle on its way.
        if (Unit::IsNearSphere(vehicle, point_, 2.0f * reach_)) {
            AddObstacle(vehicle);
            hardBlock_ = true;
        }
        return;
    }
    const float scale =
        (unit_.GameObjectFlags & object_flags::kNaval) ? kObstacleShipScale : kObstacleScale;
    const float reach = (vehicle.ObstacleRadius + reach_ + kObstacleDrivingMargin) * scale;
    const float limit = reach * reach;
    const math::vec3 ahead = vehicle.LastPosition + heading * kObstacleLookAhead;
    if ((point_ - vehicle.NextUnitState().Waypoint).LengthSquared() > limit &&
        (point_ - ahead).LengthSquared() > limit)
        return;
    if (!Unit::IsNearSphere(vehicle, point_, radius_)) return;
    AddObstacle(vehicle);
    // Behind a vehicle going the same way there is no getting past.
    if (math::Dot(heading, Unit::GetForwardDirection(unit_.NextUnitState())) > 0.0f)
        hardBlock_ = true;
}

void PathObstacleCheck::AddObstacle(Unit& unit) {
    InsertById(obstacles_, GameObjectPtr(&unit));
}

} // namespace objects
