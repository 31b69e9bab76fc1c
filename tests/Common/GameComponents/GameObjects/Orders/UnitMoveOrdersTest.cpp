// Move, rotate and follow orders on real units. The moving state machine that drives a started
// movement tick by tick is not part of these tests: a movement's end is reported as the machine
// reports it, through StopMovingAndNotify at or short of the destination.
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "../ObjectRecordSupport.h"
#include "../UnitWorld.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/UnitState.h"

namespace {

using namespace objects;
using State = GameObjectCommand::State;
using unit_testing::TestVehicle;
using unit_testing::UnitWorld;
using MoTruckPtr = boost::intrusive_ptr<TestVehicle>;
namespace mf = moving_flags;

const math::vec3 kMoGoal{20.0f, 0.0f, 0.0f};

class MoveOrders : public ::testing::Test {
protected:
    ~MoveOrders() override {
        for (const GameObjectPtr& object : made_)
            object->Deactivate();
    }
    MoTruckPtr Truck(const math::vec3& position = {}) {
        MoTruckPtr truck = UnitWorld::MakeTruck(position);
        made_.push_back(truck);
        return truck;
    }
    static void Tick(Unit& unit, int ticks = 1) {
        for (int i = 0; i < ticks; ++i)
            unit.ProcessCommands();
    }
    // The movement ends: at the goal, or where the unit stands.
    static void ReportEnd(Unit& unit, bool atGoal) {
        if (atGoal) unit.NextUnitStateRef().Transformation.SetPosition(kMoGoal);
        unit.StopMovingAndNotify();
    }

    UnitWorld world_;
    std::vector<GameObjectPtr> made_;
};

struct MoveKindRow {
    const char* name;
    std::function<GameObjectCommandPtr(std::int32_t origin)> make;
    std::int32_t runningState;
    bool group;
    bool assault;
};

std::vector<MoveKindRow> MoveKindRows() {
    return {
        {"change dislocation",
         [](std::int32_t origin) {
             return new ChangeDislocationCommand(11, {kMoGoal, 0.0f}, origin);
         },
         Unit::MAS_MoveByOrder, false, false},
        {"group move",
         [](std::int32_t origin) {
             return new GroupMoveCommand(11, {kMoGoal, 0.0f}, origin);
         },
         Unit::MAS_MoveByOrder, true, false},
        {"assault",
         [](std::int32_t origin) {
             return new AssaultCommand(12, {kMoGoal, 0.0f}, origin);
         },
         Unit::MAS_Assault, false, true},
        {"group assault",
         [](std::int32_t origin) {
             return new GroupAssaultCommand(12, {kMoGoal, 0.0f}, origin);
         },
         Unit::MAS_Assault, true, true},
    };
}

TEST_F(MoveOrders, EachMoveOrderStartsAMovementAndEndsWhenItArrives) {
    for (const MoveKindRow& row : MoveKindRows()) {
        SCOPED_TRACE(row.name);
        MoTruckPtr truck = Truck();
        const GameObjectCommandPtr order = row.make(order_types::kScript);
        order->Add(*truck, AddMode::Replace);
        Tick(*truck);
        EXPECT_EQ(order->GetState(), State::Running);
        EXPECT_EQ(truck->MicroAIState, row.runningState);
        EXPECT_EQ(truck->Dislocation, kMoGoal);
        EXPECT_TRUE(truck->MovingFlags & mf::kMoving);
        EXPECT_EQ((truck->MovingFlags & mf::kGroupMove) != 0, row.group);
        EXPECT_EQ((truck->RuntimeFlags & runtime_flags::kAssault) != 0, row.assault);
        EXPECT_TRUE(truck->Callbacks & callback_kinds::kMoving);
        EXPECT_EQ(truck->NextUnitState().RouteDestination, kMoGoal);
        EXPECT_EQ(truck->NextUnitState().MovingState, UMS_Accelerating);
        // A distance of 0 is the desc's arrival distance.
        EXPECT_FLOAT_EQ(truck->DistanceToDest, UnitWorld::TruckDesc().DistanceToDestination);

        Tick(*truck);
        EXPECT_EQ(order->GetState(), State::Running);
        ReportEnd(*truck, true);
        EXPECT_EQ(truck->MicroAIFlags, microai_flags::kMoveDone);
        Tick(*truck);
        EXPECT_EQ(order->GetState(), State::Done);
        EXPECT_EQ(truck->MicroAIState, Unit::MAS_Free);
        EXPECT_EQ(truck->MicroAIFlags, 0u);
    }
}

TEST_F(MoveOrders, AMoveStoppedShortStartsAgain) {
    MoTruckPtr truck = Truck();
    const GameObjectCommandPtr order = new ChangeDislocationCommand(11, {kMoGoal, 6.0f}, 1);
    order->Add(*truck, AddMode::Replace);
    Tick(*truck);
    ReportEnd(*truck, false);
    EXPECT_EQ(truck->MicroAIFlags, microai_flags::kMoveFailed);
    EXPECT_FALSE(truck->MovingFlags & mf::kMoving);
    Tick(*truck);
    EXPECT_EQ(order->GetState(), State::Running);
    EXPECT_EQ(truck->MicroAIFlags, 0u);
    EXPECT_TRUE(truck->MovingFlags & mf::kMoving);
    EXPECT_FLOAT_EQ(truck->DistanceToDest, 6.0f);
}

TEST_F(MoveOrders, AMoveWaitsWhileTheUnitSwitchesAndFailsWithoutFuel) {
    MoTruckPtr truck = Truck();
    truck->MovingFlags |= mf::kSwitching;
    const GameObjectCommandPtr order = new ChangeDislocationCommand(11, {kMoGoal, 0.0f}, 1);
    order->Add(*truck, AddMode::Replace);
    Tick(*truck, 2);
    EXPECT_EQ(order->GetState(), State::Running);
    EXPECT_FALSE(truck->MovingFlags & mf::kMoving);
    EXPECT_EQ(truck->MicroAIFlags, microai_flags::kMoveFailed);
    truck->MovingFlags &= ~mf::kSwitching;
    Tick(*truck);
    EXPECT_TRUE(truck->MovingFlags & mf::kMoving);

    // Out of fuel: refused at once, the unit keeps its place to hold.
    MoTruckPtr dry = Truck();
    dry->SetFuel(0.0f);
    const math::vec3 held = dry->Dislocation;
    const GameObjectCommandPtr refused = new ChangeDislocationCommand(11, {kMoGoal, 0.0f}, 0);
    refused->Add(*dry, AddMode::Replace);
    Tick(*dry);
    EXPECT_EQ(refused->GetState(), State::Failed);
    EXPECT_EQ(dry->Dislocation, held);
    EXPECT_EQ(dry->RuntimeFlags & runtime_flags::kPlayerOrder, 0u);
}

TEST_F(MoveOrders, AnInterruptedMoveStopsWhereTheUnitStands) {
    MoTruckPtr truck = Truck({3.0f, 0.0f, 4.0f});
    const GameObjectCommandPtr order = new ChangeDislocationCommand(11, {kMoGoal, 0.0f}, 0);
    order->Add(*truck, AddMode::Replace);
    Tick(*truck);
    EXPECT_EQ(truck->CheckMicroAITimeout, UnitWorld::TruckDesc().MicroAIMoveTimeout);
    // The player's order locks out scripts: the player interrupts it.
    const GameObjectCommandPtr next = new CancelCommand(7, {}, 0);
    next->Add(*truck, AddMode::Replace);
    Tick(*truck);
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_EQ(truck->Dislocation, truck->GetPosition());
    EXPECT_FALSE(truck->MovingFlags & mf::kMoving);
    EXPECT_EQ(truck->Callbacks, 0u);
}

TEST_F(MoveOrders, CrewAndPassengersDoNotMoveOnOrders) {
    MoTruckPtr truck = Truck();
    Unit& crew = static_cast<Unit&>(*truck->Crew.GetMember(0));
    const std::vector<MoveKindRow> rows = MoveKindRows();
    // A member ends a group move as done; every other move order fails.
    const State expected[] = {State::Failed, State::Done, State::Failed, State::Failed};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const GameObjectCommandPtr order = rows[i].make(order_types::kScript);
        order->Execute(crew);
        EXPECT_EQ(order->GetState(), expected[i]);
        EXPECT_FALSE(crew.MovingFlags & mf::kMoving);
    }
}

TEST_F(MoveOrders, AnAssaultHoldsWhileItsTargetLivesAndThenGoesOn) {
    MoTruckPtr truck = Truck();
    const GameObjectCommandPtr order = new AssaultCommand(12, {kMoGoal, 0.0f}, 1);
    order->Add(*truck, AddMode::Replace);
    Tick(*truck);
    truck->MicroAITarget = Truck({5.0f, 0.0f, 0.0f});
    Tick(*truck, 2);
    EXPECT_EQ(order->GetState(), State::Running);
    EXPECT_FALSE(truck->MovingFlags & mf::kMoving);
    EXPECT_TRUE(truck->MicroAIFlags & microai_flags::kMoveFailed);
    truck->MicroAITarget.reset();
    Tick(*truck);
    EXPECT_TRUE(truck->MovingFlags & mf::kMoving);
    EXPECT_TRUE(truck->RuntimeFlags & runtime_flags::kAssault);
    EXPECT_EQ(truck->NextUnitState().RouteDestination, kMoGoal);
}

TEST_F(MoveOrders, RotateTurnsOnTheSpotAndEndsOnEitherReport) {
    const math::vec3 face{0.0f, 0.0f, 10.0f};
    for (const std::int32_t result : {2, 4}) {
        SCOPED_TRACE(result);
        MoTruckPtr truck = Truck();
        const GameObjectCommandPtr order = new RotateCommand(-1, {face}, 1);
        order->Add(*truck, AddMode::Replace);
        Tick(*truck);
        EXPECT_EQ(order->GetState(), State::Running);
        EXPECT_EQ(truck->MicroAIState, Unit::MAS_Rotate);
        EXPECT_EQ(truck->NextUnitState().MovingState, UMS_TurningOnPlace);
        EXPECT_EQ(truck->NextUnitState().TurnTarget, face);
        EXPECT_FLOAT_EQ(truck->NextUnitState().MaxTurnSpeed, UnitWorld::TruckDesc().MaxTurnSpeed);
        EXPECT_TRUE(truck->Callbacks & callback_kinds::kTurning);
        EXPECT_EQ(truck->MovingFlags & (mf::kMoving | mf::kSteering | mf::kEngineOn),
                  mf::kMoving | mf::kSteering | mf::kEngineOn);
        Tick(*truck);
        EXPECT_EQ(order->GetState(), State::Running);
        truck->OnCallback(callback_kinds::kTurning, result, 0);
        Tick(*truck);
        EXPECT_EQ(order->GetState(), State::Done);
    }
    MoTruckPtr stiff = Truck();
    stiff->AbilityFlags &= ~ability_flags::kCanRotate;
    const GameObjectCommandPtr refused = new RotateCommand(-1, {face}, 1);
    refused->Add(*stiff, AddMode::Replace);
    Tick(*stiff);
    EXPECT_EQ(refused->GetState(), State::Failed);
}

TEST_F(MoveOrders, FollowKeepsToItsTargetUntilInterrupted) {
    MoTruckPtr truck = Truck();
    MoTruckPtr leader = Truck({3.0f, 0.0f, 0.0f});
    const GameObjectCommandPtr order = new FollowCommand(41, {leader, 0.0f}, 1);
    order->Add(*truck, AddMode::Replace);
    Tick(*truck);
    EXPECT_EQ(order->GetState(), State::Running);
    EXPECT_EQ(truck->GetFollowUnitRef(), leader);
    // Both bounding radii and 2.
    EXPECT_FLOAT_EQ(truck->FollowDistance, 4.0f);

    // A leg that reaches the leader ends; the order stays.
    truck->StartMoving(leader->GetPosition(), 0.0f, false);
    Tick(*truck);
    EXPECT_FALSE(truck->MovingFlags & mf::kMoving);
    EXPECT_EQ(order->GetState(), State::Running);

    const GameObjectCommandPtr next = new CancelCommand(7, {}, 1);
    next->Add(*truck, AddMode::Replace);
    Tick(*truck);
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_FALSE(truck->GetFollowUnitRef());

    // Only units are followed.
    const GameObjectCommandPtr mark =
        new FollowCommand(41, {object_testing::MakeFixtureTrigger(L"Mark", 9, {}), 0.0f}, 1);
    mark->Execute(*truck);
    EXPECT_EQ(mark->GetState(), State::Failed);
}

} // namespace
