// Airplanes through the built tool: a mission saved while one airplane rolls down its
// airfield's runway, another stays parked on its seat and a third turns in the air is loaded
// and saved by the tool byte for byte; loaded again here, each has its flight state and flight
// values, and the launched one climbs out from where it was. A mission saved while an airplane
// flies the approach of its attack on a driving tractor goes the same way, and the attack ends
// done while the tractor still drives.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/Descs/AirfieldDesc.h"
#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airfield.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/Path.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

using objects::Airplane;
using objects::AirplaneState;

constexpr const wchar_t* kAirToolPlane = L"Units/swift.dsc";
constexpr const wchar_t* kAirToolField = L"Units/strip.dsc";
constexpr const wchar_t* kAirToolTarget = L"Units/tractor.dsc";
constexpr std::int32_t kAirToolIcon = 4;
// Where the airfield at (0, 0, -10) parks its two airplanes: its seat locators.
const math::vec3 kAirToolSeats[] = {{-28, 0, -10}, {-28, 0, -2}};

// What a reload must give back of an airplane.
struct AirToolFlight {
    std::int32_t action;
    math::vec3 direction, position;
    float heightSpeed, maxHeightSpeed, sideSpeed;
    std::int32_t holder;

    bool operator==(const AirToolFlight& o) const {
        return action == o.action && direction == o.direction && position == o.position &&
               heightSpeed == o.heightSpeed && maxHeightSpeed == o.maxHeightSpeed &&
               sideSpeed == o.sideSpeed && holder == o.holder;
    }
};

class MissionAirplaneToolResave : public mission_testing::ToolResaveWorld {
protected:
    void SetUp() override {
        boost::intrusive_ptr<objects::AirplaneDesc> plane(new objects::AirplaneDesc);
        plane->Name = L"Swift";
        plane->Health = 40.0f;
        plane->Fuel = 100;
        plane->IconIndex = kAirToolIcon;
        plane->ModelFile = L"swift.xmdl";
        plane->TerrainDescriptors[1].MaxSpeed = 2.0f;
        plane->TerrainDescriptors[1].MaxAcceleration = 0.2f;
        plane->TerrainDescriptors[2].MaxSpeed = 1.0f;
        plane->TerrainDescriptors[2].MaxAcceleration = 0.1f;
        plane->MaxTurnSpeed = 0.06f;
        plane->TurnAcceleration = 0.01f;
        plane->HeightSpeed = 0.06f;
        plane->HeightAcceleration = 0.02f;
        plane->FlyingHeight = 40.0f;
        plane->DistanceToDestination = 4.0f;
        plane->BoundingRadius = 2.0f;
        WriteDesc(kAirToolPlane, plane);
        boost::intrusive_ptr<objects::AirfieldDesc> field(new objects::AirfieldDesc);
        field->Name = L"Strip";
        field->Health = 500.0f;
        field->UnloadDelay = 4;
        field->ModelFile = L"strip.xmdl";
        field->Passengers = 2;
        field->PassengersDescriptors.resize(2);
        field->PassengersDescriptors[0].Locator = 5;
        field->PassengersDescriptors[1].Locator = 6;
        WriteDesc(kAirToolField, field);

        desc_testing::ModelShape swift;
        swift.name = L"swift.xmdl";
        swift.groups = {L"propeller_started", L"propeller_stopped", L"wheels"};
        SaveGroupedModel(swift);
        desc_testing::ModelShape strip;
        strip.name = L"strip.xmdl";
        strip.locators = {{L"locator_airfield_start", -1, {-20, 0, 0}},
                          {L"locator_airfield_end", -1, {20, 0, 0}},
                          {L"locator_airfield_spawn", -1, {0, 0, 8}},
                          {L"locator_landing_start", -1, {-10, 0, 0}},
                          {L"locator_landing_end", -1, {20, 0, 0}},
                          {L"locator_seat_01", -1, {-28, 0, 0}},
                          {L"locator_seat_02", -1, {-28, 0, 8}}};
        SaveGroupedModel(strip);
    }

    static AirToolFlight FlightOf(const Airplane& plane) {
        const AirplaneState& next = plane.LeafNextState();
        return {next.ActionState,
                next.DesiredDirection,
                next.Transformation.GetPosition(),
                next.HeightSpeed,
                next.MaxHeightSpeed,
                next.SideSpeed,
                plane.GetHolder() ? plane.GetHolder()->Id : 0};
    }
    static boost::intrusive_ptr<Airplane> PlaneById(std::int32_t id) {
        return boost::intrusive_ptr<Airplane>(dynamic_cast<Airplane*>(UnitById(id).get()));
    }
    // The airplane on the airfield's seat.
    static boost::intrusive_ptr<Airplane> Parked(std::int32_t field, std::size_t seat) {
        const auto airfield = UnitById(field);
        if (!airfield || seat >= airfield->Passengers.Members.size()) return nullptr;
        return boost::intrusive_ptr<Airplane>(
            dynamic_cast<Airplane*>(airfield->Passengers.Members[seat].get()));
    }

    std::int32_t field_ = 0, launched_ = 0, parked_ = 0, turning_ = 0;
};

TEST_F(MissionAirplaneToolResave, FlyingAndParkedAirplanesAreKeptByteForByteAndFlyOn) {
    WriteMission([this](const PlayerPtr& player) {
        const objects::GameObjectPtr field = MakeObject(kAirToolField, {0, 0, -10}, player);
        const auto strip = objects::AsUnitPtr(field);
        // Parked as a landing leaves them: each entered the airfield at its seat, and stays
        // on the map with it.
        std::vector<objects::GameObjectPtr> placed = {field};
        for (const std::int32_t seat : {0, 1}) {
            const objects::GameObjectPtr plane = MakeObject(kAirToolPlane, {0, 0, -10}, player);
            strip->AddPassenger(plane, seat);
            plane->EnterContainer(strip->GetPassengerSeatTransform(seat), field);
            plane->Activate();
            (seat == 0 ? launched_ : parked_) = plane->Id;
            placed.push_back(plane);
        }
        const objects::GameObjectPtr turning = MakeObject(kAirToolPlane, {-20, 30, 20}, player);
        placed.push_back(turning);
        field_ = field->Id;
        turning_ = turning->Id;
        return placed;
    });
    Load();
    OpenGround();
    ASSERT_TRUE(Parked(field_, 0) && Parked(field_, 1));
    EXPECT_EQ(Parked(field_, 0)->LeafNextState().ActionState, objects::AAS_Parked);
    for (const std::size_t seat : {0u, 1u})
        EXPECT_EQ(Parked(field_, seat)->NextState().Transformation.GetPosition(),
                  kAirToolSeats[seat])
            << seat;
    const auto turning = PlaneById(turning_);
    ASSERT_TRUE(turning);

    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    const objects::GameObjectCommandPtr launch(
        new objects::StartPlane(17, {kAirToolIcon, {30, 0, 30}}, objects::order_types::kScript));
    launch->Add(*UnitById(field_), objects::AddMode::Replace);
    AirplaneState& turn = static_cast<AirplaneState&>(turning->NextStateRef());
    turn.RouteDestination = {20, 30, -25};
    turning->SetMovingState(turn, objects::UMS_Pathfinding);
    const auto launched = Parked(field_, 0);
    for (int tick = 0;
         tick < 300 && launched->LeafNextState().ActionState != objects::AAS_TakeOffRun; ++tick)
        driver.Step();
    driver.Run(3);
    ASSERT_EQ(launched->LeafNextState().ActionState, objects::AAS_TakeOffRun) << "on the runway";
    ASSERT_EQ(launched->GetHolder(), UnitById(field_));
    ASSERT_NE(turning->LeafNextState().SideSpeed, 0.0f) << "banking in its turn";
    const std::vector<AirToolFlight> saved = {FlightOf(*launched), FlightOf(*Parked(field_, 1)),
                                              FlightOf(*turning)};

    EXPECT_EQ(ResaveWithTool(), "");
    Reload();
    const auto rolling = PlaneById(launched_);
    const auto waiting = Parked(field_, 1);
    const auto banking = PlaneById(turning_);
    ASSERT_TRUE(rolling && waiting && banking);
    EXPECT_EQ(waiting->Id, parked_);
    const std::vector<AirToolFlight> restored = {FlightOf(*rolling), FlightOf(*waiting),
                                                 FlightOf(*banking)};
    for (std::size_t i = 0; i < saved.size(); ++i)
        EXPECT_TRUE(restored[i] == saved[i]) << i;
    EXPECT_EQ(waiting->LeafNextState().ActionState, objects::AAS_Parked);
    EXPECT_EQ(waiting->NextState().Transformation.GetPosition(), kAirToolSeats[1]);

    // On from where it was: off the runway and climbing out.
    testing_support::TickDriver more;
    for (int tick = 0; tick < 300 && rolling->LeafNextState().ActionState != objects::AAS_Climbing;
         ++tick)
        more.Step();
    EXPECT_EQ(rolling->LeafNextState().ActionState, objects::AAS_Climbing);
    EXPECT_FALSE(rolling->GetHolder());
    more.Run(5);
    EXPECT_EQ(ResaveWithTool(), "") << "climbing out";
}

TEST_F(MissionAirplaneToolResave, AnAttackOnADrivingTractorSavedOnItsApproachEndsDone) {
    WriteDesc(kAirToolTarget, TractorDesc());
    std::int32_t planeId = 0, tractorId = 0;
    WriteMission([&planeId, &tractorId](const PlayerPtr& blue) {
        boost::intrusive_ptr<objects::Player> red(new objects::Player(L"Red"));
        red->Id = 2;
        red->AllianceId = 2;
        managers::ObjectManager& manager = managers::ObjectManager::Instance();
        manager.AddPlayer(red);
        manager.PlayerIds = 2;
        const objects::GameObjectPtr swift = MakeObject(kAirToolPlane, {-300, 40, -28}, blue);
        const objects::GameObjectPtr target = MakeObject(kAirToolTarget, {-28, 0, -28}, red);
        planeId = swift->Id;
        tractorId = target->Id;
        return std::vector<objects::GameObjectPtr>{swift, target};
    });
    Load();
    OpenGround();
    const auto attacker = PlaneById(planeId);
    const auto tractor = UnitById(tractorId);
    ASSERT_TRUE(attacker && tractor);

    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    tractor->StartMoving({28, 0, 28}, 0.0f, false);
    const objects::GameObjectCommandPtr attack(new objects::AttackObjectCommand(
        15, {tractor, math::vec3::ZERO}, objects::order_types::kScript));
    attack->Add(*attacker, objects::AddMode::Replace);
    driver.Run(35);
    ASSERT_EQ(attack->GetState(), objects::GameObjectCommand::State::Running);
    ASSERT_TRUE(attacker->GetPathRef());
    ASSERT_EQ(attacker->GetPathRef()->GetCount(), 4) << "on the approach";
    ASSERT_EQ(attacker->GetFollowUnitRef(), tractor);
    auto pointsOf = [](const Airplane& plane) {
        std::vector<math::vec3> points;
        for (const map::PathPoint& point : plane.GetPathRef()->GetPoints())
            points.push_back(point.Position);
        return points;
    };
    const std::vector<math::vec3> pass = pointsOf(*attacker);

    EXPECT_EQ(ResaveWithTool(), "");
    Reload();
    const auto resumed = PlaneById(planeId);
    const auto target = UnitById(tractorId);
    ASSERT_TRUE(resumed && target);
    EXPECT_EQ(resumed->GetFollowUnitRef(), target);
    ASSERT_TRUE(resumed->GetPathRef());
    EXPECT_EQ(pointsOf(*resumed), pass);
    const objects::GameObjectCommandPtr order = resumed->GetFrontCommand();
    ASSERT_TRUE(order);
    EXPECT_EQ(order->GetState(), objects::GameObjectCommand::State::Running);

    testing_support::TickDriver more;
    std::int32_t tick = 0;
    for (; tick < 300 && order->GetState() == objects::GameObjectCommand::State::Running; ++tick)
        more.Step();
    EXPECT_EQ(order->GetState(), objects::GameObjectCommand::State::Done) << tick << " ticks on";
    EXPECT_TRUE(target->MovingFlags & objects::moving_flags::kMoving)
        << "done while the tractor still drives";
    EXPECT_FALSE(resumed->GetFollowUnitRef());
}

} // namespace
