// An airfield launching one of its parked airplanes toward a point: the airplane of the kind is
// connected, waits out the airfield's unload delay and leaves with its bombing run queued; the
// last one launched takes the airfield's unload order with it. A wreck left on a seat is passed
// by, and one that dies while it waits ends the launch; one taken out of the game on its seat
// gives it up. The airfield itself stands where it was built: a script's move order fails.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airfield.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "SeaAirWorld.h"

namespace {

using objects::GameObjectCommand;
using objects::GameObjectCommandPtr;
using sea_air_testing::SeaAirWorld;
using State = objects::GameObjectCommand::State;

constexpr const wchar_t* kLaunchBomber = L"Units/bomber.dsc";
constexpr std::int32_t kLaunchBomberIcon = 7;

class AirfieldLaunch : public ::testing::Test {
protected:
    AirfieldLaunch() {
        boost::intrusive_ptr<objects::AirplaneDesc> bomber(new objects::AirplaneDesc);
        bomber->Name = L"Bomber";
        bomber->Health = 80.0f;
        bomber->Fuel = 100;
        bomber->ModelFile = L"bomber.xmdl";
        bomber->IconIndex = kLaunchBomberIcon;
        world_.WriteDesc(kLaunchBomber, bomber);
        desc_testing::ModelShape aircraft;
        aircraft.groups = {L"propeller_started", L"propeller_stopped", L"wheels"};
        SeaAirWorld::GiveModel(kLaunchBomber, aircraft);
        airfield_ = SeaAirWorld::Make<objects::Airfield>(SeaAirWorld::kAirfield);
        scout_ = SeaAirWorld::Make<objects::Airplane>(SeaAirWorld::kAirplane);
        bomber_ = SeaAirWorld::Make<objects::Airplane>(kLaunchBomber);
        airfield_->AddPassenger(scout_, -1);
        airfield_->AddPassenger(bomber_, -1);
    }
    ~AirfieldLaunch() override {
        for (const objects::GameObjectPtr& object :
             {objects::GameObjectPtr(airfield_), objects::GameObjectPtr(scout_),
              objects::GameObjectPtr(bomber_)})
            object->Deactivate();
    }

    GameObjectCommandPtr Launch(std::int32_t kind) {
        GameObjectCommandPtr order(
            new objects::StartPlane(17, {kind, kTarget}, objects::order_types::kScript));
        order->Add(*airfield_, objects::AddMode::Replace);
        return order;
    }

    static constexpr math::vec3 kTarget{300.0f, 0.0f, 200.0f};
    SeaAirWorld world_;
    boost::intrusive_ptr<objects::Airfield> airfield_;
    boost::intrusive_ptr<objects::Airplane> scout_;
    boost::intrusive_ptr<objects::Airplane> bomber_;
};

TEST_F(AirfieldLaunch, TheAirplaneOfTheKindLeavesWithItsBombingRun) {
    const GameObjectCommandPtr order = Launch(kLaunchBomberIcon);
    airfield_->ProcessCommands();
    ASSERT_EQ(order->GetState(), State::Running);
    EXPECT_EQ(airfield_->GetTowed(), bomber_);
    const std::int32_t delay = airfield_->GetDesc().UnloadDelay;
    EXPECT_EQ(airfield_->UnloadTimer, delay);
    for (std::int32_t tick = 1; tick < delay; ++tick) {
        airfield_->ProcessCommands();
        ASSERT_EQ(order->GetState(), State::Running) << "tick " << tick;
    }
    airfield_->ProcessCommands();
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_FALSE(airfield_->GetTowed());
    EXPECT_FALSE(airfield_->Passengers.Contains(bomber_.get()));
    EXPECT_TRUE(airfield_->Passengers.Contains(scout_.get()));
    // Off its seat, the airplane taxies out on the airfield.
    EXPECT_EQ(bomber_->GetHolder(), airfield_);
    EXPECT_EQ(bomber_->LeafNextState().ActionState, objects::AAS_Taxiing);

    // Two attacks on places scattered alike on all three axes, then back aboard.
    std::vector<std::int32_t> ids;
    for (const GameObjectCommandPtr& queued : bomber_->MicroAICommands) {
        ids.push_back(queued->GetCmdId());
        EXPECT_EQ(queued->GetOrderType(), objects::order_types::kKindRoutine);
        if (const auto* attack = dynamic_cast<const objects::AttackPlaceCommand*>(queued.get())) {
            const math::vec3 offset = attack->Position - kTarget;
            EXPECT_NEAR(offset.x, offset.y, 1e-3f);
            EXPECT_NEAR(offset.x, offset.z, 1e-3f);
            EXPECT_GE(offset.x, -25.0f);
            EXPECT_LT(offset.x, 25.0f);
        }
    }
    EXPECT_EQ(ids, (std::vector<std::int32_t>{16, 16, 21}));
}

// An airfield offers to let its airplanes out while it holds one: launching the last one takes
// that order away, as letting it out would.
TEST_F(AirfieldLaunch, TheUnloadOrderGoesWithTheLastAirplaneLaunched) {
    namespace ob = objects::order_bits;
    airfield_->UpdateStatusFlags();
    ASSERT_TRUE(airfield_->EnabledOrders & ob::kUnload);
    struct Case {
        const char* what;
        std::int32_t kind;
        bool unload;
    };
    const Case cases[] = {{"the bomber, the scout still parked", kLaunchBomberIcon, true},
                          {"the scout, the last one", scout_->GetDesc().IconIndex, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GameObjectCommandPtr order = Launch(c.kind);
        for (int tick = 0; tick < 20 && order->GetState() != State::Done; ++tick)
            airfield_->ProcessCommands();
        ASSERT_EQ(order->GetState(), State::Done);
        EXPECT_EQ((airfield_->EnabledOrders & ob::kUnload) != 0, c.unload);
    }
    EXPECT_EQ(airfield_->Passengers.GetCount(), 0);
}

TEST_F(AirfieldLaunch, NoAirplaneOfTheKindFails) {
    const GameObjectCommandPtr order = Launch(99);
    airfield_->ProcessCommands();
    EXPECT_EQ(order->GetState(), State::Failed);
    EXPECT_FALSE(airfield_->GetTowed());
}

TEST_F(AirfieldLaunch, AnInterruptedLaunchKeepsTheAirplaneParked) {
    const GameObjectCommandPtr order = Launch(kLaunchBomberIcon);
    airfield_->ProcessCommands();
    ASSERT_EQ(order->GetState(), State::Running);
    order->MarkInterrupted();
    airfield_->ProcessCommands();
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_FALSE(airfield_->GetTowed());
    EXPECT_TRUE(airfield_->Passengers.Contains(bomber_.get()));
    EXPECT_TRUE(bomber_->MicroAICommands.empty());
}

// An airfield stands where it was built: a script's move or assault, which its binding never
// lets it carry out, fails at once instead of waiting for good, its airplanes left parked.
TEST_F(AirfieldLaunch, AMoveOrderToTheAirfieldFailsAtOnce) {
    const math::vec3 stand = airfield_->GetPosition();
    const math::vec3 goal = stand + math::vec3(60.0f, 0.0f, 0.0f);
    const GameObjectCommandPtr orders[] = {
        new objects::ChangeDislocationCommand(11, {goal, 0.0f}, objects::order_types::kScript),
        new objects::AssaultCommand(12, {goal, 0.0f}, objects::order_types::kScript)};
    for (const GameObjectCommandPtr& order : orders) {
        order->Add(*airfield_, objects::AddMode::Replace);
        airfield_->ProcessCommands();
        airfield_->ProcessCommands();
        EXPECT_EQ(order->GetState(), State::Failed);
        EXPECT_EQ(airfield_->GetPosition(), stand);
        EXPECT_EQ(airfield_->Passengers.GetCount(), 2);
    }
}

// A wreck on a seat, as a mission saved with one there loads it (dead), is passed by: the live
// bomber on the next seat is connected and leaves with its bombing run.
TEST_F(AirfieldLaunch, AWreckLeftOnASeatIsPassedBy) {
    const auto second = SeaAirWorld::Make<objects::Airplane>(kLaunchBomber);
    airfield_->AddPassenger(second, -1);
    bomber_->GameObjectFlags |= objects::object_flags::kDead;
    const GameObjectCommandPtr order = Launch(kLaunchBomberIcon);
    airfield_->ProcessCommands();
    ASSERT_EQ(order->GetState(), State::Running);
    EXPECT_EQ(airfield_->GetTowed(), second);
    for (std::int32_t tick = 0; tick < airfield_->GetDesc().UnloadDelay; ++tick)
        airfield_->ProcessCommands();
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_FALSE(airfield_->Passengers.Contains(second.get()));
    EXPECT_EQ(second->MicroAICommands.size(), 3u) << "its bombing run";
    EXPECT_TRUE(bomber_->MicroAICommands.empty());
    second->Deactivate();
}

// The launch's airplane killed on its seat while it waits gives the seat up and ends the
// launch, which sends no other in its place.
TEST_F(AirfieldLaunch, ItsAirplaneKilledWhileItWaitsEndsTheLaunch) {
    const auto second = SeaAirWorld::Make<objects::Airplane>(kLaunchBomber);
    airfield_->AddPassenger(second, -1);
    bomber_->EnterContainer(airfield_->GetPassengerSeatTransform(1), airfield_);
    const GameObjectCommandPtr order = Launch(kLaunchBomberIcon);
    airfield_->ProcessCommands();
    ASSERT_EQ(airfield_->GetTowed(), bomber_);
    bomber_->Die(objects::GameObject::Remains::Without);
    EXPECT_FALSE(airfield_->Passengers.Contains(bomber_.get())) << "its seat given up";
    for (std::int32_t tick = 0; tick < airfield_->GetDesc().UnloadDelay; ++tick)
        airfield_->ProcessCommands();
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_FALSE(airfield_->GetTowed());
    EXPECT_TRUE(airfield_->Passengers.Contains(second.get())) << "not sent in its place";
    EXPECT_TRUE(second->MicroAICommands.empty());
    second->Deactivate();
}

// Taken out of the game on its seat (a script's Disappear, or RemoveObject, which does the
// same), a parked airplane gives the seat up as one killed there does; the others keep theirs.
TEST_F(AirfieldLaunch, AnAirplaneTakenOutOfTheGameOnItsSeatGivesItUp) {
    bomber_->EnterContainer(airfield_->GetPassengerSeatTransform(1), airfield_);
    bomber_->Disappear();
    EXPECT_FALSE(airfield_->Passengers.Contains(bomber_.get()));
    EXPECT_FALSE(airfield_->Passengers.GetMember(1));
    EXPECT_EQ(airfield_->Passengers.GetMember(0), scout_);
    EXPECT_EQ(airfield_->Passengers.GetLeadingCount(), 1) << "the next that lands takes seat 1";
}

} // namespace
