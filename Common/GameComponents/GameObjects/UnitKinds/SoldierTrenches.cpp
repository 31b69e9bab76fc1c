// A soldier and trenches: the place it reserves on its way, entering and leaving the place,
// standing up to fire, and the order that walks it into a trench.
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"

#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Orders/ScriptOrderIds.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/Mine.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"

namespace objects {

namespace {

using TrenchVoice = UnitDesc::AcknowledgeSound::Voice;
using TrenchOrderState = GameObjectCommand::State;

constexpr std::int32_t kTrenchBoardingState = 10;
// The view a soldier keeps low in its trench.
constexpr float kTrenchViewFactor = 0.8f;

objects::Trench* TrenchOf(const GameObjectPtr& object) {
    return dynamic_cast<objects::Trench*>(object.get());
}

TrenchOccupant MakeTrenchPlace(const GameObjectPtr& target, const objects::Trench& trench,
                               std::int32_t position) {
    TrenchOccupant place;
    place.SetObject(target);
    place.Index = position;
    place.Point = trench.GetPositionPoint(position);
    return place;
}

} // namespace

void Soldier::SetTrenchPlace(const TrenchOccupant& place) {
    if (objects::Trench* old = TrenchOf(Trench.Trench)) old->CancelReservation(*this, Trench.Index);
    Trench.SetObject(place.Trench);
    Trench.Index = place.Index;
    Trench.Point = place.Point;
    if (objects::Trench* trench = TrenchOf(Trench.Trench))
        trench->ReservePosition(*this, Trench.Index);
}

void Soldier::ReleaseTrenchPlace() {
    if (objects::Trench* trench = TrenchOf(Trench.Trench))
        trench->CancelReservation(*this, Trench.Index);
    Trench.Clear();
}

void Soldier::GiveUpTrenchWalk() {
    ReleaseTrenchPlace();
    const GameObjectCommandPtr front = GetFrontCommand();
    auto* walk = dynamic_cast<BoardToTrenchCommand*>(front.get());
    if (walk == nullptr || walk->GetState() != TrenchOrderState::Running) return;
    MoveResult = kMoveNone;
    StopGivenUpWalk();
    if (walk->GetOrderType() == order_types::kInterface)
        RuntimeFlags &= ~runtime_flags::kConnecting;
    FinishCommandOk(*walk);
}

void Soldier::StopGivenUpWalk() {
    Callbacks &= ~(callback_kinds::kMoving | callback_kinds::kTurning);
    StopMovingAndNotify();
}

void Soldier::EnterTrenchPosition(const TrenchOccupant& place) {
    objects::Trench* trench = TrenchOf(place.Trench);
    math::vec3 point;
    if (trench == nullptr || !trench->OccupyPosition(this, place.Index, point)) return;
    ClearContainer();
    NextStateRef().Transformation.SetPosition(point);
    MarkTransformChanged();
    SetContainer(place.Trench);
    SyncRenderState();
    if (MovementPosture == MP_Sitting || MovementPosture == MP_Crawling)
        SetMovementPosture(MP_Running);
}

void Soldier::StandUpInTrench() {
    if (!IsInTrench() || MovementPosture != MP_Sitting) return;
    SetMovementPosture(MP_Running);
    PostureCooldown = GetSoldierDesc().ChangePositionTime;
}

void Soldier::ClearContainer() {
    if (objects::Trench* trench = TrenchOf(GetHolder())) {
        trench->Leave(*this);
        if (SoldierBehaviour == 1) SetMovementPosture(MP_Crawling);
        ApplyPostureParameters();
    }
    // Whoever he served from a building is served no more once he is out, or gone.
    if (IsInBuilding()) ReleaseServedFromBuilding();
    LeafBase::ClearContainer();
}

void Soldier::LeaveGoneTrench() {
    if (!IsInTrench()) return;
    ClearContainer();
    StandOnGround();
}

void Soldier::StandOnGround() {
    MicroAIFlags &= ~kKeepLowInTrench;
    // Nothing is dug there any more: he would stay sunk at its depth while he stands idle.
    MarkTransformChanged();
    FixPlacementWithRender();
}

void Soldier::LeavePlay() {
    TargetHouse.reset();
    ReleaseTargetMine();
    ReleaseTrenchPlace();
    ClearContainer();
    LeafBase::LeavePlay();
}

void Soldier::ReleaseTargetMine() {
    // A mine that went off or was cleared meanwhile has nobody to release it for.
    if (auto* mine = dynamic_cast<Mine*>(TargetMine.get()); mine && !mine->IsDyingOrDead())
        mine->Claimed = 0;
    TargetMine = GetNullGameObject();
}

void Soldier::OrderBoardToTrench(const GameObjectPtr& trench, std::int32_t position) {
    const GameObjectCommandPtr order(new BoardToTrenchCommand(
        script_order_ids::kBoardToTrench, {trench, position}, order_types::kKindRoutine));
    order->Add(*this, AddMode::Replace);
}

void Soldier::WalkToTrenchPlace(objects::Trench& trench) {
    StartMoving(Trench.Point, trench.GetDesc().BoundingRadius + GetDesc().BoundingRadius, true);
    SetDislocation(Trench.Point);
    MoveResult = kMoveWaiting;
}

void Soldier::ExecuteBoardToTrench(GameObjectCommand& command, const GameObjectPtr& target,
                                   std::int32_t position) {
    objects::Trench* trench = TrenchOf(target);
    if (trench == nullptr) {
        command.SetState(TrenchOrderState::Failed);
        return;
    }
    const bool fromPlayer = command.GetOrderType() == order_types::kInterface;
    // A trench destroyed or removed from the game takes nobody in: the walk ends, as it does
    // toward a building that is going.
    const bool gone = trench->IsDyingOrDead();
    if (IsContained() && (command.GetState() == TrenchOrderState::New || IsOrderActive(command))) {
        // Aboard a carrier, in a house or out with his carrier's goods, he takes no trench
        // place, nor walks on to one (a walk loaded inside): the order ends where he is, as a
        // board order does.
        if (command.GetState() != TrenchOrderState::New) {
            MoveResult = kMoveNone;
            if (fromPlayer) RuntimeFlags &= ~runtime_flags::kConnecting;
            ReleaseTrenchPlace();
        }
        FinishCommandOk(command);
        return;
    }
    if (command.GetState() == TrenchOrderState::New) {
        SetOrderFlag(runtime_flags::kPlayerOrder, fromPlayer);
        if (gone) {
            FinishCommandOk(command);
            return;
        }
        if (trench->IsPositionTaken(position, Id)) {
            FailCommand(command, TrenchVoice::OutOfSpace);
            return;
        }
        command.SetState(TrenchOrderState::Running);
        ForgetHemmedInWait();
        SetTrenchPlace(MakeTrenchPlace(target, *trench, position));
        WalkToTrenchPlace(*trench);
        if (fromPlayer) RuntimeFlags |= runtime_flags::kConnecting;
        MicroAIState = kTrenchBoardingState;
        return;
    }
    if (!IsOrderActive(command)) return;
    const auto endPlayerMark = [this, fromPlayer] {
        if (fromPlayer) RuntimeFlags &= ~runtime_flags::kConnecting;
    };
    if (command.GetState() == TrenchOrderState::Interrupted || gone ||
        trench->IsPositionTaken(position, Id)) {
        // Somebody else came first, the trench is gone, or the soldier was told otherwise: no
        // failure.
        MoveResult = kMoveNone;
        endPlayerMark();
        ReleaseTrenchPlace();
        NotifyMovingCallback();
        FinishCommandOk(command);
        return;
    }
    if (MoveResult == kMoveUnknown) {
        // A walk loaded from a mission: its place and its moving callback were not kept.
        SetTrenchPlace(MakeTrenchPlace(target, *trench, position));
        WalkToTrenchPlace(*trench);
        return;
    }
    if (MoveResult == kMoveReachedPlace) {
        StopMovingAndNotify();
        const TrenchOccupant place = Trench;
        EnterTrenchPosition(place);
        if (IsInTrench()) {
            ViewFactor = kTrenchViewFactor;
            UpdateVisibilityPosition(GetPosition(), GetHolder());
            Trench.Clear();
            endPlayerMark();
            FinishCommandOk(command);
            return;
        }
        MoveResult = kMoveLost;
    }
    if (MoveResult == kMoveLost) {
        endPlayerMark();
        ReleaseTrenchPlace();
        FailCommand(command, TrenchVoice::OutOfSpace);
        return;
    }
    if (MoveResult == kMoveRetry && !(MovingFlags & kFleeing)) {
        // Started again, the walk would stop short again, for good: a place off the map or in
        // water too deep, or one he has got no nearer to for the bound, halted in one place
        // as his way is searched again and again from there.
        if (CanNeverReach(trench->GetPositionPoint(position)) || HasWaitedTooLongHere()) {
            MoveResult = kMoveNone;
            endPlayerMark();
            ReleaseTrenchPlace();
            FailCommand(command, TrenchVoice::CommandFailed);
            return;
        }
        trench->ReservePosition(*this, position);
        WalkToTrenchPlace(*trench);
    }
}

} // namespace objects
