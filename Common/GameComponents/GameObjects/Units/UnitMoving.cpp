// Starting and stopping a unit's movement and the ability codes its orders ask before moving.
// The tick that drives a movement between them belongs to the moving state machine.
#include <algorithm>

#include <boost/format.hpp>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"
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

} // namespace

std::int32_t Unit::GetMoveAbility() const {
    if ((MovingFlags & (moving_flags::kSwitching | moving_flags::kHeld)) || !CanMove())
        return kMoveAbilityNotNow;
    if (GameObjectFlags & (object_flags::kCrew | object_flags::kPassenger))
        return kMoveAbilityContained;
    if (GetDesc().Fuel <= 0) return kMoveAbilityFree;
    return Fuel <= math::EPSILON ? kMoveAbilityNoFuel : kMoveAbilityFree;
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
    if (notify) MovingFlags &= ~moving_flags::kHeld;
    if (!(MovingFlags & moving_flags::kHeld)) SetMovingState(next, UMS_Accelerating);
}

void Unit::StartGroupMoving(const math::vec3& point, float distance) {
    Callbacks |= callback_kinds::kMoving;
    ClearContainer();
    UnitState& next = NextUnitStateRef();
    next.RouteDestination = point;
    DistanceToDest = std::max(GetUnitDesc().DistanceToDestination, distance);
    PathRetryCount = 0;
    MovingFlags |= moving_flags::kMoving | moving_flags::kGroupMove;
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
}

void Unit::MoveToRandomPoint(const std::vector<std::int32_t>& leaves) {
    map::GameMap& gameMap = map::GameMap::Instance();
    const std::int32_t leafCount = gameMap.GetObjectTree().GetLeafCount();
    std::vector<std::int32_t> onMap;
    for (const std::int32_t leaf : leaves) {
        if (leaf >= 0 && leaf < leafCount) onMap.push_back(leaf);
    }
    if (onMap.empty()) return;
    math::RandomGenerator& random = math::GetGameRandom();
    const std::int32_t chosen = onMap[random.Next(static_cast<std::int32_t>(onMap.size()))];
    auto spread = [&random] {
        return (static_cast<float>(random.Next(32767)) * 32769.0f / 536870912.0f - 1.0f) * 16.0f;
    };
    const float dz = spread();
    const float dx = spread();
    const math::vec3 centre = gameMap.GetObjectLeaf(chosen).Box.Origin;
    Callbacks |= callback_kinds::kMoving;
    ClearContainer();
    UnitState& next = NextUnitStateRef();
    next.RouteDestination = math::vec3(centre.x + dx, centre.y, centre.z + dz);
    DistanceToDest = GetUnitDesc().DistanceToDestination;
    PathRetryCount = 0;
    MovingFlags |= moving_flags::kMoving;
    MovingFlags &= ~moving_flags::kGroupMove;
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

} // namespace objects
