// Orders carried out by real units: what each does to the unit, the unload-all script order
// tick by tick, interface orders while a unit switches between march and battle, passengers
// getting out of a stuck vehicle, an abandoned vehicle, and the ends of every order.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../ObjectRecordSupport.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"

namespace {

using namespace objects;
using State = GameObjectCommand::State;
using unit_testing::ListGroup;
using unit_testing::TestSoldier;
using unit_testing::TestVehicle;
using unit_testing::UnitWorld;
using UoTruckPtr = boost::intrusive_ptr<TestVehicle>;
using UoSoldierPtr = boost::intrusive_ptr<TestSoldier>;

// The group finder is a free function with no access to the fixture, so the group lives in this
// static. The fixture fills it before a test and empties it afterwards.
boost::intrusive_ptr<ListGroup>& UoGroup() {
    static boost::intrusive_ptr<ListGroup> group;
    return group;
}

// Knows a single name, that of the current group. Any other name, or a call while no group is set,
// gives null, which is what the "Nobody" row of the group test relies on.
UnitGroupPtr UoFindGroup(const std::wstring& name) {
    if (UoGroup() && UoGroup()->GetGroupName() == name) return UoGroup();
    return nullptr;
}

// Gives a test a unit world, one group that can be found by name, and a list of the objects it
// made, so that they can be deactivated at the end.
class UnitOrders : public ::testing::Test {
protected:
    UnitOrders() {
        UoGroup().reset(new ListGroup(L"Alpha", 3));
        UnitGroup::SetFinder(&UoFindGroup);
    }
    // Runs before the members are destroyed, so the objects are deactivated while world_ still
    // exists. The finder is unhooked before the group it would return is released.
    ~UnitOrders() override {
        for (const GameObjectPtr& object : made_)
            object->Deactivate();
        UnitGroup::SetFinder(nullptr);
        UoGroup().reset();
    }

    // A truck manned by one rifleman, with the passengers asked for.
    UoTruckPtr Truck(int passengers = 0) {
        // The truck and its passengers are recorded in made_, the latter through Soldier(). The
        // rifleman who comes with the truck is not, so a test that takes him out of the crew by
        // hand has to deactivate him itself.
        UoTruckPtr truck = UnitWorld::MakeTruck();
        made_.push_back(truck);
        for (int i = 0; i < passengers; ++i)
            truck->AddPassenger(Soldier(), -1);
        return truck;
    }
    UoSoldierPtr Soldier() {
        UoSoldierPtr soldier = UnitWorld::MakeSoldier();
        made_.push_back(soldier);
        return soldier;
    }
    // Processes the front order once, as a tick does.
    static void Tick(objects::Unit& unit, int ticks = 1) {
        // An order that ends usually stays at the front of the queue until a later tick drops it,
        // which is why several tests tick once more before they expect an empty queue.
        for (int i = 0; i < ticks; ++i)
            unit.ProcessCommands();
    }

    // Declared before made_ and therefore destroyed after it: the references to the objects go
    // first, the world they live in last.
    UnitWorld world_;
    std::vector<GameObjectPtr> made_;
};

// --- orders that complete at once or change the unit's settings ---

TEST_F(UnitOrders, BehaviourOrdersSetTheUnitAndItsCrewAndLeaveInOneTick) {
    UoTruckPtr truck = Truck();
    // The crew member is watched as well because a behaviour order given to the vehicle has to
    // reach the people manning it.
    const objects::Unit& crew = static_cast<const objects::Unit&>(*truck->Crew.GetMember(0));
    GameObjectCommandPtr moving(new ChangeMovingBehaviourCommand(-1, {1}, order_types::kScript));
    GameObjectCommandPtr firing(new ChangeFiringBehaviourCommand(-1, {0}, order_types::kScript));
    GameObjectCommandPtr microAI(new ChangeMicroAIBehaviourCommand(
        -1, {objects::Unit::MAIB_Cautious}, order_types::kScript));
    // These orders wait in StateCommands, not in the MicroAICommands queue that the other tests
    // look at.
    for (const auto& order : {moving, firing, microAI})
        order->Add(*truck, AddMode::Append);

    // The pointer to member lets one loop check a different setting at each step, on the truck and
    // on its crew member alike.
    struct Step {
        const GameObjectCommandPtr& order;
        std::int32_t objects::Unit::*field;
        std::int32_t value;
    };
    // The steps must stand in the order in which the commands were appended, since each pass
    // processes whatever is at the front. The second pass can only succeed if the first order has
    // already left the queue.
    for (const Step& step :
         {Step{moving, &objects::Unit::MovingBehaviour, 1},
          Step{firing, &objects::Unit::FiringBehaviour, 0},
          Step{microAI, &objects::Unit::MicroAIBehaviour, objects::Unit::MAIB_Cautious}}) {
        truck->StateCommands.front()->Process(*truck);
        EXPECT_EQ(step.order->GetState(), State::Done);
        EXPECT_EQ((*truck).*step.field, step.value);
        EXPECT_EQ(crew.*step.field, step.value);
    }
    EXPECT_TRUE(truck->StateCommands.empty());
}

TEST_F(UnitOrders, DieKillsTheUnitAndLeavesItsQueueAtOnce) {
    UoTruckPtr truck = Truck();
    GameObjectCommandPtr die(new DieCommand(39, {}, order_types::kScript));
    die->Add(*truck, AddMode::Replace);
    // One tick both ends the order and empties the queue. Cancel and escape orders differ here:
    // they are done after one tick but need another to be dropped.
    Tick(*truck);
    EXPECT_EQ(die->GetState(), State::Done);
    EXPECT_TRUE(truck->MicroAICommands.empty());
    EXPECT_TRUE(truck->IsDyingOrDead());
}

TEST_F(UnitOrders, GroupOrdersMoveTheUnitOrItsPassengersByName) {
    struct Row {
        const char* name;
        bool cargo;
        const wchar_t* group;
        bool unitInAlpha;
        bool passengerInAlpha;
    };
    const Row rows[] = {
        {"unit joins", false, L"Alpha", true, false},
        {"unknown name leaves", false, L"Nobody", false, false},
        {"passengers join, unit stays", true, L"Alpha", false, true},
    };
    // Each row gets a new truck with one passenger, so that the two kinds of order can be told
    // apart: one moves the vehicle and leaves the passenger, the other does the reverse.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UoTruckPtr truck = Truck(1);
        objects::Unit& passenger = static_cast<objects::Unit&>(*truck->Passengers.GetMember(0));
        // The unit stands in the group before the leaving row.
        if (!row.unitInAlpha && !row.cargo) truck->SetGroup(UoGroup());
        GameObjectCommandPtr order;
        if (row.cargo)
            order = new ChangeCargoGroupCommand({row.group}, order_types::kScript);
        else
            order = new ChangeGroupCommand({row.group}, order_types::kScript);
        order->Add(*truck, AddMode::Replace);
        Tick(*truck);
        EXPECT_EQ(order->GetState(), State::Done);
        EXPECT_TRUE(truck->MicroAICommands.empty());
        // Comparing with the expected flag checks both directions: who should be in the group is
        // in it, and who should not be is out.
        EXPECT_EQ(truck->GetGroupRef() == UoGroup(), row.unitInAlpha);
        EXPECT_EQ(passenger.GetGroupRef() == UoGroup(), row.passengerInAlpha);
        // The group is shared by all rows, so the truck and its passenger leave it before the next
        // row starts.
        truck->SetGroup(nullptr);
        passenger.SetGroup(nullptr);
    }
}

TEST_F(UnitOrders, CancelInterruptsTheQueueAndHoldsTheUnitWhereItStands) {
    UoTruckPtr truck = Truck();
    // Dislocation and the kMoveDone flag below are given values that the cancel order must
    // overwrite. Without them the later checks could pass on a unit that was never touched.
    truck->Dislocation = {50.0f, 0.0f, 50.0f};
    GameObjectCommandPtr cancel(new CancelCommand(7, {}, order_types::kScript));
    GameObjectCommandPtr later(new DemineCommand(28, {}, order_types::kScript));
    cancel->Add(*truck, AddMode::Append);
    later->Add(*truck, AddMode::Append);
    truck->MicroAIFlags = microai_flags::kMoveDone;
    Tick(*truck);
    EXPECT_EQ(cancel->GetState(), State::Done);
    // The order behind the cancel is interrupted in the same tick, before it has had a turn of its
    // own.
    EXPECT_EQ(later->GetState(), State::Interrupted);
    EXPECT_EQ(truck->Dislocation, truck->GetPosition());
    EXPECT_EQ(truck->MicroAIFlags, 0u);
    EXPECT_EQ(truck->MicroAIState, objects::Unit::MAS_Free);
    // The second tick drops only one of the two orders, so one is still queued: an interrupted
    // order is not thrown out together with the one that interrupted it.
    Tick(*truck);
    EXPECT_EQ(truck->MicroAICommands.size(), 1u);
}

TEST_F(UnitOrders, AUnitEndsAnEscapeAndSoldierOrdersFailOnIt) {
    UoTruckPtr truck = Truck();
    GameObjectCommandPtr escape(
        new EscapeCommand(11, {{1.0f, 0.0f, 1.0f}}, order_types::kUnitLogic));
    GameObjectCommandPtr mine(new MineCommand(-1, {{1.0f, 0.0f, 1.0f}}, order_types::kScript));
    // Both orders are queued together, so the second gets its turn only after the first has ended
    // and left.
    escape->Add(*truck, AddMode::Append);
    mine->Add(*truck, AddMode::Append);
    Tick(*truck);
    EXPECT_EQ(escape->GetState(), State::Done);
    // Two ticks are allowed because one may be spent on dropping the finished escape before the
    // mine order is processed and fails. One more then clears the queue.
    Tick(*truck, 2);
    EXPECT_EQ(mine->GetState(), State::Failed);
    Tick(*truck);
    EXPECT_TRUE(truck->MicroAICommands.empty());
}

// --- the ends of an order and the reports of a movement ---

TEST_F(UnitOrders, EndingAnOrderReturnsTheUnitToRestWhereItSits) {
    UoTruckPtr truck = Truck(1);
    objects::Unit& crew = static_cast<objects::Unit&>(*truck->Crew.GetMember(0));
    objects::Unit& passenger = static_cast<objects::Unit&>(*truck->Passengers.GetMember(0));
    // The state a unit falls back to depends on its place: a free vehicle, a crew member and a
    // passenger each have their own.
    struct Row {
        objects::Unit* unit;
        std::int32_t rest;
    };
    for (const Row& row :
         {Row{truck.get(), objects::Unit::MAS_Free}, Row{&crew, objects::Unit::MAS_Crew},
          Row{&passenger, objects::Unit::MAS_Passenger}}) {
        for (bool ok : {true, false}) {
            // This order is never queued. The finishing calls are made directly on the unit, so
            // the test sees only what they do to the order's state and to the unit.
            CancelCommand order(7, {}, order_types::kInterface);
            // State and flags are set again on each pass, because the ending before has already
            // reset them.
            row.unit->MicroAIState = objects::Unit::MAS_MoveByOrder;
            // kAssault is there to show that ending an order clears the player-order bit alone and
            // leaves other runtime flags as they were.
            row.unit->RuntimeFlags = runtime_flags::kPlayerOrder | runtime_flags::kAssault;
            if (ok)
                row.unit->FinishCommandOk(order);
            else
                row.unit->FailCommand(order, UnitDesc::AcknowledgeSound::LowFuel);
            EXPECT_EQ(order.GetState(), ok ? State::Done : State::Failed);
            EXPECT_EQ(row.unit->MicroAIState, row.rest);
            EXPECT_EQ(row.unit->RuntimeFlags, runtime_flags::kAssault);
        }
    }
}

TEST_F(UnitOrders, StoppingAMoveDeliversItsCallbacksAsTheirFlags) {
    namespace mf = microai_flags;
    // Each row gives the distance left to the goal, the way of stopping and the exact flags
    // expected. For example, with 30 to go both callbacks report failure, while with 1 to go both
    // report success.
    struct Row {
        const char* name;
        float distanceToGoal;
        bool cancel; // StopMoving: the move's own callback is cancelled
        std::uint32_t flags;
    };
    const Row rows[] = {
        {"arrived", 1.0f, false, mf::kMoveDone | mf::kTurnDone},
        {"stopped short", 30.0f, false, mf::kMoveFailed | mf::kTurnFailed},
        {"cancelled", 1.0f, true, mf::kTurnDone},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UoTruckPtr truck = Truck();
        // Held by reference: the test writes the destination through it and later reads from it
        // the moving state that the stop has set.
        UnitState& next = truck->NextUnitStateRef();
        next.RouteDestination = truck->GetPosition() + math::vec3(row.distanceToGoal, 0.0f, 0.0f);
        truck->DistanceToDest = 4.0f;
        truck->MovingFlags = moving_flags::kMoving | moving_flags::kGroupMove;
        // Both callbacks are pending, so a plain stop must deliver two flags. StopMoving drops the
        // one for the move, which leaves only the turn to report.
        truck->Callbacks = callback_kinds::kMoving | callback_kinds::kTurning;
        truck->RuntimeFlags = runtime_flags::kAssault;
        if (row.cancel)
            truck->StopMoving();
        else
            truck->StopMovingAndNotify();
        EXPECT_EQ(truck->MicroAIFlags, row.flags);
        // Delivered or cancelled, no callback may stay pending, or a later stop could report a
        // movement that is long over.
        EXPECT_EQ(truck->Callbacks, 0u);
        EXPECT_EQ(next.MovingState, UMS_Braking);
        // An exact comparison: the moving and group-move bits must be gone, not merely joined by
        // the two stop bits.
        EXPECT_EQ(truck->MovingFlags, moving_flags::kSpeedStop | moving_flags::kTurnStop);
        // Stopping clears kAssault, whereas ending an order, as tested above, keeps it.
        EXPECT_EQ(truck->RuntimeFlags, 0u);
    }
}

TEST_F(UnitOrders, AbilityCodesTellWhetherAnOrderMayMoveTheUnitNow) {
    UoTruckPtr truck = Truck();
    EXPECT_EQ(truck->GetMoveAbility(), objects::Unit::kMoveAbilityFree);
    // The same truck was free to move a moment ago, so the switching flag alone accounts for both
    // refusals.
    truck->MovingFlags = moving_flags::kSwitching;
    EXPECT_EQ(truck->GetMoveAbility(), objects::Unit::kMoveAbilityNotNow);
    EXPECT_EQ(truck->GetRotateAbility(), objects::Unit::kMoveAbilityNotNow);
    // Switching is cleared first, so that the empty tank is the only reason left for the next
    // refusal.
    truck->MovingFlags = 0;
    truck->SetFuel(0.0f);
    EXPECT_EQ(truck->GetMoveAbility(), objects::Unit::kMoveAbilityNoFuel);
    // The tank is still empty here, yet the answer is the missing rotation ability and not the
    // missing fuel.
    truck->AbilityFlags &= ~ability_flags::kCanRotate;
    EXPECT_EQ(truck->GetRotateAbility(), objects::Unit::kMoveAbilityNoRotation);
    objects::Unit& crew = static_cast<objects::Unit&>(*truck->Crew.GetMember(0));
    // The crew member is given the ability to move, so the refusal must come from its sitting in a
    // vehicle.
    crew.AbilityFlags |= ability_flags::kCanMove;
    EXPECT_EQ(crew.GetMoveAbility(), objects::Unit::kMoveAbilityContained);
}

// --- interface orders while switching between march and battle ---

TEST_F(UnitOrders, ASwitchingUnitOnlyAppendsInterfaceOrders) {
    struct Row {
        const char* name;
        std::int32_t origin;
        bool queued; // one order already waits
        AddMode mode;
        std::size_t size;
        bool frontInterrupted;
    };
    const Row rows[] = {
        {"interface, empty queue: dropped", order_types::kInterface, false, AddMode::Replace, 0,
         false},
        {"interface replace: appended", order_types::kInterface, true, AddMode::Replace, 2, false},
        {"interface push front: appended", order_types::kInterface, true, AddMode::PushFront, 2,
         false},
        {"script replace: as asked", order_types::kScript, true, AddMode::Replace, 2, true},
        {"script, empty queue: queued", order_types::kScript, false, AddMode::Append, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UoTruckPtr truck = Truck();
        // Added before the switching flag is set, so the waiting order gets into the queue
        // normally whatever the row then does.
        GameObjectCommandPtr waiting(new DemineCommand(28, {}, order_types::kUnitLogic));
        if (row.queued) waiting->Add(*truck, AddMode::Append);
        truck->MovingFlags |= moving_flags::kSwitching;
        GameObjectCommandPtr order(new CancelCommand(7, {}, row.origin));
        order->Add(*truck, row.mode);
        // A size of 2 has two causes. An interface order is appended behind the waiting one, while
        // a script's Replace interrupts the waiting one, which stays queued until it is processed.
        EXPECT_EQ(truck->MicroAICommands.size(), row.size);
        if (row.queued) {
            EXPECT_EQ(truck->MicroAICommands.back(), order);
            // Size and last element are the same for both origins, so only the state of the
            // waiting order shows whether it was interrupted or left alone.
            EXPECT_EQ(waiting->GetState() == State::Interrupted, row.frontInterrupted);
        }
        // The player has taken the unit over even when the order was dropped.
        EXPECT_EQ((truck->GameObjectFlags & object_flags::kOrderLock) != 0,
                  row.origin == order_types::kInterface);
    }
}

// --- passengers of a stuck vehicle ---

TEST_F(UnitOrders, PassengersLeaveAVehicleThatCannotMoveUnlessItFightsOn) {
    struct Row {
        const char* name;
        std::uint32_t runtime;
        std::int32_t behaviour;
        bool contained;
        int staying;
    };
    const Row rows[] = {
        {"immobilized", runtime_flags::kImmobilized, objects::Unit::MAIB_Normal, false, 0},
        {"track destroyed", runtime_flags::kLeftTrackDestroyed, objects::Unit::MAIB_Cautious, false,
         0},
        {"aggressive keeps them", runtime_flags::kImmobilized, objects::Unit::MAIB_Agressive, false,
         2},
        {"still able to move", 0, objects::Unit::MAIB_Normal, false, 2},
        {"carried itself", runtime_flags::kImmobilized, objects::Unit::MAIB_Normal, true, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UoTruckPtr truck = Truck(2);
        // This reference lets the passenger be examined after it has left the vehicle's list.
        const GameObjectPtr first = truck->Passengers.GetMember(0);
        truck->RuntimeFlags |= row.runtime;
        truck->MicroAIBehaviour = row.behaviour;
        if (row.contained) truck->GameObjectFlags |= object_flags::kInContainer;
        // Recomputes kCanMove from the runtime flags and, where the row calls for it, puts the
        // passengers out in the same call.
        truck->UpdateMoveAbility();
        EXPECT_EQ(truck->Passengers.GetCount(), row.staying);
        // Whether the truck can move depends on the damage alone: the aggressive and the carried
        // truck keep both passengers although they cannot move either.
        EXPECT_EQ((truck->AbilityFlags & ability_flags::kCanMove) != 0, row.runtime == 0);
        if (row.staying == 0) {
            EXPECT_FALSE(first->GameObjectFlags &
                         (object_flags::kPassenger | object_flags::kInContainer));
            EXPECT_EQ(first->GetHolder(), nullptr);
        }
    }
}

// --- an abandoned vehicle ---

TEST_F(UnitOrders, AVehicleLosingItsLastCrewMemberIsAbandoned) {
    const auto side = UnitWorld::AddPlayer(1, 1);
    UoTruckPtr truck = Truck(1);
    truck->SetPlayer(side);
    truck->SetGroup(UoGroup());
    // Crew member and passenger are held here because both leave the truck below and are checked
    // afterwards.
    const GameObjectPtr crew = truck->Crew.GetMember(0);
    const GameObjectPtr passenger = truck->Passengers.GetMember(0);
    // Queued only to show that abandonment interrupts the orders a vehicle still has.
    GameObjectCommandPtr order(new DemineCommand(28, {}, order_types::kScript));
    order->Add(*truck, AddMode::Append);

    truck->UnloadCrewMember(crew);
    // Returns true when the vehicle has just been left without crew, and false further down, once
    // somebody mans it again.
    EXPECT_TRUE(truck->OnCrewChanged());
    EXPECT_EQ(truck->GetPlayer(), GetNullPlayer());
    EXPECT_EQ(truck->LastOwner, side);
    EXPECT_FALSE(truck->GetGroupRef());
    // Its group, of no side as a script's may be, does not hold on to it either.
    EXPECT_EQ(std::count(UoGroup()->Units.begin(), UoGroup()->Units.end(), truck.get()), 0);
    EXPECT_EQ(order->GetState(), State::Interrupted);
    // The passenger was never told to leave: an abandoned vehicle cannot move, and its passengers
    // get out with the crew gone.
    EXPECT_EQ(truck->Passengers.GetCount(), 0);
    EXPECT_EQ(passenger->GetHolder(), nullptr);
    EXPECT_FALSE(truck->AbilityFlags & ability_flags::kCanMove);
    // The one who left keeps its side.
    EXPECT_EQ(crew->GetPlayer(), side);

    // A soldier of another side who mans it captures it; the last owner is then settled: the
    // vehicle is its loss.
    const auto other = UnitWorld::AddPlayer(2, 2);
    const UoSoldierPtr captor = Soldier();
    captor->SetPlayer(other);
    // Being abandoned does not yet count as a loss. The total has to be 0 here for the 1 at the
    // end to be the work of the capture.
    ASSERT_EQ(side->LostStat.Total, 0);
    truck->AddCrewMember(captor, -1);
    EXPECT_FALSE(truck->OnCrewChanged());
    EXPECT_EQ(truck->GetPlayer(), other);
    // Cleared by the capture, so the same vehicle is not left with an owner whose loss has already
    // been counted.
    EXPECT_FALSE(truck->LastOwner);
    EXPECT_EQ(side->LostStat.Total, 1);
}

TEST_F(UnitOrders, AnUnmannedUnitOfNoSideKeepsNoLastOwner) {
    // This truck is given no player, unlike the one above, so when its crew leaves there is no
    // side to remember as the last owner.
    UoTruckPtr truck = Truck();
    truck->UnloadAllCrew();
    EXPECT_TRUE(truck->IsCrewEmpty());
    EXPECT_EQ(truck->GetPlayer(), GetNullPlayer());
    EXPECT_FALSE(truck->LastOwner);
}

// --- the unload-all script order ---

class UnloadAllScript : public UnitOrders {
protected:
    // The base constructor has already run, so the world exists. The delay is set in the truck
    // description before any test body makes a truck, and the tick counts below depend on its
    // being 2.
    UnloadAllScript() { UnitWorld::TruckDesc().UnloadDelay = 2; }

    GameObjectCommandPtr Give(objects::Unit& unit) {
        // Replace on a unit without orders simply makes this the front order, so the next tick
        // starts it.
        GameObjectCommandPtr order(new UnloadAllScriptCommand(25, {}, order_types::kScript));
        order->Add(unit, AddMode::Replace);
        return order;
    }
};

TEST_F(UnloadAllScript, PutsOutPassengersThenCrewOneEveryDelay) {
    UoTruckPtr truck = Truck(2);
    const GameObjectPtr first = truck->Passengers.GetMember(0);
    const GameObjectPtr last = truck->Passengers.GetMember(1);
    const GameObjectPtr driver = truck->Crew.GetMember(0);
    const GameObjectCommandPtr order = Give(*truck);

    // Tick by tick: the order's state, who is aboard, the timer, what is connected.
    struct Expected {
        State state;
        int passengers;
        int crew;
        std::int32_t timer;
        const GameObject* connected;
    };
    // With a delay of 2, passengers leave on ticks 3 and 5, the last one first. No passenger
    // remains on tick 5, so the timer is not armed again and the driver follows on tick 6. His
    // leaving abandons the vehicle, which interrupts this very order; tick 7 turns that into Done.
    const Expected ticks[] = {
        {State::Running, 2, 1, 2, last.get()},   // the last passenger starts out
        {State::Running, 2, 1, 1, last.get()},   //
        {State::Running, 1, 1, 2, nullptr},      // out; timer armed again
        {State::Running, 1, 1, 1, nullptr},      //
        {State::Running, 0, 1, 0, nullptr},      // the first passenger out; none left
        {State::Interrupted, 0, 0, -1, nullptr}, // the driver out: abandoned, orders reset
        {State::Done, 0, 0, -1, nullptr},        //
    };
    for (std::size_t tick = 0; tick < std::size(ticks); ++tick) {
        SCOPED_TRACE(tick + 1);
        // Exactly one tick per row: the table describes the truck after each tick, so an extra one
        // would shift all later rows.
        Tick(*truck);
        const Expected& expected = ticks[tick];
        EXPECT_EQ(order->GetState(), expected.state);
        EXPECT_EQ(truck->Passengers.GetCount(), expected.passengers);
        EXPECT_EQ(truck->Crew.GetCount(), expected.crew);
        EXPECT_EQ(truck->UnloadTimer, expected.timer);
        EXPECT_EQ(truck->GetTowed().get(), expected.connected);
    }
    // The eighth tick drops the finished order from the queue.
    Tick(*truck);
    EXPECT_TRUE(truck->MicroAICommands.empty());
    for (const GameObjectPtr& out : {first, last, driver}) {
        EXPECT_FALSE(out->GameObjectFlags & object_flags::kInContainer);
        EXPECT_EQ(out->GetHolder(), nullptr);
    }
    EXPECT_EQ(truck->GetPlayer(), GetNullPlayer());
}

TEST_F(UnloadAllScript, StartsOrRefusesByWhoIsAboard) {
    struct Row {
        const char* name;
        bool crewAboard;
        bool crewAway;
        bool crewSeats;
        State afterStart;
    };
    // An empty vehicle gives two different results: with crew seats the order fails, without any
    // it is done at once, there being nobody it could ever put out.
    const Row rows[] = {
        {"crew only", true, false, true, State::Running},
        {"crew seats, nobody aboard", false, false, true, State::Failed},
        {"a crew member away", false, true, true, State::Running},
        {"nobody aboard, no seats", false, false, false, State::Done},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UoTruckPtr truck = Truck();
        // Keeps the driver alive when the member list is cleared below.
        const GameObjectPtr driver = truck->Crew.GetMember(0);
        // Empties the list directly instead of unloading, so the vehicle does not go through being
        // abandoned before the order starts.
        if (!row.crewAboard) truck->Crew.Members.clear();
        if (!row.crewSeats) truck->Crew.Capacity = 0;
        if (row.crewAway) truck->UnloadedCrew = static_cast<objects::Unit*>(driver.get());
        const GameObjectCommandPtr order = Give(*truck);
        Tick(*truck);
        EXPECT_EQ(order->GetState(), row.afterStart);
        if (row.crewAway) {
            // A new order brings the member away back to its seat first: it leaves as crew.
            EXPECT_FALSE(truck->UnloadedCrew);
            EXPECT_TRUE(truck->Crew.Contains(driver.get()));
            EXPECT_EQ(truck->GetTowed(), driver);
        } else if (row.crewAboard) {
            // With no passengers aboard the order begins with the driver, who is connected on the
            // first tick while the timer starts at the full delay.
            EXPECT_EQ(truck->GetTowed(), driver);
            EXPECT_EQ(truck->UnloadTimer, 2);
        }
        // In some rows the driver is no longer among the truck's crew, and the fixture has no
        // record of him, so he is deactivated here.
        driver->Deactivate();
    }
}

TEST_F(UnloadAllScript, SkipsEmptyFixedSeatsAndStopsWhenInterrupted) {
    UoTruckPtr truck = Truck();
    // With fixed seats an empty place is a null entry in the member list, so the list is filled
    // with three nulls to match the capacity.
    truck->Passengers.SetFixedSeats(true);
    truck->Passengers.Capacity = 3;
    truck->Passengers.Members.assign(3, nullptr);
    const UoSoldierPtr front = Soldier();
    truck->AddPassenger(front, -1);
    // The soldier must sit in the first seat. Passengers are put out from the back, so the order
    // has to pass two empty seats before it reaches him.
    ASSERT_EQ(truck->Passengers.Members.front(), front);
    const GameObjectCommandPtr order = Give(*truck);
    Tick(*truck);
    EXPECT_EQ(order->GetState(), State::Running);
    EXPECT_EQ(truck->GetTowed(), front);
    // The first tick connected him; two more run the delay down, so he is out on the third, as in
    // the tick table above.
    Tick(*truck, 2);
    EXPECT_EQ(truck->Passengers.GetCount(), 0);
    EXPECT_EQ(front->GetHolder(), nullptr);

    // A new order interrupts it: it lets go of whatever it holds and ends.
    truck->Connect(truck->Crew.GetMember(0));
    GameObjectCommandPtr next(new DemineCommand(28, {}, order_types::kScript));
    next->Add(*truck, AddMode::Replace);
    // The interrupted order gets this tick to clean up: it disconnects the driver and ends as
    // Done, without putting him out.
    Tick(*truck);
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_FALSE(truck->IsConnected());
    // The driver was connected but is still in his seat, so letting go is not the same as
    // unloading.
    EXPECT_EQ(truck->Crew.GetCount(), 1);
}

TEST_F(UnloadAllScript, FailsOnWhatIsNoUnit) {
    // A trigger has a command queue too but is no unit. The order can be added to it and fails
    // only when it is processed.
    const auto holder = object_testing::MakeFixtureTrigger(L"Holder", 12, {});
    GameObjectCommandPtr order(new UnloadAllScriptCommand(25, {}, order_types::kScript));
    order->Add(*holder, AddMode::Replace);
    // Called directly because the fixture's Tick accepts units only.
    holder->ProcessCommands();
    EXPECT_EQ(order->GetState(), State::Failed);
}

} // namespace
