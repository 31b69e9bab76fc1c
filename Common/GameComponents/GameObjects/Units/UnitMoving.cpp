// Starting and stopping a unit's movement and the ability codes its orders ask before moving.
// The tick that drives a movement between them belongs to the moving state machine.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <boost/format.hpp>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Units/PathGeometry.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridMap.h"
#include "Common/GameComponents/Map/Path.h"

namespace objects {

namespace {

// The names the trace lines give the moving states, index = state.
constexpr const wchar_t* kMovingStateLogNames[UMS_Count] = {
    L"Stopped",      L"Pathfinding", L"PathfindingFailed", L"PathBlocked", L"ReachedGoal",
    L"Accelerating", L"Slowdown",    L"NewCommand",        L"Braking",     L"Suspended",
    L"Suspending",   L"Turning",     L"TurningOnPlace",    L"Moving",      L"IdleMoving"};

constexpr std::int32_t kCallbackArrived = 2;
constexpr std::int32_t kCallbackStopped = 4;
constexpr std::int32_t kCallbackCancelled = 8;
// A waypoint this close to the unit on both ground axes lies straight ahead.
constexpr float kWaypointTolerance = 0.5f;
// A unit that turns all round drives off without turning up to this angle (72 degrees).
constexpr float kAllRoundDriveAngle = 0.4f * math::PI;

// Whether the ground at the point gives the unit any speed (beyond the map: land's).
bool GroundGivesSpeedAt(const Unit& unit, const math::vec3& point) {
    const std::int32_t terrain = map::GameMap::Instance().GetTerrainType(point);
    return std::fabs(unit.GetUnitDesc().GetTerrainSpeedFactor(terrain) * unit.SpeedFactor) >
           math::EPSILON;
}

} // namespace

std::int32_t Unit::GetMoveAbility() const {
    if ((MovingFlags & (moving_flags::kSwitching | moving_flags::kHeld)) || !CanMove())
        return kMoveAbilityNotNow;
    if (GameObjectFlags & (object_flags::kCrew | object_flags::kPassenger))
        return kMoveAbilityContained;
    if (GetDesc().Fuel <= 0) return kMoveAbilityFree;
    return Fuel <= math::EPSILON ? kMoveAbilityNoFuel : kMoveAbilityFree;
}

bool Unit::CanNeverReach(const math::vec3& point) const {
    // Airplanes are not held to the ground.
    if (GameObjectFlags & object_flags::kAir) return false;
    map::GameMap& gameMap = map::GameMap::Instance();
    const math::vec3 here = GetPosition();
    if (GameObjectFlags & object_flags::kNaval) {
        // Nor does a naval unit leave its water for ground that gives it no speed (UpdateSpeed;
        // beyond the map counts as land): a point there, a submarine's ashore, lies beyond
        // every movement of its.
        return GroundGivesSpeedAt(*this, here) && !GroundGivesSpeedAt(*this, point);
    }
    // A land unit on the map stays on it (UpdateSpeed).
    if (!gameMap.IsInside(here)) return false;
    if (!gameMap.IsInside(point)) return true;
    // Nor does any path lead into water deeper than the unit may enter (a player may point at
    // the sea): from ground it may stand on, it would walk to the shore and start again there
    // for ever.
    const map::Cell* target = gameMap.GetGridMap().PeekCellAtPoint(point);
    const map::Cell* under = gameMap.GetGridMap().PeekCellAtPoint(here);
    return target && under && IsTooDeep(CellWaterDepth(*target)) &&
           !IsTooDeep(CellWaterDepth(*under));
}

bool Unit::FindsNoWayOn(const math::vec3& point) {
    // Airplanes are not judged by a search over the grid; a ship is, by its own steps (the
    // water's depth).
    if (GameObjectFlags & object_flags::kAir) return false;
    map::GridMap& grid = map::GameMap::Instance().GetGridMap();
    const math::vec3 here = NextState().Transformation.GetPosition();
    // Without cells to search between, or with the searches spent for now, nothing is known.
    if (!grid.PeekCellAtPoint(here) || !grid.PeekCellAtPoint(point) || grid.GetRequestBudget() < 1)
        return false;
    const map::PathPtr path = FindPath(here, point, false);
    return !path || path->IsEmpty();
}

bool Unit::FindsWayOnOnceUnitsDriveOff(const math::vec3& point) {
    map::GridMap& grid = map::GameMap::Instance().GetGridMap();
    const math::vec3 here = NextState().Transformation.GetPosition();
    // A spent search finds nothing whatever stands round the unit: nothing is known.
    if (!grid.PeekCellAtPoint(here) || !grid.PeekCellAtPoint(point) ||
        grid.GetRequestBudget() < 1 || grid.GetExpansionBudget() < 1)
        return true;
    const map::PathPtr path = FindPath(here, point, false, PathUnits::Unmoving);
    return path && !path->IsEmpty();
}

std::int32_t Unit::GetRotateAbility() const {
    if (MovingFlags & (moving_flags::kSwitching | moving_flags::kHeld)) return kMoveAbilityNotNow;
    if (!CanRotate()) return kMoveAbilityNoRotation;
    if (GameObjectFlags & (object_flags::kCrew | object_flags::kPassenger))
        return kMoveAbilityContained;
    if (GetDesc().Fuel <= 0) return kMoveAbilityFree;
    return Fuel <= math::EPSILON ? kMoveAbilityNoFuel : kMoveAbilityFree;
}

void Unit::StartMoving(const math::vec3& point, float distance, bool notify) {
    if (!IsOutside()) return;
    if (notify)
        Callbacks |= callback_kinds::kMoving;
    else
        Callbacks &= ~callback_kinds::kMoving;
    ClearContainer();
    UnitState& next = NextUnitStateRef();
    next.RouteDestination = point;
    DistanceToDest = std::max(GetUnitDesc().DistanceToDestination, distance);
    PathRetryCount = 0;
    MovingFlags |= moving_flags::kMoving;
    MovingFlags &= ~moving_flags::kGroupMove;
    StopWholeUnitGuns();
    if (notify) MovingFlags &= ~moving_flags::kHeld;
    if (!(MovingFlags & moving_flags::kHeld)) SetMovingState(next, UMS_Accelerating);
}

void Unit::StartGroupMoving(const math::vec3& point, float distance) {
    if (!IsOutside()) return;
    Callbacks |= callback_kinds::kMoving;
    ClearContainer();
    UnitState& next = NextUnitStateRef();
    next.RouteDestination = point;
    DistanceToDest = std::max(GetUnitDesc().DistanceToDestination, distance);
    PathRetryCount = 0;
    MovingFlags |= moving_flags::kMoving | moving_flags::kGroupMove;
    StopWholeUnitGuns();
    SetMovingState(next, UMS_Accelerating);
}

void Unit::TurnTo(const math::vec3& point, bool notify) {
    if (notify)
        Callbacks |= callback_kinds::kTurning;
    else
        Callbacks &= ~callback_kinds::kTurning;
    ClearFollowUnit();
    UnitState& next = NextUnitStateRef();
    next.TurnTarget = point;
    const UnitDesc& desc = GetUnitDesc();
    next.MaxTurnSpeed = desc.MaxTurnSpeed * TurnFactor;
    next.TurnAcceleration = desc.TurnAcceleration * TurnFactor;
    MovingFlags &= ~moving_flags::kAlternativeTraces;
    next.RequiredSpeed = 0.0f;
    MovingFlags |= moving_flags::kSpeedStop;
    SetMovingState(next, UMS_TurningOnPlace);
    MovingFlags &= ~moving_flags::kTurnStop;
    StartEngine();
    MovingFlags |= moving_flags::kMoving | moving_flags::kSteering;
    // Turning for another reason than aiming ends the firing.
    if (AimingWholeUnitState == kAimingWholeUnitNone) AbortFiring();
}

std::optional<math::vec3> Unit::DrawRandomPoint(const std::vector<std::int32_t>& leaves) {
    map::GameMap& gameMap = map::GameMap::Instance();
    const std::int32_t leafCount = gameMap.GetObjectTree().GetLeafCount();
    std::vector<std::int32_t> onMap;
    for (const std::int32_t leaf : leaves) {
        if (leaf >= 0 && leaf < leafCount) onMap.push_back(leaf);
    }
    if (onMap.empty()) return std::nullopt;
    math::RandomGenerator& random = math::GetGameRandom();
    const std::int32_t chosen = onMap[random.Next(static_cast<std::int32_t>(onMap.size()))];
    auto spread = [&random] {
        return (static_cast<float>(random.Next(32767)) * 32769.0f / 536870912.0f - 1.0f) * 16.0f;
    };
    const float dz = spread();
    const float dx = spread();
    const math::vec3 centre = gameMap.GetObjectLeaf(chosen).Box.Origin;
    return math::vec3(centre.x + dx, centre.y, centre.z + dz);
}

void Unit::MoveToRandomPoint(const std::vector<std::int32_t>& leaves) {
    if (!IsOutside()) return;
    const std::optional<math::vec3> point = DrawRandomPoint(leaves);
    if (!point) {
        // Nowhere to go: the movement fails at once instead of waiting for ever.
        Callbacks &= ~callback_kinds::kMoving;
        OnCallback(callback_kinds::kMoving, kCallbackStopped, 0);
        return;
    }
    Callbacks |= callback_kinds::kMoving;
    ClearContainer();
    UnitState& next = NextUnitStateRef();
    next.RouteDestination = *point;
    DistanceToDest = GetUnitDesc().DistanceToDestination;
    PathRetryCount = 0;
    MovingFlags |= moving_flags::kMoving;
    MovingFlags &= ~moving_flags::kGroupMove;
    StopWholeUnitGuns();
    SetMovingState(next, UMS_Accelerating);
}

void Unit::SetMovingState(UnitState& state, std::int32_t value) {
    state.MovingState = value;
    MarkStateChanged();
    if (GameObjectFlags & object_flags::kTrace) {
        const wchar_t* name = value >= 0 && value < UMS_Count ? kMovingStateLogNames[value] : L"?";
        debug::Log(boost::wformat(L"UnitState(%i,%i): %s") % state.Epoch % Id % name);
    }
}

bool Unit::ArrivedNear(const UnitState& state) const {
    const math::vec3 offset = state.RouteDestination - state.Transformation.GetPosition();
    const float distance = math::vec2(offset.x, offset.z).Length();
    return static_cast<float>(PathRetryCount + 1) * DistanceToDest > distance;
}

void Unit::StopMovingAndNotify() {
    if (!(MovingFlags & moving_flags::kMoving)) return;
    UnitState& next = NextUnitStateRef();
    SetPath(nullptr);
    SetMovingState(next, UMS_Braking);
    MovingFlags &= ~(moving_flags::kDriving | moving_flags::kSteering |
                     moving_flags::kAlternativeTraces | moving_flags::kGroupMove);
    next.RequiredSpeed = 0.0f;
    next.RequiredTurnSpeed = 0.0f;
    MovingFlags |= moving_flags::kSpeedStop | moving_flags::kTurnStop;
    PathObstacles.clear();
    const std::int32_t result = ArrivedNear(next) ? kCallbackArrived : kCallbackStopped;
    if (Callbacks & callback_kinds::kTurning) {
        Callbacks &= ~callback_kinds::kTurning;
        OnCallback(callback_kinds::kTurning, result, 0);
    }
    if (Callbacks & callback_kinds::kMoving) {
        Callbacks &= ~callback_kinds::kMoving;
        OnCallback(callback_kinds::kMoving, result, 0);
    }
    MovingFlags &= ~moving_flags::kMoving;
    RuntimeFlags &= ~runtime_flags::kAssault;
}

void Unit::StopMoving() {
    if (GameObjectFlags & object_flags::kTrace)
        debug::Log(boost::wformat(L"Unit(%i,%i) Stopped") % NextState().Epoch % Id);
    NotifyMovingCallback();
}

void Unit::NotifyMovingCallback() {
    if (Callbacks & callback_kinds::kMoving) {
        Callbacks &= ~callback_kinds::kMoving;
        OnCallback(callback_kinds::kMoving, kCallbackCancelled, 0);
    }
    StopMovingAndNotify();
}

float Unit::GetAngleTo(const UnitState& state, const math::vec3& point, float tolerance) {
    const math::vec3 local = point.Transformed(state.Transformation.GetInverse());
    if (std::fabs(local.x) <= tolerance && std::fabs(local.z) <= tolerance) return 0.0f;
    return -std::atan2(local.z, local.x);
}

math::vec3 Unit::GetForwardDirection(const UnitState& state) {
    return math::TransformNormal(math::vec3::UNIT_X, state.Transformation.GetMatrix());
}

void Unit::SetWaypointEverywhere(const math::vec3& point) {
    CurrentUnitStateRef().SetWaypoint(point);
    NextUnitStateRef().SetWaypoint(point);
}

std::int32_t Unit::ClassifyWaypointTurn(const UnitState& state) const {
    const UnitDesc& desc = GetUnitDesc();
    const float angle = std::fabs(GetAngleTo(state, state.Waypoint, kWaypointTolerance));
    const float destination =
        GroundDistance(state.Transformation.GetPosition(), state.RouteDestination);
    // Far behind with the destination close: backing up beats turning round.
    if (angle > desc.BackMovingAngle + math::EPSILON &&
        destination < kDestinationRadiusFactor * ObstacleRadius)
        return kDriveBackward;
    if (angle > math::HALF_PI + math::EPSILON && (GameObjectFlags & object_flags::kNaval) &&
        !(GameObjectFlags & object_flags::kStrategic) && CanBoardSoldier(*this))
        return kDriveBackward;
    if (desc.FullTurn && angle > kAllRoundDriveAngle) return kTurnFirst;
    return desc.AngleToDestination > angle + math::EPSILON ? kDriveForward : kTurnFirst;
}

void Unit::StartAlongPath(UnitState& state, const map::PathPtr& path, bool skipCheck) {
    // A path without points leads nowhere: the movement keeps its state.
    if (!path || path->IsEmpty()) return;
    state.SetWaypoint(path->GetPoints().front().Position);
    const std::int32_t mode = ClassifyWaypointTurn(state);
    if (!(MovingFlags & moving_flags::kHeld) && !skipCheck && RequestPath(true)) {
        state.RequiredSpeed = 0.0f;
        state.RequiredTurnSpeed = 0.0f;
        MovingFlags |= moving_flags::kSpeedStop | moving_flags::kTurnStop;
        return;
    }
    const UnitDesc& desc = GetUnitDesc();
    const std::int32_t terrain = Rocking.TerrainType;
    const UnitDesc::TerrainDescriptor& ground = desc.GetTerrainDescriptor(terrain);
    state.MaxTurnSpeed = desc.MaxTurnSpeed * TurnFactor;
    state.TurnAcceleration = desc.TurnAcceleration * TurnFactor;
    state.Acceleration = SpeedFactor * ground.MaxAcceleration;
    MovingFlags |= moving_flags::kSteering;
    MovingFlags &= ~moving_flags::kTurnStop;
    StartEngine();
    SetTracksFlag();
    StartTraces(terrain);
    if (mode == kTurnFirst) {
        state.RequiredSpeed = 0.0f;
        MovingFlags |= moving_flags::kSpeedStop;
        state.MaxSpeed = 0.0f;
        SetMovingState(state, UMS_Turning);
    } else {
        state.MaxSpeed = SpeedFactor * ground.MaxSpeed;
        MovingFlags |= moving_flags::kDriving;
        MovingFlags &= ~moving_flags::kSpeedStop;
        SetMovingState(state, UMS_Moving);
        if (mode == kDriveBackward) MovingFlags |= moving_flags::kAlternativeTraces;
    }
    // The units around are looked at again at once.
    NextObstacleTick = state.Epoch;
}

} // namespace objects
