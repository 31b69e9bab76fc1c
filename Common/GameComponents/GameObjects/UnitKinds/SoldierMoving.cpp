// How a soldier moves: out of a trench over its edge, turning and walking without the inertia
// of a vehicle, on the cells a person may enter, and running away.
#include <algorithm>
#include <cmath>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/Units/PathGeometry.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

using EscapeState = GameObjectCommand::State;
using EscapeVoice = UnitDesc::AcknowledgeSound::Voice;

// A turn target this close to the soldier on both ground axes lies straight ahead.
constexpr float kMovingTurnTolerance = 0.5f;
// A soldier turns at this share of the angle left, walking or standing.
constexpr float kMovingTurnShare = 0.3f;
// The cells at a building's walls: a sphere of this radius around the cell's centre.
constexpr float kMovingWallReach = 2.0f;
// The steepest ground a person stands on: the up component of the cell's normal.
constexpr float kMovingMinFlatness = 0.5f;
constexpr std::uint8_t kMovingClosedCell = 0x2;
constexpr std::int32_t kMovingEscapeOrderId = 11;

// The value moves toward the target by at most step.
bool MovingStepToward(float& value, float target, float step) {
    const float next =
        std::fabs(target - value) <= step ? target : value + (target > value ? step : -step);
    if (next == value) return false;
    value = next;
    return true;
}

} // namespace

void Soldier::StartMoving(const math::vec3& point, float distance, bool notify) {
    const auto* trench =
        IsInTrench() ? dynamic_cast<const objects::Trench*>(GetHolder().get()) : nullptr;
    if (trench == nullptr) {
        LeafBase::StartMoving(point, distance, notify);
        return;
    }
    const math::vec3 edge = trench->GetEdgePoint(GetPosition(), point);
    LeafBase::StartMoving(point, distance, notify);
    NextStateRef().Transformation.SetPosition(edge);
    MarkTransformChanged();
}

float Soldier::UpdateTurn(UnitState& state) {
    const UnitDesc& desc = GetUnitDesc();
    const float angle = GetAngleTo(state, state.TurnTarget, kMovingTurnTolerance);
    const bool walking = std::fabs(state.CurrentSpeed) > math::EPSILON;
    const float turnSpeed = state.CurrentTurnSpeed;
    bool landed = false;
    if (std::fabs(turnSpeed) > math::EPSILON && (MovingFlags & moving_flags::kSteering)) {
        // A turn on the spot that would pass the target lands on it.
        landed = !walking && (angle - turnSpeed) * angle <= 0.0f;
        state.Rotate(landed ? angle : turnSpeed);
        MovingFlags |= moving_flags::kTurnedThisTick;
    }
    float required = 0.0f;
    if (!(MovingFlags & moving_flags::kTurnStop) && !landed) {
        const float magnitude = std::fabs(angle);
        required = std::min(state.MaxTurnSpeed, kMovingTurnShare * magnitude);
        const float deadZone =
            desc.MovementTuningFloats[UnitDesc::TurnDeadZone] * desc.TurnAcceleration;
        if (walking && magnitude <= deadZone) {
            required = 0.0f;
        } else if (angle < 0.0f) {
            required = -required;
        }
    }
    if (!(MovingFlags & moving_flags::kTurnStop) && required != state.RequiredTurnSpeed) {
        state.RequiredTurnSpeed = required;
        MarkStateChanged();
    }
    // Standing, a turn does not reverse within a tick: it comes to rest first, so that the next
    // step follows a fresh reading. The step of a tick goes the way the reading before it said;
    // with the target round his back that reading has flipped by the time it is applied, and a
    // turn reversed at once would swing him across his back and back again for good.
    const float toward = !walking && required * state.CurrentTurnSpeed < 0.0f ? 0.0f : required;
    if (MovingStepToward(state.CurrentTurnSpeed, toward, desc.TurnAcceleration)) MarkStateChanged();
    return angle;
}

float Soldier::UpdateSpeed(UnitState& state) {
    const math::vec3 here = CurrentState().Transformation.GetPosition();
    const float distance = GroundDistance(here, state.Waypoint);
    if (distance <= math::EPSILON) return 0.0f;
    const float speed = state.CurrentSpeed;
    if (!(MovingFlags & moving_flags::kSpeedStop) && std::fabs(speed) > math::EPSILON) {
        const math::vec3 step = GetForwardDirection(state) * speed;
        map::GameMap& gameMap = map::GameMap::Instance();
        // Inside the map a soldier stays on it; one outside walks in anyway.
        if (gameMap.IsInside(here) && !gameMap.IsInside(state.Transformation.GetPosition() + step))
            StopMovingAndNotify();
        else
            state.Translate(step);
        MovingFlags |= moving_flags::kMovedThisTick;
    }
    // No acceleration: the speed is the required one at once, and 0 as soon as he stops.
    const float required = (MovingFlags & moving_flags::kSpeedStop) ? 0.0f : state.MaxSpeed;
    if (required != state.RequiredSpeed || required != state.CurrentSpeed) {
        state.RequiredSpeed = required;
        state.CurrentSpeed = required;
        MarkStateChanged();
    }
    return distance;
}

bool Soldier::IsCellPassable(const map::Cell& cell) const {
    if (const House* house = AsHouse(TargetHouse.get())) {
        const math::vec2 place = CellGroundPlace(cell, map::GameMap::Instance().GetGridMap());
        const math::vec3 centre(place.x, cell.GetHeight(), place.y);
        if (house->GetWorldBoundingBox().OverlapsSphere(centre, kMovingWallReach)) return true;
    }
    return cell.GetPassability(true) < GetUnitDesc().MaxPassability;
}

bool Soldier::IsCellAccessible(const map::Cell& cell) const {
    const UnitDesc& desc = GetUnitDesc();
    if (!IsCellPassable(cell) || (cell.Flags & kMovingClosedCell)) return false;
    if (cell.Normal.y < kMovingMinFlatness - math::EPSILON) return false;
    if (CellWaterDepth(cell) > desc.WaterDepth) return false;
    return SpeedFactor == 0.0f || desc.GetTerrainSpeedFactor(cell.GetTerrainType()) != 0.0f;
}

void Soldier::EscapeFrom(const math::vec3& point) {
    if (!(MovingFlags & kFleeing)) {
        if ((point - GetPosition()).Length() < GetUnitDesc().DistanceToDestination) return;
        StopSupplying();
        StopFiring();
        const GameObjectCommandPtr escape(
            new EscapeCommand(kMovingEscapeOrderId, {point}, order_types::kUnitLogic));
        escape->Add(*this, AddMode::Interject);
        MovingFlags |= kFleeing;
        return;
    }
    // Already running: the new way is taken at once, at the pace of a flight.
    UnitState& next = NextUnitStateRef();
    next.RouteDestination = point;
    const map::PathPtr path = FindPath(next.Transformation.GetPosition(), point, false);
    SetMovementPosture(MP_Running);
    if (IsInTrench()) MicroAIFlags &= ~kKeepLowInTrench;
    SetSpeedFactors(kFleeingSpeedFactor, kFleeingTurnScale);
    if (path && !path->IsEmpty()) {
        SetPath(path);
        StartAlongPath(next, path, false);
    } else {
        SetMovingState(next, UMS_Pathfinding);
    }
    MarkStateChanged();
    MovingFlags |= moving_flags::kMoving;
}

void Soldier::ExecuteEscape(GameObjectCommand& command, const math::vec3& point) {
    const float arrival = GetUnitDesc().DistanceToDestination;
    auto run = [this, &point, arrival]() {
        MicroAIFlags &= ~microai_flags::kMoveResults;
        MovingFlags &= ~kFleeing;
        StartMoving(point, arrival, true);
        MovingFlags |= kFleeing;
    };
    if (command.GetState() == EscapeState::New) {
        if (IsContained()) {
            command.SetState(EscapeState::Failed);
            return;
        }
        RuntimeFlags &= ~(runtime_flags::kAssault | runtime_flags::kPlayerOrder);
        if (command.GetOrderType() == order_types::kInterface)
            RuntimeFlags |= runtime_flags::kPlayerOrder;
        command.SetState(EscapeState::Running);
        ForgetHemmedInWait();
        run();
        MicroAIState = MAS_MoveByOrder;
        return;
    }
    if (command.GetState() != EscapeState::Running &&
        command.GetState() != EscapeState::Interrupted)
        return;
    const bool interrupted = command.GetState() == EscapeState::Interrupted;
    if (interrupted) {
        NotifyMovingCallback();
    } else if (!IsContained()) {
        if (MicroAIFlags & microai_flags::kMovingSuspendedByGun) return;
        // A flight that has not got him away from one place for the bound is given up where he
        // stands: units round him or on his way held him there (his run halted and set out
        // again, or failed and was started again, for good).
        const bool done = (MicroAIFlags & microai_flags::kMoveDone) != 0;
        if (!done && HasWaitedTooLongHere()) {
            StopMoving();
            MicroAIFlags &= ~microai_flags::kMoveResults;
            MovingFlags &= ~kFleeing;
            FailCommand(command, EscapeVoice::CommandFailed);
            return;
        }
        if (MicroAIFlags & microai_flags::kMoveFailed) {
            if (CanNeverReach(point)) {
                // Started again, the run would fail again, for good.
                MicroAIFlags &= ~microai_flags::kMoveResults;
                MovingFlags &= ~kFleeing;
                FailCommand(command, EscapeVoice::CommandFailed);
                return;
            }
            run();
            return;
        }
        if (!(MicroAIFlags & microai_flags::kMoveDone)) return;
    }
    MicroAIFlags &= ~microai_flags::kMoveResults;
    MovingFlags &= ~kFleeing;
    FinishCommandOk(command);
}

} // namespace objects
