// The moving tick of a unit: drowning, fuel, the heading and speed controllers, suspension,
// the speed factors and the dispatch to the handler of the moving state.
#include <cfloat>
#include <cmath>

#include <boost/format.hpp>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/Units/PathGeometry.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridMap.h"

namespace objects {

namespace {

// A turn target this close to the unit on both ground axes lies straight ahead.
constexpr float kTurnTolerance = 0.5f;
// The share of the remaining angle a standing, or a driving, unit turns at.
constexpr float kStandingTurnShare = 0.3f;
constexpr float kDrivingTurnShare = 0.1f;
// Fuel is taken once every so many ticks of driving.
constexpr std::int32_t kFuelInterval = 10;
constexpr std::int32_t kSuspendedResult = 5;
// A cell's water depth is kept in centimetres.
constexpr float kWaterDepthScale = 0.01f;
// A unit drowns in water deeper than its desc's depth by this much.
constexpr float kDrowningMargin = 1.0f;

using MovingHandler = void (Unit::*)(float, float);

// The handler of each moving state; the members are virtual, so a kind's override runs.
const MovingHandler kMovingHandlers[UMS_Count] = {&Unit::ProcessMovingStopped,
                                                  &Unit::ProcessMovingPathfinding,
                                                  &Unit::ProcessMovingPathfindingFailed,
                                                  &Unit::ProcessMovingPathBlocked,
                                                  &Unit::ProcessMovingReachedGoal,
                                                  &Unit::ProcessMovingAccelerating,
                                                  &Unit::ProcessMovingSlowdown,
                                                  &Unit::ProcessMovingIdle,
                                                  &Unit::ProcessMovingBraking,
                                                  &Unit::ProcessMovingIdle,
                                                  &Unit::ProcessMovingIdle,
                                                  &Unit::ProcessMovingTurning,
                                                  &Unit::ProcessMovingTurningOnPlace,
                                                  &Unit::ProcessMovingMoving,
                                                  &Unit::ProcessMovingIdle};

// The value moves toward the target by step; it lands on the target once within a step.
bool StepToward(float& value, float target, float step) {
    float next = value;
    if (step > std::fabs(target - value) + math::EPSILON) {
        next = target;
    } else if (target > value) {
        next = value + step;
    } else if (target < value) {
        next = value - step;
    }
    if (next == value) return false;
    value = next;
    return true;
}

// Nothing in this tick's moving step reads the angle the heading controller would measure on
// the unit's next state, its turn speeds scaled by the factor: neither the controller nor
// anything up to the moving state's handler.
bool IsTurnAngleUnread(const Unit& unit, const UnitState& state, float factor) {
    // The controller's step: no turn to make, and a required speed of +0 or -0 whatever the
    // angle (a turn speed of 0 keeps either, and a required speed of 0 is not replaced).
    const bool turning = std::fabs(state.CurrentTurnSpeed) > math::EPSILON &&
                         (unit.MovingFlags & moving_flags::kSteering);
    const bool heldStill = (unit.MovingFlags & moving_flags::kTurnStop) ||
                           (state.CurrentTurnSpeed == 0.0f && state.RequiredTurnSpeed == 0.0f &&
                            state.MaxTurnSpeed * factor == 0.0f);
    if (turning || !heldStill) return false;
    // The handler: a stopped unit's reads no angle, and up to it nothing can change the state,
    // the placement or the turn target. A unit at rest is neither moved nor stopped by the
    // speed controller; without a move there are no collisions; a stopped unit smooths no
    // path; only a resume switches the state in the suspension step; only a follow link
    // starts a unit in the follow step, and only a supply callback there may run other code.
    return state.MovingState == UMS_Stopped && std::fabs(state.CurrentSpeed) <= math::EPSILON &&
           !(unit.MovingFlags & (moving_flags::kMovedThisTick | moving_flags::kResuming)) &&
           !unit.FollowUnit && !(unit.Callbacks & callback_kinds::kSupply);
}

// Whether the ground at the point gives the unit any speed (beyond the map: land's).
bool MovesOnGroundAt(const Unit& unit, const math::vec3& point) {
    const std::int32_t terrain = map::GameMap::Instance().GetTerrainType(point);
    return std::fabs(unit.GetUnitDesc().GetTerrainSpeedFactor(terrain) * unit.SpeedFactor) >
           math::EPSILON;
}

} // namespace

void Unit::UpdateMoving() {
    if (IsDyingOrDead() && !(GameObjectFlags & object_flags::kAir)) return;
    UnitState& next = NextUnitStateRef();
    const UnitDesc& desc = GetUnitDesc();
    map::GameMap& gameMap = map::GameMap::Instance();
    const bool contained = !IsOutside();

    const math::vec3 here = CurrentState().Transformation.GetPosition();
    if (!contained && !(GameObjectFlags & (object_flags::kNaval | object_flags::kAir)) &&
        !desc.IsAmphibian && !Parent && gameMap.IsInside(here)) {
        const map::Cell* cell = gameMap.GetGridMap().PeekCellAtPoint(here);
        if (cell && cell->WaterDepth * kWaterDepthScale > desc.WaterDepth + kDrowningMargin) {
            if (IsInfantry()) {
                Die(Remains::With);
            } else {
                DrownAboard();
            }
            return;
        }
    }
    if (!UpdateFuelConsumption() && !(GameObjectFlags & object_flags::kAir)) return;

    float angle = FLT_MAX;
    float distance = FLT_MAX;
    if (!contained) {
        angle = UpdateTurn(next);
        distance = UpdateSpeed(next);
    }
    UpdateTerrainType(false);
    if ((GameObjectFlags & object_flags::kAir) || !contained) {
        StoreLastPosition();
        const std::int32_t state = next.MovingState;
        if (Path && !(MovingFlags & (moving_flags::kSuspending | moving_flags::kSuspended)) &&
            (state == UMS_Moving || state == UMS_Turning) && SmoothPath(*Path) && !Path->IsEmpty())
            next.SetWaypoint(Path->GetPoints().front().Position);
        if (MovingFlags & moving_flags::kMovedThisTick) CheckCollisions();
        UpdateFollow();
    }
    UpdateSuspend();
    RunMovingHandler(angle, distance);

    if (MovingFlags & (moving_flags::kMovedThisTick | moving_flags::kTurnedThisTick)) {
        MarkTransformChanged();
        if (GameObjectFlags & object_flags::kAir) {
            SyncRenderState();
        } else {
            FixPlacementWithRender();
        }
        DragChild();
    }
}

void Unit::RunMovingHandler(float angle, float distance) {
    const std::int32_t state = NextUnitState().MovingState;
    if (state >= 0 && state < UMS_Count) (this->*kMovingHandlers[state])(angle, distance);
}

float Unit::UpdateTurn(UnitState& state) {
    const UnitDesc& desc = GetUnitDesc();
    const bool backward = (MovingFlags & moving_flags::kAlternativeTraces) != 0;
    const float factor = backward && state.CurrentSpeed < 0.0f ? desc.BackMovingSpeedCoef : 1.0f;
    // Measuring reads the placement's inverse, a line of its own in a large world.
    const bool unread = IsTurnAngleUnread(*this, state, factor);
    float angle = unread ? 0.0f : GetAngleTo(state, state.TurnTarget, kTurnTolerance);
    if (backward) angle += angle < 0.0f ? math::PI : -math::PI;

    const float turnSpeed = state.CurrentTurnSpeed;
    if (std::fabs(turnSpeed) > math::EPSILON && (MovingFlags & moving_flags::kSteering)) {
        // A turn that would pass the target lands on it.
        state.Rotate((angle - turnSpeed) * angle > 0.0f ? turnSpeed : angle);
        MovingFlags |= moving_flags::kTurnedThisTick;
    }
    const float step = factor * desc.TurnAcceleration;
    float required = 0.0f;
    if (!(MovingFlags & moving_flags::kTurnStop)) {
        const bool standing = std::fabs(state.CurrentSpeed) <= math::EPSILON;
        const float magnitude = std::fabs(angle);
        required = std::min(state.MaxTurnSpeed * factor,
                            magnitude * (standing ? kStandingTurnShare : kDrivingTurnShare));
        const float deadZone =
            desc.MovementTuningFloats[UnitDesc::TurnDeadZone] * desc.TurnAcceleration;
        if (!standing && magnitude <= deadZone) {
            required = 0.0f;
        } else if (angle < 0.0f) {
            required = -required;
        }
        if (required != state.RequiredTurnSpeed) {
            state.RequiredTurnSpeed = required;
            MarkStateChanged();
        }
    }
    if (StepToward(state.CurrentTurnSpeed, required, step)) MarkStateChanged();
    return unread ? FLT_MAX : angle;
}

float Unit::UpdateSpeed(UnitState& state) {
    const UnitDesc& desc = GetUnitDesc();
    const math::vec3 here = CurrentState().Transformation.GetPosition();
    const float distance = GroundDistance(here, state.Waypoint);
    if (distance <= math::EPSILON) return 0.0f;

    const float speed = state.CurrentSpeed;
    if (std::fabs(speed) > math::EPSILON) {
        const math::vec3 step = GetForwardDirection(state) * speed;
        map::GameMap& gameMap = map::GameMap::Instance();
        const math::vec3 ahead = state.Transformation.GetPosition() + step;
        if (!(GameObjectFlags & object_flags::kNaval) && gameMap.IsInside(here)) {
            // Land units stay on the map: a step off it ends the movement.
            if (gameMap.IsInside(ahead)) {
                state.Translate(step);
            } else {
                StopMovingAndNotify();
            }
        } else if ((GameObjectFlags & object_flags::kNaval) && MovesOnGroundAt(*this, here) &&
                   !MovesOnGroundAt(*this, ahead)) {
            // Nor does a naval unit leave its water for ground that gives it no speed (the
            // shore, or beyond the map, which counts as land): it would take no acceleration
            // there to brake with or drive on, and coast on for good.
            StopMovingAndNotify();
        } else {
            state.Translate(step);
        }
        MovingFlags |= moving_flags::kMovedThisTick;
    }
    const bool backward = (MovingFlags & moving_flags::kAlternativeTraces) != 0;
    const float direction = backward ? -desc.BackMovingSpeedCoef : 1.0f;
    const float factor = backward && speed < 0.0f ? desc.BackMovingSpeedCoef : 1.0f;
    float required = 0.0f;
    if (!(MovingFlags & moving_flags::kSpeedStop)) {
        required = state.MaxSpeed * direction;
        if (required != state.RequiredSpeed) {
            state.RequiredSpeed = required;
            MarkStateChanged();
        }
    }
    if (StepToward(state.CurrentSpeed, required, state.Acceleration * factor)) MarkStateChanged();
    return distance;
}

void Unit::StopSpeed(UnitState& state) {
    state.RequiredSpeed = 0.0f;
    MovingFlags |= moving_flags::kSpeedStop;
}

void Unit::StopTurn(UnitState& state) {
    state.RequiredTurnSpeed = 0.0f;
    MovingFlags |= moving_flags::kTurnStop;
}

void Unit::PostponePathfinding(std::int32_t ticks) {
    UnitState& next = NextUnitStateRef();
    MovingFlags &= ~(moving_flags::kDriving | moving_flags::kSteering);
    StopTraceIfActive();
    StopSpeed(next);
    StopTurn(next);
    PathRetryTick = next.Epoch + ticks;
    SetMovingState(next, UMS_PathfindingFailed);
}

void Unit::FailMoving() {
    StopMovingAndNotify();
    if (GameObjectFlags & object_flags::kTrace)
        debug::Log(boost::wformat(L"Unit(%i,%i) FailMoving") % NextState().Epoch % Id);
}

void Unit::NotifyMoving(std::int32_t result) {
    if (!(Callbacks & callback_kinds::kMoving)) return;
    Callbacks &= ~callback_kinds::kMoving;
    OnCallback(callback_kinds::kMoving, result, 0);
}

void Unit::Suspend() {
    if (SuspendCount++ != 0 || (MovingFlags & moving_flags::kSuspended)) return;
    UnitState& next = NextUnitStateRef();
    StopSpeed(next);
    StopTurn(next);
    MovingFlags &= ~moving_flags::kResuming;
    MovingFlags |= moving_flags::kSuspending;
    NotifyMoving(kSuspendedResult);
    if (GameObjectFlags & object_flags::kTrace)
        debug::Log(boost::wformat(L"Unit(%i,%i) Suspended") % next.Epoch % Id);
}

void Unit::Resume() {
    if (SuspendCount-- != 1) return;
    MovingFlags &= ~moving_flags::kSuspending;
    MovingFlags |= moving_flags::kResuming;
    if (GameObjectFlags & object_flags::kTrace)
        debug::Log(boost::wformat(L"Unit(%i,%i) Resumed") % NextState().Epoch % Id);
}

void Unit::UpdateSuspend() {
    UnitState& next = NextUnitStateRef();
    if ((MovingFlags & moving_flags::kSuspending) &&
        std::fabs(next.CurrentSpeed) <= math::EPSILON &&
        std::fabs(next.CurrentTurnSpeed) <= math::EPSILON) {
        MovingFlags &= ~moving_flags::kSuspending;
        MovingFlags |= moving_flags::kSuspended;
        StopTraceIfActive();
        return;
    }
    if (!(MovingFlags & moving_flags::kResuming)) return;
    if (MovingFlags & moving_flags::kSuspended) {
        MovingFlags &= ~moving_flags::kSuspended;
        if ((MovingFlags & moving_flags::kMoving) && !IsDyingOrDead() && CanMove()) {
            SetMovingState(next, UMS_Pathfinding);
        } else {
            StopEngine();
            SetMovingState(next, UMS_Stopped);
        }
    }
    MovingFlags &= ~moving_flags::kResuming;
}

bool Unit::UpdateFuelConsumption() {
    const UnitDesc& desc = GetUnitDesc();
    if (desc.Fuel <= 0) return true;
    bool going = true;
    if ((MovingFlags & moving_flags::kTracks) && --FuelCountdown <= 0) {
        FuelCountdown = kFuelInterval;
        going = ConsumeFuel(desc.FuelRate);
    }
    if (Fuel <= static_cast<float>(desc.CriticalSupplying) + math::EPSILON &&
        !(FireFlags & fire_flags::kLowFuelReported)) {
        PlayVoice(desc.Acknowledges.Get(UnitDesc::AcknowledgeSound::LowFuel));
        FireFlags |= fire_flags::kLowFuelReported;
    }
    return going;
}

void Unit::UpdateTerrainType(bool force) {
    if (!force && !(MovingFlags & moving_flags::kMovedThisTick)) return;
    Rocking.TerrainType =
        map::GameMap::Instance().GetTerrainType(NextState().Transformation.GetPosition());
}

void Unit::SetSpeedFactors(float speedFactor, float turnFactorScale) {
    SpeedFactor = speedFactor;
    TurnFactor = speedFactor * turnFactorScale;
    UnitState& next = NextUnitStateRef();
    const std::int32_t state = next.MovingState;
    if (state != UMS_ReachedGoal && state != UMS_Turning && state != UMS_Moving &&
        state != UMS_TurningOnPlace)
        return;
    const UnitDesc& desc = GetUnitDesc();
    next.MaxTurnSpeed = desc.MaxTurnSpeed * TurnFactor;
    next.TurnAcceleration = desc.TurnAcceleration * TurnFactor;
    if (state != UMS_TurningOnPlace) {
        const UnitDesc::TerrainDescriptor& ground = desc.GetTerrainDescriptor(Rocking.TerrainType);
        next.Acceleration = ground.MaxAcceleration * SpeedFactor;
        if (state != UMS_Turning) {
            next.MaxSpeed = ground.MaxSpeed * SpeedFactor;
            next.RequiredSpeed = next.MaxSpeed;
        }
    }
    MarkStateChanged();
}

void Unit::AimWholeUnit(const math::vec3& point) {
    AimingWholeUnitState = kAimingWholeUnitTurning;
    AbortFiring();
    TurnTo(point, true);
}

void Unit::ResetAimingWholeUnit() {
    if (AimingWholeUnitState == kAimingWholeUnitTurning) StopMovingAndNotify();
    AimingWholeUnitState = kAimingWholeUnitNone;
}

bool Unit::IsFacing(const math::vec3& point) const {
    const UnitDesc& desc = GetUnitDesc();
    return std::fabs(GetAngleTo(NextUnitState(), point, kTurnTolerance)) <=
           desc.MovementTuningFloats[UnitDesc::TurnDeadZone] * desc.TurnAcceleration;
}

} // namespace objects
