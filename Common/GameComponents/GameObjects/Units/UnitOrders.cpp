// The unit's side of its orders: how an order ends, the reset of everything the unit does, the
// reports of pending requests and the executions built so far.
#include <algorithm>
#include <cmath>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Units/PathGeometry.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

using Voice = UnitDesc::AcknowledgeSound::Voice;
using State = GameObjectCommand::State;

// The last member aboard: a list with fixed seats may end in empty ones.
GameObjectPtr LastAboard(const Cargo& cargo) {
    for (auto member = cargo.Members.rbegin(); member != cargo.Members.rend(); ++member) {
        if (*member) return *member;
    }
    return nullptr;
}

constexpr std::uint32_t kContainedMarks = object_flags::kCrew | object_flags::kPassenger;
using microai_flags::kTurnResults;

bool IsScriptedOrPlayerOrder(const GameObjectCommand& command) {
    return command.GetOrderType() == order_types::kInterface ||
           command.GetOrderType() == order_types::kScript;
}

} // namespace

bool Unit::DefersInterfaceOrders() const {
    return (MovingFlags & moving_flags::kSwitching) != 0;
}

void Unit::PlayOrderVoice(Voice voice) {
    if (RuntimeFlags & runtime_flags::kPlayerOrder)
        PlayVoice(GetUnitDesc().Acknowledges.Get(voice));
}

void Unit::FinishCommandOk(GameObjectCommand& command) {
    MicroAIState = GetRestingMicroAIState();
    RuntimeFlags &= ~runtime_flags::kPlayerOrder;
    command.SetState(State::Done);
}

void Unit::FailCommand(GameObjectCommand& command, Voice voice) {
    PlayOrderVoice(voice);
    MicroAIState = GetRestingMicroAIState();
    RuntimeFlags &= ~runtime_flags::kPlayerOrder;
    command.SetState(State::Failed);
}

void Unit::ResetOrders() {
    StopFiring();
    for (const GameObjectCommandPtr& command : MicroAICommands)
        command->MarkInterrupted();
    for (const GameObjectCommandPtr& command : StateCommands)
        command->MarkInterrupted();
    StopMoving();
    ClearFollowUnit();
    auto reset = [](GameObject& member) {
        if (Unit* unit = AsUnit(&member)) unit->ResetOrders();
    };
    Crew.ForEachMember(reset);
    Passengers.ForEachMember(reset);
    // A battle-state change stops with the rest and ends where it was going.
    if (StateChanger || MicroAIState == MAS_SwitchBattleState) EndBattleStateChange();
    // A crew member out with the goods stays his carrier's man out: his carrier calls him back.
    MicroAIFlags &= (GameObjectFlags & object_flags::kCrew) ? microai_flags::kUnloadingBoxes : 0u;
    MicroAIState = GetRestingMicroAIState();
}

std::int32_t Unit::GetRestingMicroAIState() const {
    if (GameObjectFlags & object_flags::kPassenger) return MAS_Passenger;
    if (GameObjectFlags & object_flags::kCrew) return MAS_Crew;
    return MAS_Free;
}

bool Unit::IsGivenOrder(const GameObjectCommand& command) {
    return command.GetOrderType() == order_types::kInterface ||
           command.GetOrderType() == order_types::kScript;
}

std::int32_t Unit::CheckOrderMoveAbility(GameObjectCommand& command) {
    const std::int32_t ability = GetMoveAbility();
    if (ability == kMoveAbilityNoFuel) {
        if (IsGivenOrder(command)) SetDislocation(GetPosition());
        FailCommand(command, Voice::LowFuel);
    } else if (ability == kMoveAbilityNotNow) {
        MicroAIFlags |= microai_flags::kMoveFailed;
    }
    return ability;
}

bool Unit::AreSupplyPartnersAlive() const {
    return (!SuppliedObject || !SuppliedObject->IsDyingOrDead()) &&
           (!UnloadedCrew || !UnloadedCrew->IsDyingOrDead());
}

void Unit::ResetPassengerOrders() {
    Passengers.ForEachMember([](GameObject& member) {
        if (Unit* unit = AsUnit(&member)) unit->ResetOrders();
    });
}

void Unit::OnCallback(std::uint32_t kind, std::int32_t result, std::int32_t) {
    constexpr std::int32_t kArrived = 2;
    constexpr std::int32_t kOutOfFuel = 6;
    constexpr std::int32_t kCancelled = 8;
    const bool contained =
        (GameObjectFlags & (object_flags::kCrew | object_flags::kPassenger)) != 0;
    if (kind == callback_kinds::kMoving) {
        if (contained || result == kCancelled) return;
        if (result == kArrived) {
            MicroAIFlags |= microai_flags::kMoveDone;
            return;
        }
        if (result == kOutOfFuel) PlayOrderVoice(Voice::LowFuel);
        MicroAIFlags |= microai_flags::kMoveFailed;
    } else if (kind == callback_kinds::kTurning) {
        if (contained || result == kCancelled) return;
        if (result == kArrived) {
            MicroAIFlags |= microai_flags::kTurnDone;
            SoldierUpdateHook();
            return;
        }
        MicroAIFlags |= microai_flags::kTurnFailed;
        if (result == kOutOfFuel) PlayOrderVoice(Voice::LowFuel);
    } else if (kind == callback_kinds::kSupply) {
        OnSupplyCallback(result);
    } else if (kind == callback_kinds::kFiring) {
        OnFiringCallback(result);
    }
}

void Unit::OnFiringCallback(std::int32_t result) {
    constexpr std::int32_t kAimed = 2;
    constexpr std::int32_t kStillAiming = 3;
    constexpr std::int32_t kSequenceEnded = 4;
    constexpr std::int32_t kAssaultOrderId = 12;
    if (result == kStillAiming) return;
    if (result == kAimed) {
        // An assault stops for the fight; any other move waits while the gun aims.
        if (GetCurrentCommandId() == kAssaultOrderId) {
            MicroAIFlags |= microai_flags::kMoveFailed;
            NotifyMovingCallback();
            return;
        }
        MicroAIFlags |= microai_flags::kMovingSuspendedByGun;
        if ((MovingFlags & moving_flags::kMoving) &&
            !(MovingFlags & (moving_flags::kSuspending | moving_flags::kSuspended)))
            Suspend();
        return;
    }
    MicroAIFlags |=
        result == kSequenceEnded ? microai_flags::kFireDone : microai_flags::kFireFailed;
    Callbacks &= ~callback_kinds::kFiring;
    if (MicroAIFlags & microai_flags::kMovingSuspendedByGun) {
        MicroAIFlags &= ~microai_flags::kMovingSuspendedByGun;
        Resume();
    }
}

// --- executions ---

void Unit::ExecuteCancel(GameObjectCommand& command) {
    if (command.GetState() == State::New) {
        if (command.GetOrderType() == order_types::kInterface)
            PlayVoice(GetUnitDesc().Acknowledges.Get(Voice::CommandCanceled));
        ResetOrders();
        if (IsScriptedOrPlayerOrder(command)) SetDislocation(GetPosition());
    }
    command.SetState(State::Done);
}

// An interrupted move order ends as done where the unit stands, its callback told.
void Unit::EndInterruptedMove(GameObjectCommand& command) {
    if (IsScriptedOrPlayerOrder(command)) SetDislocation(GetPosition());
    NotifyMovingCallback();
    MicroAIFlags &= ~microai_flags::kMoveResults;
    FinishCommandOk(command);
}

// Move orders: a movement started (or postponed while the unit cannot move yet) and watched
// through the flags its callbacks set.
void Unit::StartMoveOrderMovement(const math::vec3& point, float distance, MoveOrderKind kind) {
    if (kind == MoveOrderKind::GroupMove || kind == MoveOrderKind::GroupAssault)
        StartGroupMoving(point, distance);
    else
        StartMoving(point, distance, true);
}

void Unit::ExecuteMoveOrder(GameObjectCommand& command, const math::vec3& point, float distance,
                            MoveOrderKind kind) {
    const bool assault = kind == MoveOrderKind::Assault || kind == MoveOrderKind::GroupAssault;
    const bool contained = IsTakenIn();
    const bool fromPlayer = command.GetOrderType() == order_types::kInterface;
    switch (command.GetState()) {
        case State::New: {
            if (contained || (assault && GetLeafId() == descs::kCannonLeaf)) {
                command.SetState(kind == MoveOrderKind::GroupMove ? State::Done : State::Failed);
                return;
            }
            ForgetHemmedInWait();
            if (!StartMoveOrder(command, assault)) return;
            if (IsScriptedOrPlayerOrder(command)) SetDislocation(point);
            const float arrival = distance == 0.0f ? GetUnitDesc().DistanceToDestination : distance;
            if (!(MicroAIFlags & microai_flags::kMoveFailed))
                StartMoveOrderMovement(point, arrival, kind);
            MicroAIState = assault ? MAS_Assault : MAS_MoveByOrder;
            if (kind == MoveOrderKind::Move && fromPlayer)
                CheckMicroAITimeout = GetUnitDesc().MicroAIMoveTimeout;
            return;
        }
        case State::Interrupted:
            EndInterruptedMove(command);
            return;
        case State::Running:
            break;
        default:
            return;
    }
    if (contained) {
        FinishCommandOk(command);
        return;
    }
    if (MicroAIFlags & microai_flags::kMovingSuspendedByGun) {
        ForgetNearestApproach();
        return;
    }
    if (assault && MicroAITarget && !MicroAITarget->IsDyingOrDead()) {
        // The micro-AI fights the target; the assault goes on afterwards.
        ForgetNearestApproach();
        if (!(MicroAIFlags & microai_flags::kMoveFailed)) {
            MicroAIFlags |= microai_flags::kMoveFailed;
            NotifyMovingCallback();
        }
        return;
    }
    // Waiting until it can move (for a crew, the end of a switch) is no way the order goes. A
    // rail car keeps to its rails, and its halts bound their own waits.
    if (GetMoveAbility() != kMoveAbilityFree || (GameObjectFlags & object_flags::kRail)) {
        ForgetNearestApproach();
    } else if (!(MicroAIFlags & microai_flags::kMoveDone) && HasComeNoNearerTooLong(point)) {
        // Its movements get it no nearer, and would not for good: it stops where it stands.
        NotifyMovingCallback();
        MicroAIFlags &= ~microai_flags::kMoveResults;
        FailMoveWhereItStands(command, Voice::CommandFailed);
        return;
    }
    if (MicroAIFlags & microai_flags::kMoveFailed) {
        if (CanNeverReach(point)) {
            // Started again, the movement would fail again, for good.
            MicroAIFlags &= ~microai_flags::kMoveResults;
            FailMoveWhereItStands(command, Voice::CommandFailed);
            return;
        }
        // The unit stands where its movement toward the point ended short of it (not one
        // waiting to start, nor one only suspended).
        const bool stoppedShort =
            !(MovingFlags & moving_flags::kMoving) && NextUnitState().RouteDestination == point;
        if (MayRestartMove(command)) {
            if (stoppedShort && !MayWaitForWayOn(point)) {
                FailMoveWhereItStands(command, Voice::CommandFailed);
                return;
            }
            RestartMoveOrderMovement(point, distance, kind);
        }
        return;
    }
    if (MicroAIFlags & microai_flags::kMoveDone) {
        MicroAIFlags &= ~microai_flags::kMoveResults;
        FinishCommandOk(command);
        return;
    }
    if (IsMovementLeftUnanswered() && MayRestartMove(command))
        RestartMoveOrderMovement(point, distance, kind);
}

bool Unit::IsTakenIn() const {
    return (GameObjectFlags & kContainedMarks) || IsOnFixedSeat() || IsOnAirBase();
}

bool Unit::IsMovementLeftUnanswered() const {
    return !(MicroAIFlags & (microai_flags::kMoveResults | microai_flags::kMovingSuspendedByGun)) &&
           !(MovingFlags & moving_flags::kMoving) && !(Callbacks & callback_kinds::kMoving) &&
           !IsTakenIn();
}

bool Unit::MayWaitForWayOn(const math::vec3& point) {
    if (!FindsNoWayOn(point)) {
        hemmedIn_ = {};
        return true;
    }
    // Walled in by the ground, or by what never moves again: started again from here, the
    // movement would fail again for good.
    if (!FindsWayOnOnceUnitsDriveOff(point)) return false;
    // Only units that may yet drive off stand in the way: the unit waits for them, starting
    // its movement again, as long as they have not held it for the bound.
    return !HasWaitedTooLongHere();
}

bool Unit::HasWaitedTooLongHere() {
    // Once the unit has got on from where the wait began, a new wait begins.
    const std::int32_t tick = NextState().Epoch;
    const math::vec3 here = NextState().Transformation.GetPosition();
    if (hemmedIn_.Since < 0 || math::Distance(here, hemmedIn_.Place) > ObstacleRadius)
        hemmedIn_ = {tick, here};
    if (tick - hemmedIn_.Since < kHemmedInBound) return false;
    // The wait belongs to the order that gives up: one behind it waits its own.
    hemmedIn_ = {};
    return true;
}

bool Unit::HasComeNoNearerTooLong(const math::vec3& point) {
    const std::int32_t tick = NextState().Epoch;
    const float distance = GroundDistance(NextState().Transformation.GetPosition(), point);
    if (nearest_.Since < 0 || distance < nearest_.Distance - ObstacleRadius)
        nearest_ = {tick, distance};
    return tick - nearest_.Since >= kHemmedInBound;
}

void Unit::RestartMoveOrderMovement(const math::vec3& point, float distance, MoveOrderKind kind) {
    const bool assault = kind == MoveOrderKind::Assault || kind == MoveOrderKind::GroupAssault;
    if (assault) RuntimeFlags |= runtime_flags::kAssault;
    StartMoveOrderMovement(point, distance, kind);
    // The unit is the order's again: an order pushed in front of it and ended since left it
    // resting, and the micro-AI would take it over with a move of its own.
    MicroAIState = assault ? MAS_Assault : MAS_MoveByOrder;
}

bool Unit::StartMoveOrder(GameObjectCommand& command, bool assault) {
    MicroAIFlags &= ~microai_flags::kMoveResults;
    RuntimeFlags &= ~(runtime_flags::kAssault | runtime_flags::kPlayerOrder);
    if (command.GetOrderType() == order_types::kInterface)
        RuntimeFlags |= runtime_flags::kPlayerOrder;
    const std::int32_t ability = GetMoveAbility();
    if (ability == kMoveAbilityNoFuel) {
        FailCommand(command, Voice::LowFuel);
        return false;
    }
    if (assault && ability == kMoveAbilityContained) {
        RuntimeFlags &= ~runtime_flags::kPlayerOrder;
        command.SetState(State::Failed);
        return false;
    }
    // Waiting until it can move would wait for good.
    if (CanNeverMove()) {
        FailCommand(command, Voice::CommandFailed);
        return false;
    }
    // The movement starts once the unit can move.
    if (ability == kMoveAbilityNotNow) MicroAIFlags |= microai_flags::kMoveFailed;
    command.SetState(State::Running);
    PlayOrderVoice(Voice::CommandAccepted);
    if (assault) RuntimeFlags |= runtime_flags::kAssault;
    return true;
}

void Unit::FailMoveWhereItStands(GameObjectCommand& command,
                                 UnitDesc::AcknowledgeSound::Voice voice) {
    if (IsScriptedOrPlayerOrder(command)) SetDislocation(GetPosition());
    FailCommand(command, voice);
}

bool Unit::MayRestartMove(GameObjectCommand& command) {
    MicroAIFlags &= ~microai_flags::kMoveResults;
    // An order that was already running when the battle was saved.
    if (CanNeverMove()) {
        FailMoveWhereItStands(command, Voice::CommandFailed);
        return false;
    }
    switch (GetMoveAbility()) {
        case kMoveAbilityNotNow:
            MicroAIFlags |= microai_flags::kMoveFailed;
            return false;
        case kMoveAbilityNoFuel:
            FailMoveWhereItStands(command, Voice::LowFuel);
            return false;
        default:
            return true;
    }
}

void Unit::ExecuteMoveToZone(GameObjectCommand& command, std::int32_t zoneId) {
    map::GameMap& gameMap = map::GameMap::Instance();
    const map::Zone* zone = gameMap.GetZones().GetZone(zoneId);
    // A zone none of whose leaves is on the map can never be reached.
    const std::int32_t leafCount = gameMap.GetObjectTree().GetLeafCount();
    const bool reachable = zone != nullptr && std::any_of(zone->Leaves.begin(), zone->Leaves.end(),
                                                          [leafCount](std::int32_t leaf) {
                                                              return leaf >= 0 && leaf < leafCount;
                                                          });
    auto inZone = [&] {
        const map::Zone* here = gameMap.FindZoneAt(NextState().Transformation.GetPosition());
        return here != nullptr && here->Id == zoneId;
    };
    switch (command.GetState()) {
        case State::New:
            if (!reachable || IsTakenIn() || GetLeafId() == descs::kCannonLeaf) {
                command.SetState(State::Failed);
                return;
            }
            MicroAIFlags &= ~microai_flags::kMoveResults;
            if (inZone()) {
                FinishCommandOk(command);
                return;
            }
            ForgetHemmedInWait();
            if (!StartMoveOrder(command, false)) return;
            if (!(MicroAIFlags & microai_flags::kMoveFailed)) MoveToRandomPoint(zone->Leaves);
            MicroAIState = MAS_MoveByOrder;
            return;
        case State::Interrupted:
            EndInterruptedMove(command);
            return;
        case State::Running:
            break;
        default:
            return;
    }
    if (!reachable) {
        // The zones were replaced under the running order.
        NotifyMovingCallback();
        FailCommand(command, Voice::CommandFailed);
        return;
    }
    if (MicroAIFlags & microai_flags::kMovingSuspendedByGun) return;
    // Left without an answer, the movement is started again as after a failed one.
    if (IsMovementLeftUnanswered()) MicroAIFlags |= microai_flags::kMoveFailed;
    if (MicroAIFlags & microai_flags::kMoveFailed) {
        if (!MayRestartMove(command)) return;
        // Setting out for point after point drawn anew, the unit gives up where it gets no
        // nearer: the zone lies where no movement of its can end (a ship's on land), or it has
        // set out again and again from one place for the hemmed-in bound (walled in, or held by
        // units round it).
        const bool outOfReach =
            std::all_of(zone->Leaves.begin(), zone->Leaves.end(), [&](std::int32_t leaf) {
                return leaf < 0 || leaf >= leafCount ||
                       CanNeverReach(gameMap.GetObjectLeaf(leaf).Box.Origin);
            });
        if (outOfReach || HasWaitedTooLongHere()) {
            FailMoveWhereItStands(command, Voice::CommandFailed);
            return;
        }
        MoveToRandomPoint(zone->Leaves);
        // The unit is the order's again: an order pushed in front of it and ended since left it
        // resting, and the micro-AI would take it over with a move of its own.
        MicroAIState = MAS_MoveByOrder;
        return;
    }
    if (MicroAIFlags & microai_flags::kMoveDone) {
        MicroAIFlags &= ~microai_flags::kMoveResults;
        FinishCommandOk(command);
        return;
    }
    // Near a waypoint the unit looks now and then whether it has entered the zone.
    if (NextUnitState().MovingState == UMS_ReachedGoal &&
        math::GetGameRandom().Next(32767) % 3 == 0 && inZone()) {
        SetDislocation(GetPosition());
        FinishCommandOk(command);
    }
}

void Unit::ExecuteChangeDislocation(GameObjectCommand& command, const math::vec3& point,
                                    float distance) {
    ExecuteMoveOrder(command, point, distance, MoveOrderKind::Move);
}

void Unit::ExecuteGroupMove(GameObjectCommand& command, const math::vec3& point, float distance) {
    ExecuteMoveOrder(command, point, distance, MoveOrderKind::GroupMove);
}

void Unit::ExecuteAssault(GameObjectCommand& command, const math::vec3& point, float distance) {
    ExecuteMoveOrder(command, point, distance, MoveOrderKind::Assault);
}

void Unit::ExecuteGroupAssault(GameObjectCommand& command, const math::vec3& point,
                               float distance) {
    ExecuteMoveOrder(command, point, distance, MoveOrderKind::GroupAssault);
}

void Unit::ExecuteRotate(GameObjectCommand& command, const math::vec3& point) {
    switch (command.GetState()) {
        case State::New: {
            if (GameObjectFlags & kContainedMarks) {
                command.SetState(State::Failed);
                return;
            }
            MicroAIFlags &= ~kTurnResults;
            RuntimeFlags &= ~(runtime_flags::kAssault | runtime_flags::kPlayerOrder);
            if (command.GetOrderType() == order_types::kInterface)
                RuntimeFlags |= runtime_flags::kPlayerOrder;
            const std::int32_t ability = GetRotateAbility();
            if (ability == kMoveAbilityNoRotation || ability == kMoveAbilityNotNow) {
                FailCommand(command, Voice::CommandFailed);
                return;
            }
            if (ability == kMoveAbilityNoFuel) {
                FailCommand(command, Voice::LowFuel);
                return;
            }
            command.SetState(State::Running);
            PlayOrderVoice(Voice::CommandAccepted);
            StopWholeUnitGuns();
            TurnTo(point, true);
            MicroAIState = MAS_Rotate;
            return;
        }
        case State::Interrupted:
            NotifyMovingCallback();
            MicroAIFlags &= ~kTurnResults;
            FinishCommandOk(command);
            return;
        case State::Running:
            // A failed turn ends the order as done too.
            if (MicroAIFlags & kTurnResults) {
                MicroAIFlags &= ~kTurnResults;
                FinishCommandOk(command);
            }
            return;
        default:
            return;
    }
}

void Unit::ExecuteFollow(GameObjectCommand& command, const GameObjectPtr& target, float distance) {
    switch (command.GetState()) {
        case State::New: {
            // Only units are followed, and only by one free to move off. A unit that had left
            // play before the mission was saved comes back as this order's reference alone:
            // there is nothing to follow.
            const UnitPtr unit = AsUnitPtr(target);
            if (!unit || unit->IsLeftOutOfMission() || IsTakenIn()) {
                command.SetState(State::Failed);
                return;
            }
            command.SetState(State::Running);
            if (std::fabs(distance) <= math::EPSILON)
                distance = GetDesc().BoundingRadius + 2.0f + unit->GetDesc().BoundingRadius;
            SetFollowUnit(unit, distance);
            return;
        }
        case State::Interrupted:
            ClearFollowUnit();
            command.SetState(State::Done);
            return;
        case State::Running:
            // The leg ends near the target; the order follows on until interrupted.
            if ((MovingFlags & moving_flags::kMoving) && IsFollowTargetNear())
                NotifyMovingCallback();
            return;
        default:
            return;
    }
}

void Unit::ExecuteEscape(GameObjectCommand& command, const math::vec3&) {
    // Only soldiers run away; any other unit just ends the order.
    command.SetState(State::Done);
}

void Unit::ExecuteUnloadAllScript(GameObjectCommand& command) {
    const std::int32_t delay = GetDesc().UnloadDelay;
    switch (command.GetState()) {
        case State::New:
            if (GetUnitDesc().IsAmphibian && HasWaterUnder()) {
                command.SetState(State::Failed);
                return;
            }
            if (Passengers.GetCount() > 0) {
                command.SetState(State::Running);
                Connect(LastAboard(Passengers));
                return;
            }
            if (IsCrewEmpty()) {
                command.SetState(State::Failed);
                return;
            }
            if (UnloadedCrew) {
                // The member away is let go; the others follow.
                command.SetState(State::Running);
                UnloadedCrew.reset();
                return;
            }
            if (Crew.GetCount() == 0) {
                // Nobody aboard and no crew seats: nothing to put out.
                command.SetState(State::Done);
                return;
            }
            command.SetState(State::Running);
            Connect(LastAboard(Crew));
            return;
        case State::Interrupted:
            Disconnect();
            command.SetState(State::Done);
            return;
        case State::Running:
            break;
        default:
            return;
    }
    if (Passengers.GetCount() > 0) {
        if (--UnloadTimer > 0) return;
        UnloadPassenger(LastAboard(Passengers));
        if (Passengers.GetCount() > 0) UnloadTimer = delay;
        return;
    }
    if (Crew.GetCount() == 0) {
        Disconnect();
        command.SetState(State::Done);
        return;
    }
    if (--UnloadTimer > 0) return;
    UnloadCrewMember(LastAboard(Crew));
    if (!OnCrewChanged()) UnloadTimer = delay;
}

} // namespace objects
