// Orders that move units into and out of a carrier: boarding, loading infantry, putting one
// object out, all passengers at a place or where the carrier stands.
#include <functional>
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
using unit_testing::TestSoldier;
using unit_testing::TestVehicle;
using unit_testing::UnitWorld;
using CoTruckPtr = boost::intrusive_ptr<TestVehicle>;
using CoSoldierPtr = boost::intrusive_ptr<TestSoldier>;
namespace of = object_flags;

// Units made through Truck and Soldier are kept in made_ and deactivated when the test ends. The
// helpers are public because the lambdas in the boarding test call them through a CargoOrders
// reference, which protected access would not allow.
class CargoOrders : public ::testing::Test {
public:
    // The tick counts in the unloading tests rest on this delay: an object that starts out in tick
    // 1 is still aboard after tick 2 and out after tick 3.
    CargoOrders() { UnitWorld::TruckDesc().UnloadDelay = 2; }
    ~CargoOrders() override {
        for (const GameObjectPtr& object : made_)
            object->Deactivate();
    }
    // Passengers come from Soldier(), so they are in made_ too and are deactivated with the truck.
    // The truck arrives with its crew seat taken, and two passengers fill it.
    CoTruckPtr Truck(int passengers = 0, const math::vec3& position = {}) {
        CoTruckPtr truck = UnitWorld::MakeTruck(position);
        made_.push_back(truck);
        for (int i = 0; i < passengers; ++i)
            truck->AddPassenger(Soldier(), -1);
        return truck;
    }
    CoSoldierPtr Soldier(const math::vec3& position = {}) {
        CoSoldierPtr soldier = UnitWorld::MakeSoldier(position);
        made_.push_back(soldier);
        return soldier;
    }
    // Runs only the unit's order processing. Nothing moves here, so positions change only when a
    // test or an order sets them.
    static void Tick(objects::Unit& unit, int ticks = 1) {
        for (int i = 0; i < ticks; ++i)
            unit.ProcessCommands();
    }
    // Both sides of the link have to be gone: the three flags on the object and its pointer to the
    // holder.
    static bool IsOut(const GameObject& object) {
        return !(object.GameObjectFlags & (of::kInContainer | of::kPassenger | of::kCrew)) &&
               object.GetHolder() == nullptr;
    }

    // Declared before made_, so it is destroyed after it and the units' references are released
    // while the world still exists.
    UnitWorld world_;
    std::vector<GameObjectPtr> made_;
};

TEST_F(CargoOrders, UnloadPutsOneObjectOutAfterTheDelay) {
    CoTruckPtr truck = Truck(2);
    const GameObjectPtr first = truck->Passengers.GetMember(0);
    const GameObjectPtr second = truck->Passengers.GetMember(1);
    // Set by hand so that the check at the end sees the bit being cleared rather than never having
    // been set.
    truck->EnabledOrders |= order_bits::kUnload;
    for (const GameObjectPtr& leaving : {first, second}) {
        // This pointer keeps the order alive after the truck has dropped it from its queue, so its
        // state can still be read.
        const GameObjectCommandPtr order = new UnloadCommand(-1, {leaving}, 1);
        order->Add(*truck, AddMode::Replace);
        Tick(*truck);
        EXPECT_EQ(order->GetState(), State::Running);
        // While an object is leaving, it hangs on the truck as its towed object. That link is what
        // shows that an unloading is under way.
        EXPECT_EQ(truck->GetTowed(), leaving);
        Tick(*truck);
        EXPECT_FALSE(IsOut(*leaving));
        Tick(*truck);
        EXPECT_EQ(order->GetState(), State::Done);
        EXPECT_TRUE(IsOut(*leaving));
        EXPECT_FALSE(truck->IsConnected());
        // A finished order stays in the queue with state Done until the next tick removes it.
        Tick(*truck);
        EXPECT_TRUE(truck->MicroAICommands.empty());
    }
    EXPECT_EQ(truck->Passengers.GetCount(), 0);
    // With the last passenger out the unload order is offered no more.
    EXPECT_FALSE(truck->EnabledOrders & order_bits::kUnload);
}

TEST_F(CargoOrders, UnloadWaitsForTheOneLeavingAndTakingTheDriverAbandonsTheTruck) {
    const auto side = UnitWorld::AddPlayer(1, 1);
    CoTruckPtr truck = Truck(1);
    truck->SetPlayer(side);
    const GameObjectPtr driver = truck->Crew.GetMember(0);
    // Stands in for an unloading already under way: the truck's one connection is taken, so the
    // order for the driver cannot start.
    truck->Connect(truck->Passengers.GetMember(0));
    const GameObjectCommandPtr order = new UnloadCommand(-1, {driver}, 1);
    order->Add(*truck, AddMode::Replace);
    Tick(*truck, 2);
    // Still New after two ticks: the order has waited without starting, and it has not failed
    // either.
    EXPECT_EQ(order->GetState(), State::New);
    truck->Disconnect();
    // The full three ticks are needed from here, since none of the delay ran while the order was
    // waiting.
    Tick(*truck, 3);
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_TRUE(IsOut(*driver));
    // With the driver gone the truck belongs to the null player, and LastOwner remembers the side
    // it was taken from.
    EXPECT_EQ(truck->GetPlayer(), GetNullPlayer());
    EXPECT_EQ(truck->LastOwner, side);
}

TEST_F(CargoOrders, UnloadAllEmptiesTheCarrierAndDrivesOn) {
    CoTruckPtr truck = Truck(2);
    // A copy, because the truck's own list shrinks as the passengers leave.
    const std::vector<GameObjectPtr> passengers = truck->Passengers.Members;
    const math::vec3 start = truck->GetPosition();
    const GameObjectCommandPtr order = new UnloadAllCommand(25, {}, 1);
    order->Add(*truck, AddMode::Replace);
    Tick(*truck);
    // The last passenger leaves first. Member 1 starts out in tick 1 and is out after tick 3, the
    // same tick in which member 0 starts; member 0 is out after tick 5. The order is still running
    // then and ends in tick 6, when it also drives the truck on.
    EXPECT_EQ(truck->GetTowed(), passengers[1]);
    Tick(*truck, 2);
    EXPECT_TRUE(IsOut(*passengers[1]));
    EXPECT_EQ(truck->GetTowed(), passengers[0]);
    Tick(*truck, 2);
    EXPECT_TRUE(IsOut(*passengers[0]));
    EXPECT_EQ(order->GetState(), State::Running);
    Tick(*truck);
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_FALSE(truck->EnabledOrders & order_bits::kUnload);
    // Six ahead along the unit's forward axis, without a report.
    EXPECT_TRUE(truck->MovingFlags & moving_flags::kMoving);
    EXPECT_FALSE(truck->Callbacks & callback_kinds::kMoving);
    EXPECT_NEAR((truck->NextUnitState().RouteDestination - start).Length(), 6.0f, 1e-4f);
}

TEST_F(CargoOrders, UnloadAllOfNobodyIsDoneAndSupplyTrucksPutDownABoxInstead) {
    CoTruckPtr empty = Truck();
    const GameObjectCommandPtr none = new UnloadAllCommand(25, {}, 1);
    none->Add(*empty, AddMode::Replace);
    Tick(*empty);
    EXPECT_EQ(none->GetState(), State::Done);
    EXPECT_FALSE(empty->MovingFlags & moving_flags::kMoving);

    CoTruckPtr supplier = Truck(1);
    // Set only now because the desc is shared: the empty truck above had to be handled as an
    // ordinary carrier.
    UnitWorld::TruckDesc().SupplyType = 1;
    const GameObjectCommandPtr box = new UnloadAllCommand(25, {}, 1);
    box->Add(*supplier, AddMode::Replace);
    Tick(*supplier);
    EXPECT_EQ(box->GetState(), State::Running);
    EXPECT_TRUE(supplier->MicroAIFlags & microai_flags::kUnloadingBoxes);
    // The passenger stays aboard, since the box takes the place of the unloading.
    EXPECT_EQ(supplier->Passengers.GetCount(), 1);
}

TEST_F(CargoOrders, UnloadToRefusesAPlaceOffTheMapAndEndsWithNobodyAboard) {
    CoTruckPtr truck = Truck(1);
    // The place is checked when the order starts, so the truck fails in its first tick without
    // having driven at all.
    const GameObjectCommandPtr off = new UnloadToCommand(37, {{5000.0f, 0.0f, 0.0f}}, 1);
    off->Add(*truck, AddMode::Replace);
    Tick(*truck);
    EXPECT_EQ(off->GetState(), State::Failed);
    EXPECT_FALSE(truck->MovingFlags & moving_flags::kMoving);

    CoTruckPtr empty = Truck();
    // With nobody aboard there is no reason to drive, so the order ends as Done at once, not as
    // Failed.
    const GameObjectCommandPtr none = new UnloadToCommand(37, {{5.0f, 0.0f, 0.0f}}, 1);
    none->Add(*empty, AddMode::Replace);
    Tick(*empty);
    EXPECT_EQ(none->GetState(), State::Done);
}

TEST_F(CargoOrders, LoadFillsCrewSeatsBeforePassengerSeatsAndTakesOnlyInfantry) {
    struct Row {
        const char* name;
        bool freeCrewSeat;
        bool infantry;
        State end;
        std::uint32_t marks;
    };
    // The marks are compared exactly under a mask of all three flags, so a load that got both the
    // crew and the passenger mark would fail the row.
    const Row rows[] = {
        {"crew seat free", true, true, State::Done, of::kCrew | of::kInContainer},
        {"passenger seat", false, true, State::Done, of::kPassenger | of::kInContainer},
        {"not infantry", false, false, State::Failed, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CoTruckPtr truck = Truck();
        // The truck comes with its crew seat taken; emptying the list is enough to free it.
        if (row.freeCrewSeat) truck->Crew.Members.clear();
        // Both branches are converted to GameObjectPtr because the pointers to a soldier and to a
        // truck have no common type for the conditional.
        const GameObjectPtr load = row.infantry ? GameObjectPtr(Soldier()) : GameObjectPtr(Truck());
        const GameObjectCommandPtr order = new LoadCommand(23, {load}, 1);
        order->Add(*truck, AddMode::Replace);
        Tick(*truck);
        // The first tick only makes the truck follow its load, even one that cannot be taken. Both
        // stand at the origin, so the second tick decides.
        EXPECT_EQ(order->GetState(), State::Running);
        EXPECT_EQ(truck->GetFollowUnitRef(), load);
        Tick(*truck);
        EXPECT_EQ(order->GetState(), row.end);
        EXPECT_EQ(load->GameObjectFlags & (of::kCrew | of::kPassenger | of::kInContainer),
                  row.marks);
        if (row.end == State::Done) { EXPECT_EQ(load->GetHolder(), truck.get()); }
    }
}

TEST_F(CargoOrders, LoadRefusesAnotherSideAndItself) {
    CoTruckPtr truck = Truck();
    const CoSoldierPtr stranger = Soldier();
    stranger->SetPlayer(UnitWorld::AddPlayer(2, 2));
    const GameObjectCommandPtr order = new LoadCommand(23, {stranger}, 1);
    order->Add(*truck, AddMode::Replace);
    Tick(*truck);
    // Unlike the load that is not infantry, a unit of another side is refused in the first tick
    // and is never followed.
    EXPECT_EQ(order->GetState(), State::Failed);
    EXPECT_FALSE(truck->GetFollowUnitRef());

    const GameObjectCommandPtr self = new LoadCommand(23, {truck}, 1);
    // Execute runs the order directly, without the queue, so its state can be checked with no tick
    // in between.
    self->Execute(*truck);
    EXPECT_EQ(self->GetState(), State::Failed);
}

TEST_F(CargoOrders, ASoldierBoardsACarrierWhenItReachesIt) {
    CoTruckPtr truck = Truck();
    const CoSoldierPtr soldier = Soldier();
    // Origin 0 is the player, which gives the check further down that kPlayerOrder is cleared its
    // point.
    const GameObjectCommandPtr order = new BoardCommand(21, {truck}, 0);
    order->Add(*soldier, AddMode::Replace);
    Tick(*soldier);
    EXPECT_EQ(order->GetState(), State::Running);
    EXPECT_EQ(soldier->MicroAIState, objects::Unit::MAS_Board);
    EXPECT_EQ(soldier->GetFollowUnitRef(), truck);
    EXPECT_TRUE(soldier->RuntimeFlags & runtime_flags::kConnecting);
    // The soldier stands where the carrier is, so it goes aboard in its second tick. Boarding also
    // has to undo what the start set up: the followed unit and the connecting flag.
    Tick(*soldier);
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_TRUE(truck->Passengers.Contains(soldier.get()));
    EXPECT_EQ(soldier->GetHolder(), truck.get());
    EXPECT_EQ(soldier->MicroAIState, objects::Unit::MAS_Passenger);
    EXPECT_FALSE(soldier->GetFollowUnitRef());
    EXPECT_EQ(soldier->RuntimeFlags & (runtime_flags::kConnecting | runtime_flags::kPlayerOrder),
              0u);
    // The first passenger aboard makes the truck offer the unload order, the counterpart of the
    // bit going away with the last one.
    EXPECT_TRUE(truck->EnabledOrders & order_bits::kUnload);
}

TEST_F(CargoOrders, BoardingIsRefusedOrEndsByTheCarrier) {
    struct Row {
        const char* name;
        // A function rather than a ready object, so that each target is built when its row runs
        // and through the running fixture, which then deactivates its trucks.
        std::function<GameObjectPtr(CargoOrders&)> target;
        State afterStart;
    };
    const Row rows[] = {
        {"no unit", [](CargoOrders&) { return object_testing::MakeFixtureTrigger(L"M", 9, {}); },
         State::Failed},
        {"full", [](CargoOrders& test) { return GameObjectPtr(test.Truck(2)); }, State::Failed},
        {"another side",
         [](CargoOrders& test) {
             CoTruckPtr truck = test.Truck();
             truck->SetPlayer(UnitWorld::AddPlayer(3, 3));
             return GameObjectPtr(truck);
         },
         State::Failed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CoSoldierPtr soldier = Soldier();
        const GameObjectCommandPtr order = new BoardCommand(21, {row.target(*this)}, 1);
        order->Execute(*soldier);
        EXPECT_EQ(order->GetState(), row.afterStart);
        // A refused boarding must leave no followed unit behind, or the soldier would go on after
        // a carrier it may not enter.
        EXPECT_FALSE(soldier->GetFollowUnitRef());
    }

    // The carrier far away dies before the soldier gets there: the order ends.
    CoTruckPtr truck = Truck(0, {50.0f, 0.0f, 0.0f});
    const CoSoldierPtr soldier = Soldier();
    const GameObjectCommandPtr order = new BoardCommand(21, {truck}, 1);
    order->Add(*soldier, AddMode::Replace);
    // Fifty metres is out of reach and Tick moves nobody, so the order keeps running however often
    // it is processed.
    Tick(*soldier, 2);
    EXPECT_EQ(order->GetState(), State::Running);
    truck->Die(GameObject::Remains::With);
    Tick(*soldier);
    // Losing the carrier on the way counts as Done, whereas a carrier unfit from the start gives
    // Failed. The soldier is free again and follows nobody.
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_EQ(soldier->MicroAIState, objects::Unit::MAS_Free);
    EXPECT_FALSE(soldier->GetFollowUnitRef());
}

} // namespace
