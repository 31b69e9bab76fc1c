// Execute of every order class: the object's operation that carries the order out, by kind.
// An order on an object that has no operation for it fails (state Failed) and leaves its
// queue at the next processing.
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"

namespace objects {

namespace {

void FailOrder(GameObjectCommand& order) {
    order.SetState(GameObjectCommand::State::Failed);
}

// Orders that take effect at once leave their queue in the same processing; they do not look at
// their state, so one interrupted before it reached the front still acts.
void CompleteOrderAtOnce(GameObjectCommand& order, GameObject& object) {
    order.SetState(GameObjectCommand::State::Done);
    order.Finish(object);
}

} // namespace

// Orders carried out by the order itself ------------------------------------------------------

void DisappearCommand::Execute(GameObject& object) {
    object.Disappear();
    CompleteOrderAtOnce(*this, object);
}

void SetEventCommand::Execute(GameObject& object) {
    ScriptEventStore::Instance().SetEvent(Name, Event);
    CompleteOrderAtOnce(*this, object);
}

// Behaviour orders ----------------------------------------------------------------------------

void ChangeFiringBehaviourCommand::Execute(GameObject&) {
    SetState(State::Done);
}

void ChangeMicroAIBehaviourCommand::Execute(GameObject&) {
    SetState(State::Done);
}

void ChangeMovingBehaviourCommand::Execute(GameObject&) {
    FailOrder(*this);
}

// Group orders change groups for units only; on other objects they complete.

void ChangeGroupCommand::Execute(GameObject& object) {
    CompleteOrderAtOnce(*this, object);
}

void ChangeCargoGroupCommand::Execute(GameObject& object) {
    CompleteOrderAtOnce(*this, object);
}

// Orders whose executing operations belong to the unit's behaviour, the house or the soldier,
// which this build does not have: they fail on every object, as on a wrong kind.

#define HV3_ORDER_WITHOUT_EXECUTOR(Name)                                                           \
    void Name::Execute(GameObject&) {                                                              \
        FailOrder(*this);                                                                          \
    }

HV3_ORDER_WITHOUT_EXECUTOR(AssaultCommand)
HV3_ORDER_WITHOUT_EXECUTOR(AttackFromHouseCommand)
HV3_ORDER_WITHOUT_EXECUTOR(AttackObjectCommand)
HV3_ORDER_WITHOUT_EXECUTOR(AttackPlaceCommand)
HV3_ORDER_WITHOUT_EXECUTOR(BinocularViewCommand)
HV3_ORDER_WITHOUT_EXECUTOR(BoardCommand)
HV3_ORDER_WITHOUT_EXECUTOR(BoardToTrenchCommand)
HV3_ORDER_WITHOUT_EXECUTOR(CancelCommand)
HV3_ORDER_WITHOUT_EXECUTOR(ChangeDislocationCommand)
HV3_ORDER_WITHOUT_EXECUTOR(ConnectCommand)
HV3_ORDER_WITHOUT_EXECUTOR(DemineCommand)
HV3_ORDER_WITHOUT_EXECUTOR(DieCommand)
HV3_ORDER_WITHOUT_EXECUTOR(DisconnectCommand)
HV3_ORDER_WITHOUT_EXECUTOR(EscapeCommand)
HV3_ORDER_WITHOUT_EXECUTOR(FollowCommand)
HV3_ORDER_WITHOUT_EXECUTOR(GroupAssaultCommand)
HV3_ORDER_WITHOUT_EXECUTOR(GroupMoveCommand)
HV3_ORDER_WITHOUT_EXECUTOR(HealCommand)
HV3_ORDER_WITHOUT_EXECUTOR(LoadCommand)
HV3_ORDER_WITHOUT_EXECUTOR(MineCommand)
HV3_ORDER_WITHOUT_EXECUTOR(MineSearchCommand)
HV3_ORDER_WITHOUT_EXECUTOR(MoveToZoneCommand)
HV3_ORDER_WITHOUT_EXECUTOR(RefuelCommand)
HV3_ORDER_WITHOUT_EXECUTOR(RefuelFromCommand)
HV3_ORDER_WITHOUT_EXECUTOR(RepairCommand)
HV3_ORDER_WITHOUT_EXECUTOR(RotateCommand)
HV3_ORDER_WITHOUT_EXECUTOR(StartPlane)
HV3_ORDER_WITHOUT_EXECUTOR(StormHouseCommand)
HV3_ORDER_WITHOUT_EXECUTOR(SupplyCommand)
HV3_ORDER_WITHOUT_EXECUTOR(SupplyFromCommand)
HV3_ORDER_WITHOUT_EXECUTOR(UnloadAllCommand)
HV3_ORDER_WITHOUT_EXECUTOR(UnloadAllScriptCommand)
HV3_ORDER_WITHOUT_EXECUTOR(UnloadCommand)
HV3_ORDER_WITHOUT_EXECUTOR(UnloadToCommand)

#undef HV3_ORDER_WITHOUT_EXECUTOR

} // namespace objects
