// Execute of every order class: the object's operation that carries the order out, by kind.
// An order on an object that has no operation for it fails (state Failed) and leaves its
// queue at the next processing.
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitGroup.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"

namespace objects {

namespace {

// Changes the state and nothing else; unlike CompleteOrderAtOnce it does not call Finish.
void FailOrder(GameObjectCommand& order) {
    order.SetState(GameObjectCommand::State::Failed);
}

// Orders that take effect at once leave their queue in the same processing; they do not look at
// their state, so one interrupted before it reached the front still acts.
void CompleteOrderAtOnce(GameObjectCommand& order, GameObject& object) {
    // Done is set first, so Finish runs with the order already in its final state.
    order.SetState(GameObjectCommand::State::Done);
    order.Finish(object);
}

} // namespace

// Orders carried out by the order itself ------------------------------------------------------

void DieCommand::Execute(GameObject& object) {
    // The order is completed with the same object afterwards, so the object has to outlive this
    // call.
    object.Die(GameObject::Remains::With);
    CompleteOrderAtOnce(*this, object);
}

void DisappearCommand::Execute(GameObject& object) {
    // As with Die, the object is still handed to Finish after it has gone.
    object.Disappear();
    CompleteOrderAtOnce(*this, object);
}

void SetEventCommand::Execute(GameObject& object) {
    // The object has no say in the event and serves only for Finish, so this order works on
    // objects of every kind.
    ScriptEventStore::Instance().SetEvent(Name, Event);
    CompleteOrderAtOnce(*this, object);
}

// Behaviour orders ----------------------------------------------------------------------------

void ChangeFiringBehaviourCommand::Execute(GameObject& object) {
    // Units and houses each take the behaviour through their own class. On another object nothing
    // is set, yet the order ends as Done and not as Failed. Finish is not called here, in contrast
    // to the orders that complete at once.
    if (Unit* unit = AsUnit(&object)) {
        unit->SetFiringBehaviour(FiringBehaviour);
    } else if (House* house = AsHouse(&object)) {
        house->SetFiringBehaviour(FiringBehaviour);
    }
    SetState(State::Done);
}

// Takes the same course as the firing behaviour: the unit first, then the house, and Done even
// where neither matches.
void ChangeMicroAIBehaviourCommand::Execute(GameObject& object) {
    if (Unit* unit = AsUnit(&object)) {
        unit->SetMicroAIBehaviour(MicroAIBehaviour);
    } else if (House* house = AsHouse(&object)) {
        house->SetMicroAIBehaviour(MicroAIBehaviour);
    }
    SetState(State::Done);
}

void ChangeMovingBehaviourCommand::Execute(GameObject& object) {
    // Unlike the two behaviours above, this one fails on a house or another object, and the early
    // return keeps Done from overwriting Failed.
    Unit* unit = AsUnit(&object);
    if (unit == nullptr) {
        FailOrder(*this);
        return;
    }
    unit->SetMovingBehaviour(MovingBehaviour);
    SetState(State::Done);
}

// Group orders change groups for units only; on other objects they complete. A name no group
// has takes the unit out of its group.

void ChangeGroupCommand::Execute(GameObject& object) {
    // The name is looked up when the order is executed, not when it is given, so the group that
    // bears it at this moment is the one taken.
    if (Unit* unit = AsUnit(&object)) unit->SetGroup(UnitGroup::Find(GroupName));
    CompleteOrderAtOnce(*this, object);
}

// Follows ChangeGroupCommand but sets the cargo group, and likewise completes on objects that are
// not units.
void ChangeCargoGroupCommand::Execute(GameObject& object) {
    if (Unit* unit = AsUnit(&object)) unit->SetCargoGroup(UnitGroup::Find(GroupName));
    CompleteOrderAtOnce(*this, object);
}

// Orders the unit carries out ----------------------------------------------------------------

void CancelCommand::Execute(GameObject& object) {
    // The unit gets the order itself along with its call, and no state is set on this branch:
    // Execute marks the order only when it fails, and its further course rests with the unit's
    // operation. The orders below follow the same pattern.
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteCancel(*this);
    else
        FailOrder(*this);
}

// This order and the three after it pass the same two values and differ only in the operation
// called, so a change to how the destination is passed concerns all four.
void ChangeDislocationCommand::Execute(GameObject& object) {
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteChangeDislocation(*this, Dislocation, DistanceToDest);
    else
        FailOrder(*this);
}

void GroupMoveCommand::Execute(GameObject& object) {
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteGroupMove(*this, Dislocation, DistanceToDest);
    else
        FailOrder(*this);
}

void AssaultCommand::Execute(GameObject& object) {
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteAssault(*this, Dislocation, DistanceToDest);
    else
        FailOrder(*this);
}

void GroupAssaultCommand::Execute(GameObject& object) {
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteGroupAssault(*this, Dislocation, DistanceToDest);
    else
        FailOrder(*this);
}

void MoveToZoneCommand::Execute(GameObject& object) {
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteMoveToZone(*this, Zone);
    else
        FailOrder(*this);
}

void RotateCommand::Execute(GameObject& object) {
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteRotate(*this, Position);
    else
        FailOrder(*this);
}

void FollowCommand::Execute(GameObject& object) {
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteFollow(*this, Object, Distance);
    else
        FailOrder(*this);
}

void BoardCommand::Execute(GameObject& object) {
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteBoard(*this, Object);
    else
        FailOrder(*this);
}

void LoadCommand::Execute(GameObject& object) {
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteLoad(*this, Object);
    else
        FailOrder(*this);
}

void UnloadCommand::Execute(GameObject& object) {
    // Houses can unload too. The unit is tried first and the house only if that cast gives null;
    // an object that is neither fails.
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteUnload(*this, Object);
    else if (House* house = AsHouse(&object))
        house->ExecuteUnload(*this, Object);
    else
        FailOrder(*this);
}

// There is no branch for houses: a house given this order fails, though it can carry out
// UnloadCommand.
void UnloadToCommand::Execute(GameObject& object) {
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteUnloadTo(*this, Dislocation);
    else
        FailOrder(*this);
}

void UnloadAllCommand::Execute(GameObject& object) {
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteUnloadAll(*this);
    else if (House* house = AsHouse(&object))
        house->ExecuteUnloadAll(*this);
    else
        FailOrder(*this);
}

void EscapeCommand::Execute(GameObject& object) {
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteEscape(*this, Point);
    else
        FailOrder(*this);
}

void AttackObjectCommand::Execute(GameObject& object) {
    // Units and houses can both attack, so each gets the object together with PointOnObject;
    // anything else fails.
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteAttackObject(*this, Object, PointOnObject);
    else if (House* house = AsHouse(&object))
        house->ExecuteAttackObject(*this, Object, PointOnObject);
    else
        FailOrder(*this);
}

// Open to the same two kinds as AttackObjectCommand, with a bare position and no object.
void AttackPlaceCommand::Execute(GameObject& object) {
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteAttackPlace(*this, Position);
    else if (House* house = AsHouse(&object))
        house->ExecuteAttackPlace(*this, Position);
    else
        FailOrder(*this);
}

void StartPlane::Execute(GameObject& object) {
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteStartPlane(*this, IconIndex, Position);
    else
        FailOrder(*this);
}

// Goes to an operation of its own, not to ExecuteUnloadAll, and has no branch for houses: a house
// that carries out UnloadAllCommand fails here.
void UnloadAllScriptCommand::Execute(GameObject& object) {
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteUnloadAllScript(*this);
    else
        FailOrder(*this);
}

// Services and towing.

void RefuelCommand::Execute(GameObject& object) {
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteRefuel(*this, Object);
    else
        FailOrder(*this);
}

void SupplyCommand::Execute(GameObject& object) {
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteSupply(*this, Object);
    else
        FailOrder(*this);
}

void RepairCommand::Execute(GameObject& object) {
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteRepair(*this, Object);
    else
        FailOrder(*this);
}

void HealCommand::Execute(GameObject& object) {
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteHeal(*this, Object);
    else
        FailOrder(*this);
}

// Kept apart from RefuelCommand with an operation of its own, so a change to one does not reach
// the other; the two supply orders are split the same way.
void RefuelFromCommand::Execute(GameObject& object) {
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteRefuelFrom(*this, Object);
    else
        FailOrder(*this);
}

void SupplyFromCommand::Execute(GameObject& object) {
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteSupplyFrom(*this, Object);
    else
        FailOrder(*this);
}

void ConnectCommand::Execute(GameObject& object) {
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteConnect(*this, Object);
    else
        FailOrder(*this);
}

// The order does not name what to release: it passes a Dislocation, where ConnectCommand passes an
// object.
void DisconnectCommand::Execute(GameObject& object) {
    if (Unit* unit = AsUnit(&object))
        unit->ExecuteDisconnect(*this, Dislocation);
    else
        FailOrder(*this);
}

// Soldiers' orders in buildings and trenches: other kinds cannot carry them out.

void StormHouseCommand::Execute(GameObject& object) {
    // The cast looks at the real type: it gives null for a house and also for a unit that is not a
    // Soldier, and both fail. A class derived from Soldier passes.
    if (auto* soldier = dynamic_cast<Soldier*>(&object))
        soldier->ExecuteStormHouse(*this, Object);
    else
        FailOrder(*this);
}

void AttackFromHouseCommand::Execute(GameObject& object) {
    if (auto* soldier = dynamic_cast<Soldier*>(&object))
        soldier->ExecuteAttackFromHouse(*this, Transform, Position, Burst);
    else
        FailOrder(*this);
}

void BoardToTrenchCommand::Execute(GameObject& object) {
    if (auto* soldier = dynamic_cast<Soldier*>(&object))
        soldier->ExecuteBoardToTrench(*this, Trench, Position);
    else
        FailOrder(*this);
}

// A sapper's and an observer's orders.

void MineSearchCommand::Execute(GameObject& object) {
    // Only the order is passed, with no position, unlike MineCommand; DemineCommand does the same.
    if (auto* soldier = dynamic_cast<Soldier*>(&object))
        soldier->ExecuteMineSearch(*this);
    else
        FailOrder(*this);
}

void MineCommand::Execute(GameObject& object) {
    if (auto* soldier = dynamic_cast<Soldier*>(&object))
        soldier->ExecuteMine(*this, Position);
    else
        FailOrder(*this);
}

void DemineCommand::Execute(GameObject& object) {
    if (auto* soldier = dynamic_cast<Soldier*>(&object))
        soldier->ExecuteDemine(*this);
    else
        FailOrder(*this);
}

// Like the other soldier orders it tests for Soldier and not for Unit, so it fails on a unit of
// another kind.
void BinocularViewCommand::Execute(GameObject& object) {
    if (auto* soldier = dynamic_cast<Soldier*>(&object))
        soldier->ExecuteBinocularView(*this, Position);
    else
        FailOrder(*this);
}

} // namespace objects
