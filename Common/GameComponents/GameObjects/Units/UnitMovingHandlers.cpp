// The handlers of the moving states: asking for a path, driving, turning, waiting while
// blocked, reaching waypoints and braking.
#include <algorithm>
#include <cmath>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/Units/PathGeometry.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/Path.h"

namespace objects {

namespace {

// A path request that failed waits 0..3 ticks (plus the failures so far) before the next.
constexpr std::int32_t kRetryPauseDraw = 4;
// A blocked unit looks again on ticks where tick + id is a multiple of this.
constexpr std::int32_t kBlockedRecheckInterval = 10;
// A blocked unit waits this many ticks per square unit of the way left before giving up.
constexpr float kBlockedTicksPerSquareUnit = 0.1f;
// A driving unit further than this many arrival distances off its waypoint has strayed.
constexpr float kStrayFactor = 3.0f;
// A backing unit asks for a new path this many ticks past its retry tick.
constexpr std::int32_t kBackingTicks = 30;
// Within the circle the chance to stop grows toward the destination in tenths.
constexpr std::int32_t kStopChanceSteps = 10;
// A waypoint beyond max(this, half the desc's angle) to the positive side stops the unit to
// turn.
constexpr float kMovingTurnAngle = 0.3f * math::PI;
// Group pacing: far from the goal and from the group's centre.
constexpr float kPacingGoalDistance = 50.0f;
// Compared with a squared distance, so it stands for 50 units from the group's centre.
constexpr float kPacingCentreDistanceSquared = 2500.0f;
constexpr float kPacingStepTolerance = 0.01f;

} // namespace

// These states need no work per tick, so a unit in one of them stays there until an order, a
// resume or other code sets another state.
void Unit::ProcessMovingStopped(float, float) {}
void Unit::ProcessMovingSlowdown(float, float) {}
void Unit::ProcessMovingIdle(float, float) {}

// StartMoving leads here for the first search of an order. Unlike in ProcessMovingPathfinding, a
// failure is not counted with CountPathRetry, it only postpones the next search.
void Unit::ProcessMovingAccelerating(float, float) {
    UnitState& next = NextUnitStateRef();
    // Postponing leads on to Pathfinding, whose handler waits for as long as the unit is
    // suspended.
    if (MovingFlags & (moving_flags::kSuspending | moving_flags::kSuspended)) {
        PostponePathfinding(math::GetGameRandom().Next(kRetryPauseDraw));
        return;
    }
    if (ArrivedNear(next)) {
        StopMovingAndNotify();
        return;
    }
    const bool force = !(GameObjectFlags & object_flags::kNaval);
    const map::PathPtr path =
        FindPath(next.Transformation.GetPosition(), next.RouteDestination, force);
    if (path && !path->IsEmpty()) {
        SetPath(path);
        StartAlongPath(next, path, false);
        // StartAlongPath returns nothing, so its refusal is read from the flags: it then sets both
        // stops, while a start that turns first sets kSpeedStop but clears kTurnStop.
        const std::uint32_t held = moving_flags::kSpeedStop | moving_flags::kTurnStop;
        if ((MovingFlags & held) == held)
            PostponePathfinding(math::GetGameRandom().Next(kRetryPauseDraw));
        return;
    }
    StopTraceIfActive();
    PostponePathfinding(math::GetGameRandom().Next(kRetryPauseDraw));
}

void Unit::ProcessMovingPathfinding(float, float) {
    if (MovingFlags & (moving_flags::kSuspending | moving_flags::kSuspended)) return;
    UnitState& next = NextUnitStateRef();
    // PathRetryCount widens the arrival radius: with DistanceToDest 2 and a count of 3, any
    // distance below 8 counts as arrived.
    if (ArrivedNear(next)) {
        StopMovingAndNotify();
        return;
    }
    const map::PathPtr path =
        FindPath(next.Transformation.GetPosition(), next.RouteDestination, false);
    if (path && !path->IsEmpty()) {
        SetPath(path);
        StartAlongPath(next, path, false);
        return;
    }
    if (CountPathRetry()) {
        FailMoving();
        return;
    }
    StopTraceIfActive();
    StopEngine();
    // The count lengthens the pause: at 3 the unit waits 3 to 6 ticks.
    PostponePathfinding(math::GetGameRandom().Next(kRetryPauseDraw) + PathRetryCount);
}

void Unit::ProcessMovingPathfindingFailed(float, float) {
    UnitState& next = NextUnitStateRef();
    // Only the state changes here; the search itself comes with the next run of the moving
    // handler.
    if (next.Epoch >= PathRetryTick) SetMovingState(next, UMS_Pathfinding);
}

// Tries the kept path again instead of searching for a new one, until the way is free or the
// deadline of StartBlockedWait has passed.
void Unit::ProcessMovingPathBlocked(float, float) {
    if (MovingFlags & (moving_flags::kSuspending | moving_flags::kSuspended)) return;
    UnitState& next = NextUnitStateRef();
    // The id spreads the blocked units over different ticks: unit 7 looks at epochs 3, 13, 23 and
    // so on.
    if ((next.Epoch + Id) % kBlockedRecheckInterval != 0) return;
    // StartAlongPath takes the pointer by reference, so a local copy keeps its path the same even
    // if the member is replaced during the call.
    const map::PathPtr path = Path;
    StartAlongPath(next, path, false);
    const std::uint32_t held = moving_flags::kSpeedStop | moving_flags::kTurnStop;
    // HaltBlocked set both stops and only a successful start clears one, so a null or empty path
    // counts as still blocked too.
    if ((MovingFlags & held) != held) return;
    // Each failed look also widens the radius of ArrivedNear, so a unit that gives up close to its
    // destination may still report an arrival.
    ++PathRetryCount;
    if (BlockedUntilTick < next.Epoch) FailMoving();
}

void Unit::ProcessMovingTurning(float angle, float) {
    if (MovingFlags & (moving_flags::kSuspending | moving_flags::kSuspended)) return;
    UnitState& next = NextUnitStateRef();
    const UnitDesc& desc = GetUnitDesc();
    // The angle comes from UpdateTurn, which also does the turning; this handler only waits until
    // the rest is small enough to drive off.
    if (std::fabs(angle) >
        desc.MovementTuningFloats[UnitDesc::TurnCompletion] * desc.TurnAcceleration) {
        // Without a turn speed the turn never ends: look for another way.
        if (next.MaxTurnSpeed == 0.0f) SetMovingState(next, UMS_Pathfinding);
        return;
    }
    // The turn took time, so the way is asked for again before the unit drives.
    if (RequestPath(true)) {
        HaltBlocked(next);
        return;
    }
    MovingFlags |= moving_flags::kDriving;
    MovingFlags &= ~moving_flags::kSpeedStop;
    SetMovingState(next, UMS_Moving);
    const UnitDesc::TerrainDescriptor& ground = desc.GetTerrainDescriptor(Rocking.TerrainType);
    // A start that turns first leaves MaxSpeed at 0, and UpdateSpeed would not drive the unit
    // without a new value.
    next.Acceleration = SpeedFactor * ground.MaxAcceleration;
    next.MaxSpeed = SpeedFactor * ground.MaxSpeed;
}

// The wait grows with the square of the way left: about 40 ticks for 20 units, 1000 for 100.
void Unit::StartBlockedWait(const UnitState& state) {
    BlockedUntilTick = state.Epoch + static_cast<std::int32_t>(
                                         kBlockedTicksPerSquareUnit *
                                         math::DistanceSquared(state.Transformation.GetPosition(),
                                                               state.RouteDestination));
}

// Path is kept, because ProcessMovingPathBlocked starts along it again. The speed is not cut at
// once: UpdateSpeed takes it down to the required 0 step by step.
void Unit::HaltBlocked(UnitState& state) {
    StartBlockedWait(state);
    MovingFlags &= ~(moving_flags::kDriving | moving_flags::kSteering);
    StopSpeed(state);
    StopTurn(state);
    StopTraceIfActive();
    SetMovingState(state, UMS_PathBlocked);
}

void Unit::ProcessMovingMoving(float angle, float distance) {
    UnitState& next = NextUnitStateRef();
    const UnitDesc& desc = GetUnitDesc();
    if (!Path) {
        SetMovingState(next, UMS_Pathfinding);
        return;
    }
    // The current speed is added so that a fast unit does not step over its waypoint: at speed 0.8
    // and an arrival distance of 1.5 it is reached from 2.3.
    if (std::fabs(distance) <= std::fabs(next.CurrentSpeed) + desc.DistanceToDestination) {
        SetMovingState(next, UMS_ReachedGoal);
        return;
    }
    if (!IsInfantry() && distance > kStrayFactor * desc.DistanceToDestination) {
        // Only the state changes, so the unit rolls on while the new path is sought.
        SetMovingState(next, UMS_Pathfinding);
        return;
    }
    if (RequestPath(false)) {
        HaltBlocked(next);
        return;
    }
    const bool backward = (MovingFlags & moving_flags::kAlternativeTraces) != 0;
    // 0.3 pi is about 0.94 rad: an AngleToDestination of 1.0 leaves that limit, one of 2.4 raises
    // it to 1.2.
    if (!backward && angle > std::max(kMovingTurnAngle, desc.AngleToDestination * 0.5f)) {
        next.MaxSpeed = 0.0f;
        MovingFlags &= ~moving_flags::kDriving;
        StopSpeed(next);
        next.MaxTurnSpeed = desc.MaxTurnSpeed * TurnFactor;
        next.TurnAcceleration = desc.TurnAcceleration * TurnFactor;
        MovingFlags |= moving_flags::kSteering;
        MovingFlags &= ~moving_flags::kTurnStop;
        SetMovingState(next, UMS_Turning);
        return;
    }
    const std::uint32_t driving =
        moving_flags::kDriving | moving_flags::kSteering | moving_flags::kTracks;
    // Suspend sets both stops, so a suspended unit also leaves here for Pathfinding and waits
    // there for its resume.
    const bool lostDriving = (MovingFlags & driving) != driving ||
                             (MovingFlags & (moving_flags::kSpeedStop | moving_flags::kTurnStop));
    if (lostDriving || (backward && next.Epoch > PathRetryTick + kBackingTicks)) {
        MovingFlags &=
            ~(moving_flags::kDriving | moving_flags::kSteering | moving_flags::kAlternativeTraces);
        StopTraceIfActive();
        StopSpeed(next);
        StopTurn(next);
        SetMovingState(next, UMS_Pathfinding);
    }
}

// Runs at each waypoint reached, not just at the destination: it ends the movement, searches again
// or moves on to the next point.
void Unit::ProcessMovingReachedGoal(float, float) {
    UnitState& next = NextUnitStateRef();
    const UnitDesc& desc = GetUnitDesc();
    // The front point is the one just reached, so a single point left means the path is used up.
    // Past this check PopFront leaves at least one point for front().
    if (!Path || Path->GetCount() <= 1) {
        if (ArrivedNear(next)) {
            StopMovingAndNotify();
            return;
        }
        // The path ended short of the destination; the new search starts with a fresh count and
        // the plain arrival radius.
        PathRetryCount = 0;
        StopTraceIfActive();
        SetMovingState(next, UMS_Pathfinding);
        return;
    }
    const float remaining =
        GroundDistance(next.Transformation.GetPosition(), next.RouteDestination);
    if (remaining < DistanceToDest) {
        // The nearer the destination, the likelier the unit stops here.
        const std::int32_t share =
            DistanceToDest > 0.0f
                ? static_cast<std::int32_t>(kStopChanceSteps * remaining / DistanceToDest)
                : 0;
        // With 3 units left of a DistanceToDest of 4 the share is 7, and draws of 1 to 10 stop the
        // unit on 8, 9 and 10. Below a tenth of the distance the share is 0 and it stops for
        // certain.
        if (MicroAIState == MAS_AttackPlace ||
            math::GetGameRandom().Next(kStopChanceSteps) + 1 > share) {
            StopMovingAndNotify();
            return;
        }
    }
    Path->PopFront();
    const map::PathPoint& point = Path->GetPoints().front();
    // The cell may have become impassable since the path was found. A point without a cell is not
    // tested.
    if (point.Cell && !IsCellPassable(*point.Cell)) {
        MovingFlags &= ~(moving_flags::kDriving | moving_flags::kSteering);
        StopSpeed(next);
        StopTurn(next);
        StopTraceIfActive();
        SetMovingState(next, UMS_Pathfinding);
        return;
    }
    StartTraces(Rocking.TerrainType);
    // Must come before ClassifyWaypointTurn, which measures the angle to the state's waypoint.
    next.SetWaypoint(point.Position);
    if ((MovingFlags & moving_flags::kGroupMove) && !GetGroupRef())
        MovingFlags &= ~moving_flags::kGroupMove;
    const UnitDesc::TerrainDescriptor& ground = desc.GetTerrainDescriptor(Rocking.TerrainType);
    const float pacing = GetGroupPacing(ground.MaxSpeed);
    next.Acceleration = ground.MaxAcceleration * SpeedFactor * pacing;
    const std::int32_t mode = ClassifyWaypointTurn(next);
    if (mode == kTurnFirst) {
        next.MaxSpeed = 0.0f;
        MovingFlags &= ~(moving_flags::kDriving | moving_flags::kAlternativeTraces);
        StopSpeed(next);
        SetMovingState(next, UMS_Turning);
        return;
    }
    next.MaxSpeed = ground.MaxSpeed * SpeedFactor * pacing;
    SetMovingState(next, UMS_Moving);
    if (mode == kDriveBackward) {
        MovingFlags |= moving_flags::kAlternativeTraces;
    } else {
        // UpdateTurn turns the heading by half a circle while this flag is set, so a forward drive
        // must clear it.
        MovingFlags &= ~moving_flags::kAlternativeTraces;
    }
}

// Returns a factor for speed and acceleration that holds back a unit ahead of its group. It is 1
// when the group hardly moves, the goal is near or the unit is no nearer to it than the centre.
float Unit::GetGroupPacing(float terrainSpeed) const {
    if (!(MovingFlags & moving_flags::kGroupMove) || !Group) return 1.0f;
    const UnitState& next = NextUnitState();
    const math::vec3 centre = Group->GetCentre();
    const float step = (centre - Group->GetPreviousCentre()).Length();
    const math::vec3 position = next.Transformation.GetPosition();
    const float remaining = GroundDistance(position, next.RouteDestination);
    if (step <= kPacingStepTolerance || remaining <= kPacingGoalDistance ||
        math::DistanceSquared(centre, next.RouteDestination) <=
            math::DistanceSquared(position, next.RouteDestination))
        return 1.0f;
    const float fromCentre = math::DistanceSquared(position, centre);
    if (fromCentre > kPacingCentreDistanceSquared) return 0.2f;
    const math::vec3 before = CurrentState().Transformation.GetPosition();
    // A unit that is not drifting away from the centre drives at half speed.
    if (fromCentre <= math::DistanceSquared(before, centre)) return 0.5f;
    // Without a terrain speed the group's step gives no measure: the slowest pace.
    if (terrainSpeed <= math::EPSILON) return 0.1f;
    // One that draws away is matched to the group: a step of 0.3 on ground of speed 0.5 gives 0.6.
    return std::min(0.9f, std::max(0.1f, step / terrainSpeed));
}

void Unit::ProcessMovingBraking(float, float) {
    UnitState& next = NextUnitStateRef();
    // UpdateTurn and UpdateSpeed bring both speeds to 0; until then the unit is not yet Stopped
    // and its engine runs on.
    if (std::fabs(next.CurrentSpeed) <= math::EPSILON &&
        std::fabs(next.CurrentTurnSpeed) <= math::EPSILON) {
        NearbyObjects.clear();
        NearbyUnits.clear();
        IgnoredUnits.clear();
        SetMovingState(next, UMS_Stopped);
        StopTraceIfActive();
        StopEngine();
        return;
    }
    // Comes on top of the normal braking step, so overlapping units come to rest sooner.
    if (IsOverlappedByNearbyUnit()) next.CurrentSpeed *= 0.5f;
}

void Unit::ProcessMovingTurningOnPlace(float angle, float) {
    if (CanRotate()) {
        // A turn made to aim goes on even while the unit is suspended.
        if ((MovingFlags & (moving_flags::kSuspending | moving_flags::kSuspended)) &&
            AimingWholeUnitState == kAimingWholeUnitNone)
            return;
        const UnitDesc& desc = GetUnitDesc();
        if (std::fabs(angle) >
            desc.MovementTuningFloats[UnitDesc::TurnDeadZone] * desc.TurnAcceleration)
            return;
        if (AimingWholeUnitState == kAimingWholeUnitTurning)
            AimingWholeUnitState = kAimingWholeUnitDone;
        if (Callbacks & callback_kinds::kTurning) {
            // Cleared before the call, so that the callback may order a new turn and
            // StopMovingAndNotify does not report this one again with a result taken from the
            // route's destination.
            Callbacks &= ~callback_kinds::kTurning;
            OnCallback(callback_kinds::kTurning, 2, 0);
        }
    } else {
        // A turning callback still pending is sent by StopMovingAndNotify below.
        AimingWholeUnitState = kAimingWholeUnitFailed;
    }
    StopMovingAndNotify();
}

} // namespace objects
