// A soldier boarding: buildings by their own rules, vehicles and guns into a crew seat, where
// an empty ownerless one is captured with the soldier's group; whatever takes the soldier
// only as a passenger is boarded as the unit boards.
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"

#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Cannon.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/House.h"

namespace objects {

namespace {

using CrewVoice = UnitDesc::AcknowledgeSound::Voice;
using CrewOrderState = GameObjectCommand::State;

} // namespace

bool Soldier::BoardsAsPassenger(const GameObject& target) const {
    const auto* unit = target.Category == 0 ? dynamic_cast<const Unit*>(&target) : nullptr;
    // A gun is manned by any soldier; other carriers take a soldier unfit for crew aboard.
    if (!GetSoldierDesc().CanBeCrew && dynamic_cast<const Cannon*>(&target) == nullptr) return true;
    return unit != nullptr && unit->CanBePassenger(*this) && !unit->HasFreeCrewSeat();
}

bool Soldier::TakesAsCrew(const Unit& unit) const {
    return !unit.Parent && unit.CanAcceptCrew(*this) && IsFriendlyTarget(unit);
}

void Soldier::ExecuteBoard(GameObjectCommand& command, const GameObjectPtr& target) {
    // A boarding pushed in front of his flight takes him over: the flight stops and its mark
    // goes with it, which would else hold him from the walk to the carrier for good while the
    // escape waits behind. At the front again, the escape ends if he got in, or gives up where
    // he stands after the hemmed-in bound.
    if (command.GetState() == CrewOrderState::New && (MovingFlags & kFleeing)) {
        StopMoving();
        MovingFlags &= ~kFleeing;
    }
    // Aboard a carrier or inside a house already: the unit's boarding ends the order and leaves
    // him there, whatever the target.
    if (!IsOutside()) {
        TargetHouse.reset();
        LeafBase::ExecuteBoard(command, target);
        return;
    }
    if (House* house = AsHouse(target.get())) {
        BoardBuilding(command, target, house);
        return;
    }
    if (target && BoardsAsPassenger(*target)) {
        LeafBase::ExecuteBoard(command, target);
        return;
    }
    BoardAsCrew(command, target);
}

void Soldier::BoardAsCrew(GameObjectCommand& command, const GameObjectPtr& target) {
    const bool fromPlayer = command.GetOrderType() == order_types::kInterface;
    const UnitPtr unit = AsUnitPtr(target);
    if (command.GetState() == CrewOrderState::New) {
        RuntimeFlags &= ~runtime_flags::kPlayerOrder;
        if (fromPlayer) RuntimeFlags |= runtime_flags::kPlayerOrder;
        if (unit) {
            if (!unit->HasFreeCrewSeat()) {
                FailCommand(command, CrewVoice::OutOfSpace);
                return;
            }
            if (!unit->CanBeCrew(*this) || !unit->CanBoard(*this) || !IsFriendlyTarget(*unit)) {
                FailCommand(command, CrewVoice::CommandFailed);
                return;
            }
            SetFollowUnit(unit, GetDesc().BoundingRadius + unit->GetDesc().BoundingRadius +
                                    GetUnitDesc().DistanceToDestination);
            ForgetHemmedInWait();
        }
        // Any other object is no unit to follow: the order ends on its next call.
        command.SetState(CrewOrderState::Running);
        if (fromPlayer) RuntimeFlags |= runtime_flags::kConnecting;
        MicroAIState = MAS_Board;
        return;
    }
    if (command.GetState() != CrewOrderState::Running &&
        command.GetState() != CrewOrderState::Interrupted)
        return;
    if (command.GetState() == CrewOrderState::Interrupted || !unit || unit->IsDyingOrDead() ||
        unit->IsEnemyOf(*this) || !FollowUnit || !TakesAsCrew(*unit)) {
        StopMovingAndNotify();
        EndBuildingOrder(command);
        return;
    }
    if (!IsFollowTargetNear()) {
        FollowsOnToBoard(command, *unit);
        return;
    }
    ClearFollowUnit();
    StopMovingAndNotify();
    SuppliedObject.reset();
    RuntimeFlags &= ~runtime_flags::kSupplying;
    if (!TakeCrewSeat(*unit)) {
        if (fromPlayer) RuntimeFlags &= ~runtime_flags::kConnecting;
        FailCommand(command, CrewVoice::OutOfSpace);
        return;
    }
    MarkStateChanged();
    EndBuildingOrder(command);
}

bool Soldier::TakeCrewSeat(Unit& unit) {
    if (!unit.HasFreeCrewSeat() || !unit.CanBeCrew(*this)) return false;
    if (unit.IsCrewEmpty() && unit.GetPlayer()->AllianceId == 0) {
        // An abandoned unit of no side becomes the soldier's, fighting as he does.
        unit.SetPlayer(GetPlayer());
        unit.Armament.ResetGunTimers();
        unit.SetMovingBehaviour(MovingBehaviour);
        unit.SetFiringBehaviour(FiringBehaviour);
        unit.SetMicroAIBehaviour(MicroAIBehaviour);
        unit.JoinGroup(Group);
    } else {
        SetMovingBehaviour(unit.MovingBehaviour);
        SetFiringBehaviour(unit.FiringBehaviour);
        SetMicroAIBehaviour(unit.MicroAIBehaviour);
        JoinGroup(unit.GetGroupRef());
    }
    AbortFiring();
    unit.TakeAboardAsCrew(this);
    // A gun manned on the march is set up for battle.
    if (dynamic_cast<Cannon*>(&unit) != nullptr && unit.UnitBattleState != UBS_Battle)
        unit.BeginBattleTransition();
    return true;
}

} // namespace objects
