// An airplane along its path: the flight started from the path, the point it steers at, the
// heading, pitch and roll controller, the speed controller, the handlers of the moving states it
// flies through, and the fuel.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Common/BaseComponents/Math/Angles.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/Units/PathGeometry.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridMap.h"
#include "Common/GameComponents/Map/Path.h"

namespace objects {

namespace {

// The terrain entries of the desc an airplane moves by: in the air and on the runway.
constexpr std::int32_t kFlightAirTerrain = 1;
constexpr std::int32_t kFlightStripTerrain = 2;
// A steering target this close on both ground axes lies straight ahead.
constexpr float kFlightTurnTolerance = 0.5f;
// On the ground the airplane turns on the spot first when its nose is further off the way.
constexpr float kFlightGroundFacing = 0.75f;
// Lining up with the desired direction: within these angles and beyond this distance.
constexpr float kSteeringAngle = 0.7853982f;
constexpr float kSteeringDistance = 40.0f;
constexpr float kSteeringGain = 4.0f;
// The turn speed may exceed the state's limit by a fifth; the share of the angle turned.
constexpr float kFlightTurnLimit = 1.2f;
constexpr float kFlightStandingTurnShare = 0.3f;
constexpr float kFlightMovingTurnShare = 0.1f;
// Climb and descent: per-second desc rate to the limit, and the steps toward the target.
constexpr float kClimbLimitFactor = 10.0f;
constexpr float kClimbTargetFactor = 2.0f;
constexpr float kDescentSpeedShare = 0.75f;
constexpr float kDescentStep = 1.0f;
constexpr float kClimbStep = 0.3f;
// Roll: the side speed follows the turn speed times this, by a fixed step.
constexpr float kRollFactor = -8.0f;
constexpr float kRollStep = 0.02f;
// A turn slows the airplane down each tick it lasts.
constexpr float kTurningSpeedShare = 0.75f;
// A falling airplane gains this much speed per tick.
constexpr float kFallingSpeedGain = 0.1f;
// On the spot the airplane turns slower and speeds up harder.
constexpr float kSpotTurnSpeedDivisor = 3.0f;
constexpr float kSpotTurnAccelerationShare = 0.1f;
constexpr float kSpotAccelerationFactor = 5.0f;

// The value moves toward the target by at most step, landing on it once within a step.
float FlightStepToward(float value, float target, float step) {
    if (std::fabs(target - value) <= step) return target;
    return target > value ? value + step : value - step;
}

math::vec3 FlightGround(const math::vec3& v) {
    return math::vec3(v.x, 0.0f, v.z);
}

// The up vector turned by the angle about the axis.
math::vec3 FlightRotate(const math::vec3& v, const math::vec3& axis, float angle) {
    math::mat4x4 rotation;
    rotation.RotationAxis(axis, angle);
    return math::TransformNormal(v, rotation);
}

bool IsClimbingState(std::int32_t state) {
    return state == AAS_Climbing || state == AAS_Attack || state == AAS_Approach;
}

// On an attack pass, a point behind the airplane's beam and nearer than the room it needs to turn
// round lies too close to its turning circle: steering at it, the airplane would circle it for
// good without coming within reach. It flies on straight until the point lies that far behind:
// a turn's diameter at full speed and the way flown while its turn builds up.
bool FliesOnPastWaypoint(const AirplaneState& state) {
    const float turn = state.MaxTurnSpeed * kFlightTurnLimit;
    if (state.ActionState != AAS_Attack || state.MovingState != UMS_Moving ||
        turn <= math::EPSILON || state.TurnAcceleration <= math::EPSILON)
        return false;
    const math::vec3 offset = FlightGround(state.Waypoint - state.Transformation.GetPosition());
    if (math::Dot(offset, Unit::GetForwardDirection(state)) >= 0.0f) return false;
    const float room = state.MaxSpeed * (2.0f / turn + turn / state.TurnAcceleration);
    return offset.Length() < room;
}

} // namespace

math::vec3 AirplaneState::GetSteeringPoint() const {
    const math::vec3 forward = FlightGround(Unit::GetForwardDirection(*this));
    if (DesiredDirection == math::vec3::ZERO || forward.LengthSquared() <= math::EPSILON)
        return Waypoint;
    const float alpha = math::AngleBetween2D(math::vec2(DesiredDirection.x, DesiredDirection.z),
                                             math::vec2(forward.x, forward.z));
    const float heading = Unit::GetAngleTo(*this, Waypoint, kFlightTurnTolerance);
    const math::vec3 position = Transformation.GetPosition();
    if (std::fabs(alpha) > kSteeringAngle || std::fabs(heading) > kSteeringAngle ||
        math::Distance(position, Waypoint) <= kSteeringDistance)
        return Waypoint;
    // The distance from the airplane to the line through the waypoint along the direction.
    const math::vec3 offset = position - Waypoint;
    const float along = math::Dot(offset, DesiredDirection);
    const float aside = (offset - DesiredDirection * along).Length();
    const math::vec3 side = math::Cross(DesiredDirection, math::vec3::UNIT_Y);
    return Waypoint + side * (std::sin(alpha) * kSteeringGain) * aside;
}

void Airplane::UpdateDesiredDirection() {
    AirplaneState& next = NextAirplaneState();
    next.DesiredDirection = math::vec3::ZERO;
    if (!Path || Path->GetCount() < 2) return;
    const auto first = Path->GetPoints().begin();
    const math::vec3 leg = std::next(first)->Position - first->Position;
    next.DesiredDirection = math::Normalized(FlightGround(leg));
}

void Airplane::StartPathFlight() {
    AirplaneState& next = NextAirplaneState();
    if (!Path || Path->IsEmpty()) return;
    const AirplaneDesc& desc = GetAirplaneDesc();
    next.SetWaypoint(Path->GetPoints().front().Position);
    UpdateDesiredDirection();

    const bool onField = GetHolder() != nullptr;
    const std::int32_t terrain = onField ? kFlightStripTerrain : kFlightAirTerrain;
    const UnitDesc::TerrainDescriptor& ground = desc.GetTerrainDescriptor(terrain);
    StartTraces(terrain);
    MovingFlags |= moving_flags::kSteering;
    MovingFlags &= ~moving_flags::kTurnStop;

    const std::int32_t action = next.ActionState;
    std::int32_t moving = UMS_Moving;
    if (action == AAS_TakeOffRun || action == AAS_TaxiingToSeat) {
        // On the runway the airplane rolls in the airfield's frame.
        const math::mat4x4& frame = onField ? RelativePlacement : next.Transformation.GetMatrix();
        const math::vec3 toWaypoint = math::Normalized(next.Waypoint - frame.GetTranslation());
        const math::vec3 forward = math::TransformNormal(math::vec3::UNIT_X, frame);
        if (math::Dot(forward, toWaypoint) < kFlightGroundFacing) {
            next.MaxTurnSpeed = desc.MaxTurnSpeed / kSpotTurnSpeedDivisor;
            next.TurnAcceleration = desc.TurnAcceleration * kSpotTurnAccelerationShare;
            next.Acceleration = ground.MaxAcceleration * kSpotAccelerationFactor;
            MovingFlags &= ~moving_flags::kDriving;
            MovingFlags |= moving_flags::kSpeedStop;
            next.RequiredSpeed = 0.0f;
            moving = UMS_Turning;
        } else {
            // Rolling on as from its landing run or its taxi: one loaded standing has none of
            // these stored.
            next.MaxTurnSpeed = desc.MaxTurnSpeed;
            next.TurnAcceleration = desc.TurnAcceleration;
            next.Acceleration = ground.MaxAcceleration;
            moving = action == AAS_TakeOffRun ? UMS_Accelerating : UMS_Slowdown;
        }
    } else {
        next.MaxTurnSpeed = desc.MaxTurnSpeed;
        next.TurnAcceleration = desc.TurnAcceleration;
        next.MaxSpeed = ground.MaxSpeed;
        next.Acceleration = ground.MaxAcceleration;
        MovingFlags |= moving_flags::kDriving;
        MovingFlags &= ~moving_flags::kSpeedStop;
        if (action == AAS_Taxiing || action == AAS_Climbing) moving = UMS_Accelerating;
        if (action == AAS_LandingRun) moving = UMS_Slowdown;
    }
    if (!onField) SetTracksFlag();
    SetMovingState(next, moving);
}

float Airplane::UpdateTurn(UnitState& unitState) {
    auto& state = static_cast<AirplaneState&>(unitState);
    const AirplaneDesc& desc = GetAirplaneDesc();
    const bool alive = !IsDyingOrDead();
    const bool steering = alive && state.MovingState != UMS_Stopped && !FliesOnPastWaypoint(state);
    const float angle =
        steering ? GetAngleTo(state, state.GetSteeringPoint(), kFlightTurnTolerance) : 0.0f;

    const float turnSpeed = state.CurrentTurnSpeed;
    float target = state.RequiredTurnSpeed;
    float heading = state.Transformation.GetHeading();
    if (std::fabs(turnSpeed) > math::EPSILON && (MovingFlags & moving_flags::kSteering)) {
        if ((turnSpeed + angle) * angle <= 0.0f) {
            heading += angle * 0.5f;
            target = 0.0f;
        } else {
            heading += turnSpeed;
        }
        MovingFlags |= moving_flags::kTurnedThisTick;
    }

    math::vec3 up = math::vec3::UNIT_Y;
    if (!(GetHolder() && alive)) {
        const float limit = desc.HeightSpeed * kClimbLimitFactor;
        const math::vec3 position = state.Transformation.GetPosition();
        const float rise = (alive ? state.Waypoint.y : 0.0f) - position.y;
        float vertical = -kClimbTargetFactor * limit;
        if (alive && IsClimbingState(state.ActionState)) {
            const float ground = GroundDistance(position, state.Waypoint);
            const float slope =
                ground > math::EPSILON ? rise / ground : (rise > 0.0f ? 1.0f : -1.0f);
            vertical = std::clamp(slope, -1.0f, 1.0f) * limit * kClimbTargetFactor;
        } else if (alive) {
            vertical = 0.0f;
        }
        float step = kClimbStep;
        if (vertical < 0.0f) {
            const float airSpeed = desc.GetTerrainDescriptor(kFlightAirTerrain).MaxSpeed;
            if (alive && airSpeed > math::EPSILON) {
                // Near the height the descent eases off.
                const float share = std::fabs(rise / airSpeed * kDescentSpeedShare);
                if (share < 1.0f) vertical *= share;
            }
            step = kDescentStep;
        }
        state.HeightSpeed =
            FlightStepToward(state.HeightSpeed, vertical, step * desc.HeightAcceleration);
        state.HeightSpeed = std::clamp(state.HeightSpeed, -limit, limit);

        const math::vec3 forward = GetForwardDirection(state);
        const math::vec3 level = math::Normalized(FlightGround(forward));
        up = FlightRotate(up, math::Cross(level, math::vec3::UNIT_Y), state.HeightSpeed);
        state.SideSpeed = FlightStepToward(state.SideSpeed, turnSpeed * kRollFactor, kRollStep);
        if (std::fabs(state.SideSpeed) > math::EPSILON)
            up = FlightRotate(up, math::Normalized(forward), state.SideSpeed);
    }
    state.Transformation.Set(state.Transformation.GetPosition(), up, math::NormalizeAngle(heading));

    if (!(MovingFlags & moving_flags::kTurnStop)) {
        const float magnitude = std::fabs(angle);
        const bool standing = std::fabs(state.CurrentSpeed) <= math::EPSILON;
        float required =
            std::min(state.MaxTurnSpeed * kFlightTurnLimit,
                     magnitude * (standing ? kFlightStandingTurnShare : kFlightMovingTurnShare));
        if (magnitude <=
                desc.MovementTuningFloats[UnitDesc::TurnDeadZone] * desc.TurnAcceleration &&
            !standing)
            required = 0.0f;
        if (angle < 0.0f) required = -required;
        target = required;
        if (required != state.RequiredTurnSpeed) {
            state.RequiredTurnSpeed = required;
            MarkStateChanged();
        }
    }
    state.CurrentTurnSpeed =
        FlightStepToward(state.CurrentTurnSpeed, target, desc.TurnAcceleration);
    return angle;
}

float Airplane::UpdateSpeed(UnitState& unitState) {
    auto& state = static_cast<AirplaneState&>(unitState);
    const AirplaneDesc& desc = GetAirplaneDesc();
    if (IsDyingOrDead()) {
        // Falling: down the nose, faster every tick.
        const float speed = std::max(state.CurrentSpeed, state.MaxSpeed);
        state.Translate(GetForwardDirection(state) * speed);
        MovingFlags |= moving_flags::kMovedThisTick;
        state.CurrentSpeed = speed + kFallingSpeedGain;
        return 0.0f;
    }
    Unit* airfield = GetAirfield();
    const math::vec3 reference =
        airfield ? RelativePlacement.GetTranslation() : state.Transformation.GetPosition();
    const float distance = GroundDistance(reference, state.Waypoint);
    if (distance > math::EPSILON) {
        if (std::fabs(state.CurrentSpeed) > math::EPSILON) {
            math::vec3 step = GetForwardDirection(state);
            if (!IsClimbingState(state.ActionState)) step.y = 0.0f;
            state.Translate(step * state.CurrentSpeed);
            MovingFlags |= moving_flags::kMovedThisTick;
        }
        if (!(MovingFlags & moving_flags::kSpeedStop)) {
            if (distance >
                desc.MovementTuningFloats[UnitDesc::FullSpeedDistance] * state.Acceleration)
                state.RequiredSpeed = state.MaxSpeed;
            if (std::fabs(state.CurrentTurnSpeed) >
                desc.MovementTuningFloats[UnitDesc::TurnDeadZone] * desc.TurnAcceleration)
                state.RequiredSpeed *= kTurningSpeedShare;
        }
        state.CurrentSpeed =
            FlightStepToward(state.CurrentSpeed, state.RequiredSpeed, state.Acceleration);
        MarkStateChanged();
    }
    // Rolling on the airfield the state moved in its frame: back into the world. Also when
    // nothing moved, or the record would keep the frame's placement.
    const std::int32_t current = CurrentAirplaneState().ActionState;
    if (airfield && current != AAS_Parked && current != AAS_Approach) {
        RelativePlacement = state.Transformation.GetMatrix();
        state.Transformation.SetMatrix(
            math::Multiply(RelativePlacement, airfield->CurrentState().Transformation.GetMatrix()));
    }
    return distance > math::EPSILON ? distance : 0.0f;
}

void Airplane::ProcessMovingPathfinding(float, float) {
    if (MovingFlags & moving_flags::kSuspended) return;
    const math::vec3 destination = NextAirplaneState().RouteDestination;
    SetPath(map::PathPtr(new map::Path(
        destination, map::GameMap::Instance().GetGridMap().GetCellAtPoint(destination))));
    StartPathFlight();
}

void Airplane::ProcessMovingTurning(float angle, float) {
    const AirplaneDesc& desc = GetAirplaneDesc();
    if (std::fabs(angle) >
        desc.MovementTuningFloats[UnitDesc::TurnCompletion] * desc.TurnAcceleration)
        return;
    AirplaneState& next = NextAirplaneState();
    MovingFlags |= moving_flags::kDriving;
    MovingFlags &= ~moving_flags::kSpeedStop;
    const UnitDesc::TerrainDescriptor& strip = desc.GetTerrainDescriptor(kFlightStripTerrain);
    next.MaxSpeed = strip.MaxSpeed;
    next.Acceleration = strip.MaxAcceleration;
    SetMovingState(next, next.ActionState == AAS_TakeOffRun ? UMS_Accelerating : UMS_Slowdown);
}

void Airplane::ProcessMovingMoving(float, float distance) {
    if (std::fabs(distance) <= 2.0f * GetUnitDesc().DistanceToDestination)
        SetMovingState(NextAirplaneState(), UMS_ReachedGoal);
}

void Airplane::ProcessMovingReachedGoal(float, float distance) {
    const float arrival = GetUnitDesc().DistanceToDestination;
    const float d = std::fabs(distance);
    // Between one and two arrival distances the airplane flies on to pass the point closer.
    if (d <= 2.0f * arrival && d > arrival) return;
    AirplaneState& next = NextAirplaneState();
    if (Path && Path->GetCount() > 1) {
        Path->PopFront();
        next.SetWaypoint(Path->GetPoints().front().Position);
        UpdateDesiredDirection();
    } else {
        SetPath(nullptr);
        ClearFollowUnit();
        if (next.ActionState == AAS_Attack) SetActionState(next, AAS_Cruising);
    }
    SetMovingState(next, UMS_Moving);
}

bool Airplane::UpdateFuelConsumption() {
    if (Unit::UpdateFuelConsumption()) return true;
    // Out of fuel in the air: it falls.
    if (IsFlying() && !GetHolder() && !IsDyingOrDead()) Die(Remains::With);
    return false;
}

} // namespace objects
