// Airplanes through the built tool: a mission saved while one airplane rolls down its
// airfield's runway, another stays parked on its seat and a third turns in the air is loaded
// and saved by the tool byte for byte; loaded again here, each has its flight state and flight
// values, and the launched one climbs out from where it was. A mission saved while an airplane
// flies the approach of its attack on a driving tractor goes the same way, and the attack ends
// done while the tractor still drives. An armed airplane saved anywhere on its pass aims again
// at its target once loaded, and its bombs fall over it. An airfield or carrier destroyed or
// made to disappear leaves no airplane naming it in a mission saved a tick later, and one on
// its way back to such a holder, saved later, gives up the return once loaded. A carrier saved
// as it sinks goes on to the bottom once loaded. A holder a script removes takes its airplanes
// along uncounted, as one it makes disappear does. A seat its airplane died on, and an airplane
// waiting for a seat at the spawn place of a full airfield, are kept through the tool, and the
// seat takes the next airplane once loaded; of two waiting, the seat is for one alone, also once
// loaded, and the other waits on where it stood. An airplane saved as its bombs fell, and an
// airfield whose last airplane is out, keep their order masks through the tool. A parked
// airplane a script orders to move stays on its seat, through the tool too.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/Descs/AirfieldDesc.h"
#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/RuinDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ShipDesc.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Orders/ScriptOrderIds.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airfield.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/UnitKinds/AirplaneFighter.h"
#include "Common/GameComponents/GameObjects/Units/Armament.h"
#include "Common/GameComponents/GameObjects/Units/PathGeometry.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameObjects/World/Ruin.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Map/Path.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"
#include "MissionScriptEval.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

using objects::Airplane;
using objects::AirplaneState;

constexpr const wchar_t* kAirToolPlane = L"Units/swift.dsc";
constexpr const wchar_t* kAirToolField = L"Units/strip.dsc";
constexpr const wchar_t* kAirToolTarget = L"Units/tractor.dsc";
constexpr const wchar_t* kAirToolHawk = L"Units/hawk.dsc";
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
    // An airplane of speed 2 that cruises at 40.
    static boost::intrusive_ptr<objects::AirplaneDesc> SwiftDesc() {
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
        return plane;
    }

    void SetUp() override {
        WriteDesc(kAirToolPlane, SwiftDesc());
        boost::intrusive_ptr<objects::AirfieldDesc> field(new objects::AirfieldDesc);
        field->Name = L"Strip";
        field->UnloadDelay = 4;
        GiveStrip(*field);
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

    // The strip's model, strength and two seats, for an airfield or a carrier.
    static void GiveStrip(objects::UnitDesc& desc) {
        desc.Health = 500.0f;
        desc.ModelFile = L"strip.xmdl";
        desc.Passengers = 2;
        desc.PassengersDescriptors.resize(2);
        desc.PassengersDescriptors[0].Locator = 5;
        desc.PassengersDescriptors[1].Locator = 6;
    }

    // The swift armed as the airplane tests' fighter: a gun at the nose, 8 bombs below it, 4 a
    // burst, one every 3 ticks; it releases them within 48 of its target.
    void WriteHawk() const {
        const boost::intrusive_ptr<objects::AirplaneDesc> hawk = SwiftDesc();
        hawk->Name = L"Hawk";
        hawk->ModelFile = L"hawk.xmdl";
        // Pulling out of its dive above the ground.
        hawk->HeightAcceleration = 0.1f;
        airplane_testing::GiveFighterArms(*hawk);
        WriteDesc(kAirToolHawk, hawk);
        desc_testing::ModelShape shape = airplane_testing::FighterShape();
        shape.name = L"hawk.xmdl";
        SaveGroupedModel(shape);
    }

    // The enemy: player "Red" (id 2, alliance 2) beside "Blue".
    static PlayerPtr AddRed() {
        PlayerPtr red(new objects::Player(L"Red"));
        red->Id = 2;
        red->AllianceId = 2;
        managers::ObjectManager& manager = managers::ObjectManager::Instance();
        manager.AddPlayer(red);
        manager.PlayerIds = 2;
        return red;
    }

    // A mission of Blue's airplane and Red's target, loaded onto open ground; the ids of both.
    std::pair<std::int32_t, std::int32_t> LoadAttack(const wchar_t* plane, const math::vec3& from,
                                                     const math::vec3& target) {
        std::int32_t planeId = 0, targetId = 0;
        WriteMission([&](const PlayerPtr& blue) {
            const PlayerPtr red = AddRed();
            const objects::GameObjectPtr attacker = MakeObject(plane, from, blue);
            const objects::GameObjectPtr aim = MakeObject(kAirToolTarget, target, red);
            planeId = attacker->Id;
            targetId = aim->Id;
            return std::vector<objects::GameObjectPtr>{attacker, aim};
        });
        Load();
        OpenGround();
        return {planeId, targetId};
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
    const auto ids = LoadAttack(kAirToolPlane, {-300, 40, -28}, {-28, 0, -28});
    const std::int32_t planeId = ids.first, tractorId = ids.second;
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

TEST_F(MissionAirplaneToolResave, AnAttackSavedOnItsPassAimsAtItsTargetOnceLoaded) {
    WriteHawk();
    WriteDesc(kAirToolTarget, TractorDesc());
    enum class Then { Nothing, TargetGone, SavedATickLater };
    struct Case {
        const char* what;
        bool place; // else the tractor
        std::int32_t origin;
        std::int32_t legs; // saved a few ticks after the pass had that many points left
        bool tool;
        Then then;             // after the load
        float start = -300.0f; // x of the airplane, which flies along +x
    };
    constexpr std::int32_t kByScript = objects::order_types::kScript;
    constexpr std::int32_t kByPlayer = objects::order_types::kInterface;
    const Case cases[] = {
        {"on the approach, the tractor gone after the load", false, kByScript, 4, false,
         Then::TargetGone},
        {"on the run-in", false, kByScript, 3, false, Then::Nothing},
        {"on the run-in, the player's order", false, kByPlayer, 3, false, Then::Nothing},
        {"on the run-in, saved again a tick after the load", false, kByScript, 3, false,
         Then::SavedATickLater},
        {"on the dive", false, kByScript, 2, false, Then::Nothing},
        {"on the dive at a place", true, kByScript, 2, false, Then::Nothing},
        {"on the dive, through the tool", false, kByScript, 2, true, Then::Nothing},
        {"begun close by, flying out to turn back", false, kByScript, 4, false, Then::Nothing,
         -20.0f},
    };
    // Away from the origin, where a lost aim would point.
    const math::vec3 target(24, 0, -24);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto ids = LoadAttack(kAirToolHawk, {c.start, 40, -24}, target);
        const std::int32_t planeId = ids.first, tractorId = ids.second;
        const auto attacker = PlaneById(planeId);
        ASSERT_TRUE(attacker);
        ASSERT_EQ(attacker->GetBombGun(), 1);
        testing_support::TickDriver::SetRandomState(1);
        math::vec3 centre;
        float radius = 0.0f;
        {
            testing_support::TickDriver driver;
            const objects::GameObjectCommandPtr attack(
                c.place ? static_cast<objects::GameObjectCommand*>(
                              new objects::AttackPlaceCommand(16, {target}, c.origin))
                        : new objects::AttackObjectCommand(
                              15, {UnitById(tractorId), math::vec3::ZERO}, c.origin));
            attack->Add(*attacker, objects::AddMode::Replace);
            auto legs = [&attacker] {
                return attacker->GetPathRef() ? attacker->GetPathRef()->GetCount() : 0;
            };
            for (std::int32_t tick = 0; tick < 300 && legs() != c.legs; ++tick)
                driver.Step();
            driver.Run(3);
            ASSERT_EQ(legs(), c.legs);
            ASSERT_EQ(attack->GetState(), objects::GameObjectCommand::State::Running);
            ASSERT_FALSE(attacker->MovingFlags & Airplane::kBombsReleasedFlag);
            centre = attacker->PatrolCentre;
            radius = attacker->PatrolRadius;
            ASSERT_EQ(centre, target);
            ASSERT_GT(radius, 0.0f);
        }
        if (c.tool) {
            EXPECT_EQ(ResaveWithTool(), "");
        } else {
            mission_.Save(Mission::RewriteAllPatches);
        }
        Reload();
        auto resumed = PlaneById(planeId);
        ASSERT_TRUE(resumed);
        if (c.then == Then::TargetGone) UnitById(tractorId)->Disappear();
        if (c.then == Then::SavedATickLater) {
            testing_support::TickDriver tick;
            tick.Step();
            mission_.Save(Mission::RewriteAllPatches);
            Reload();
            resumed = PlaneById(planeId);
            ASSERT_TRUE(resumed);
        }
        EXPECT_NEAR(resumed->PatrolCentre.x, centre.x, 1e-3f);
        EXPECT_NEAR(resumed->PatrolCentre.z, centre.z, 1e-3f);
        EXPECT_FLOAT_EQ(resumed->PatrolRadius, radius);
        const objects::GameObjectCommandPtr order = resumed->GetFrontCommand();
        ASSERT_TRUE(order);

        testing_support::TickDriver more;
        const objects::Armament::Gun& gun = resumed->Armament.Guns[0];
        std::int32_t strafeTicks = 0;
        float aimedOff = 0.0f; // the farthest the strafing gun aimed from the target
        bool bombed = false;
        math::vec3 released;
        // Out and round from close by takes longest: under 600 ticks.
        std::int32_t tick = 0;
        for (; tick < 600 && order->GetState() == objects::GameObjectCommand::State::Running;
             ++tick) {
            more.Step();
            if (gun.GunFlags & objects::Armament::GunArmed) {
                ++strafeTicks;
                const math::vec3 off = gun.TargetPosition - target;
                aimedOff = std::max(aimedOff, std::hypot(off.x, off.z));
            }
            if (!bombed && (resumed->MovingFlags & Airplane::kBombsReleasedFlag)) {
                bombed = true;
                released = resumed->GetPosition();
            }
        }
        EXPECT_EQ(order->GetState(), objects::GameObjectCommand::State::Done)
            << tick << " ticks on";
        EXPECT_GT(strafeTicks, 0) << "the gun strafed the dive";
        EXPECT_LE(aimedOff, 1e-3f) << "at the target";
        EXPECT_TRUE(bombed);
        EXPECT_EQ(resumed->Armament.Ammo2, 8 - airplane_testing::kBombShots)
            << "one burst of bombs";
        const math::vec3 off = released - target;
        EXPECT_LE(std::hypot(off.x, off.z), radius) << "the bombs fell over the target";
        mission_.Reset();
        ClearWorld();
    }
}

// An armed airplane saved just after its bombs fell: dropping them gives it no rotate order,
// which its kind never has, and the tool keeps its orders byte for byte. Loaded again, it keeps
// them, and its attack ends done.
TEST_F(MissionAirplaneToolResave, AnAirplaneSavedAsItsBombsFellKeepsItsOrdersThroughTheTool) {
    namespace ob = objects::order_bits;
    using State = objects::GameObjectCommand::State;
    WriteHawk();
    WriteDesc(kAirToolTarget, TractorDesc());
    const math::vec3 target(24, 0, -24);
    const std::int32_t planeId = LoadAttack(kAirToolHawk, {-300, 40, -24}, target).first;
    std::uint32_t orders = 0;
    {
        const auto attacker = PlaneById(planeId);
        ASSERT_TRUE(attacker);
        orders = attacker->EnabledOrders;
        ASSERT_TRUE(attacker->AvailableOrders & ob::kRotate) << "a turn speed in its desc";
        ASSERT_FALSE(orders & ob::kRotate);
        testing_support::TickDriver::SetRandomState(1);
        testing_support::TickDriver driver;
        const objects::GameObjectCommandPtr attack(
            new objects::AttackPlaceCommand(16, {target}, objects::order_types::kScript));
        attack->Add(*attacker, objects::AddMode::Replace);
        const std::int32_t bombs = attacker->Armament.Ammo2;
        for (std::int32_t tick = 0; tick < 600 && attacker->Armament.Ammo2 == bombs; ++tick)
            driver.Step();
        ASSERT_LT(attacker->Armament.Ammo2, bombs) << "a bomb fell";
        ASSERT_EQ(attack->GetState(), State::Running);
        EXPECT_EQ(attacker->EnabledOrders, orders);
    }
    EXPECT_EQ(ResaveWithTool(), "");
    Reload();
    const auto resumed = PlaneById(planeId);
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->EnabledOrders, orders);
    const objects::GameObjectCommandPtr order = resumed->GetFrontCommand();
    ASSERT_TRUE(order);
    testing_support::TickDriver more;
    for (std::int32_t tick = 0; tick < 600 && order->GetState() == State::Running; ++tick)
        more.Step();
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_EQ(resumed->EnabledOrders, orders);
}

// An airfield whose last airplane is out on its take-off run no longer offers to let airplanes
// out, as when it lets one out, and the tool keeps its orders byte for byte. Loaded again, it
// keeps them while the airplane climbs out.
TEST_F(MissionAirplaneToolResave, AnAirfieldWhoseLastAirplaneIsOutKeepsItsOrdersThroughTheTool) {
    namespace ob = objects::order_bits;
    WriteMission([this](const PlayerPtr& player) {
        const objects::GameObjectPtr field = MakeObject(kAirToolField, {0, 0, -10}, player);
        const auto strip = objects::AsUnitPtr(field);
        const objects::GameObjectPtr plane = MakeObject(kAirToolPlane, {0, 0, -10}, player);
        strip->AddPassenger(plane, 0);
        plane->EnterContainer(strip->GetPassengerSeatTransform(0), field);
        plane->Activate();
        // As a landing leaves it: the airfield offers to let its airplane out.
        strip->UpdateStatusFlags();
        field_ = field->Id;
        launched_ = plane->Id;
        return std::vector<objects::GameObjectPtr>{field, plane};
    });
    Load();
    OpenGround();
    std::uint32_t orders = 0;
    {
        const auto field = UnitById(field_);
        const auto plane = Parked(field_, 0);
        ASSERT_TRUE(field && plane);
        ASSERT_TRUE(field->EnabledOrders & ob::kUnload);
        testing_support::TickDriver::SetRandomState(1);
        testing_support::TickDriver driver;
        const objects::GameObjectCommandPtr launch(new objects::StartPlane(
            17, {kAirToolIcon, {30, 0, 30}}, objects::order_types::kScript));
        launch->Add(*field, objects::AddMode::Replace);
        for (std::int32_t tick = 0;
             tick < 300 && plane->LeafNextState().ActionState != objects::AAS_TakeOffRun; ++tick)
            driver.Step();
        driver.Run(3);
        ASSERT_EQ(plane->LeafNextState().ActionState, objects::AAS_TakeOffRun);
        ASSERT_EQ(field->Passengers.GetCount(), 0);
        EXPECT_FALSE(field->EnabledOrders & ob::kUnload);
        orders = field->EnabledOrders;
    }
    EXPECT_EQ(ResaveWithTool(), "");
    Reload();
    const auto field = UnitById(field_);
    const auto plane = PlaneById(launched_);
    ASSERT_TRUE(field && plane);
    EXPECT_EQ(field->EnabledOrders, orders);
    testing_support::TickDriver more;
    for (std::int32_t tick = 0;
         tick < 300 && plane->LeafNextState().ActionState != objects::AAS_Climbing; ++tick)
        more.Step();
    EXPECT_EQ(plane->LeafNextState().ActionState, objects::AAS_Climbing);
    EXPECT_EQ(field->EnabledOrders, orders);
}

// An airplane parked on its seat that a script orders to assault a place, or to move with its
// group, stays parked: saved a few ticks later, the tool keeps every byte, and loaded it is on
// its seat with the airfield as its holder, and a launch sends it off the seat and up the
// runway.
TEST_F(MissionAirplaneToolResave, AParkedAirplaneAScriptOrdersToMoveIsSavedOnItsSeat) {
    using State = objects::GameObjectCommand::State;
    struct Case {
        const char* name;
        bool groupMove;
    };
    const Case cases[] = {{"an assault", false}, {"a group move", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteMission([this](const PlayerPtr& player) {
            const objects::GameObjectPtr field = MakeObject(kAirToolField, {0, 0, -10}, player);
            const auto strip = objects::AsUnitPtr(field);
            const objects::GameObjectPtr plane = MakeObject(kAirToolPlane, {0, 0, -10}, player);
            strip->AddPassenger(plane, 0);
            plane->EnterContainer(strip->GetPassengerSeatTransform(0), field);
            plane->Activate();
            field_ = field->Id;
            parked_ = plane->Id;
            return std::vector<objects::GameObjectPtr>{field, plane};
        });
        Load();
        OpenGround();
        {
            const auto plane = Parked(field_, 0);
            ASSERT_TRUE(plane);
            testing_support::TickDriver::SetRandomState(1);
            testing_support::TickDriver driver;
            const math::vec3 away{60, 0, 60};
            objects::GameObjectCommandPtr order;
            if (c.groupMove) {
                order =
                    new objects::GroupMoveCommand(12, {away, 0.0f}, objects::order_types::kScript);
            } else {
                order =
                    new objects::AssaultCommand(12, {away, 0.0f}, objects::order_types::kScript);
            }
            order->Add(*plane, objects::AddMode::Replace);
            driver.Run(3);
            EXPECT_EQ(order->GetState(), c.groupMove ? State::Done : State::Failed);
            EXPECT_EQ(plane->GetHolder(), UnitById(field_));
        }
        EXPECT_EQ(ResaveWithTool(), "");
        Reload();
        const auto field = UnitById(field_);
        const auto plane = Parked(field_, 0);
        ASSERT_TRUE(field && plane);
        EXPECT_EQ(plane->Id, parked_);
        EXPECT_EQ(plane->GetHolder(), field);
        EXPECT_EQ(plane->LeafNextState().ActionState, objects::AAS_Parked);
        EXPECT_EQ(plane->NextState().Transformation.GetPosition(), kAirToolSeats[0]);
        testing_support::TickDriver more;
        const objects::GameObjectCommandPtr launch(new objects::StartPlane(
            17, {kAirToolIcon, {30, 0, 30}}, objects::order_types::kScript));
        launch->Add(*field, objects::AddMode::Replace);
        for (std::int32_t tick = 0;
             tick < 300 && plane->LeafNextState().ActionState != objects::AAS_TakeOffRun; ++tick)
            more.Step();
        EXPECT_EQ(plane->LeafNextState().ActionState, objects::AAS_TakeOffRun);
        EXPECT_FALSE(field->Passengers.Contains(plane.get())) << "off its seat";
        mission_.Reset();
        ClearWorld();
    }
}

constexpr const wchar_t* kAirToolCarrier = L"Units/flattop.dsc";
// Where the holders stand, and where an airplane coming back to one starts.
const math::vec3 kAirToolBase{0, 0, -10};
const math::vec3 kAirToolHomeward{-300, 40, 20};

// An airfield or carrier that leaves play in a tick, and the airplanes that named it.
class MissionAirBaseGone : public MissionAirplaneToolResave {
protected:
    enum class Fate { Killed, Vanished, Removed };

    // A carrier on the airfield's model: its runway and seats are the strip's, on dry ground.
    void SetUp() override {
        MissionAirplaneToolResave::SetUp();
        boost::intrusive_ptr<objects::ShipDesc> carrier(new objects::ShipDesc);
        carrier->Name = L"Flattop";
        GiveStrip(*carrier);
        WriteDesc(kAirToolCarrier, carrier);
    }

    // The holder and an airplane of the desc, in a mission loaded here.
    struct AirBaseScene {
        objects::UnitPtr holder;
        boost::intrusive_ptr<Airplane> plane;
        std::int32_t holderId = 0, planeId = 0;
    };
    // The airplane parked on the holder's first seat, as a landing leaves it, or out homeward;
    // made before the holder when asked (a lower id: it lives first in a tick).
    AirBaseScene LoadScene(bool carrier, const wchar_t* planeDesc, bool parked, bool planeFirst) {
        AirBaseScene scene;
        WriteMission([&](const PlayerPtr& player) {
            objects::GameObjectPtr plane;
            auto makePlane = [&] {
                plane = MakeObject(planeDesc, parked ? kAirToolBase : kAirToolHomeward, player);
            };
            if (planeFirst) makePlane();
            const objects::GameObjectPtr holder =
                MakeObject(carrier ? kAirToolCarrier : kAirToolField, kAirToolBase, player);
            if (!planeFirst) makePlane();
            if (parked) {
                const auto base = objects::AsUnitPtr(holder);
                base->AddPassenger(plane, 0);
                plane->EnterContainer(base->GetPassengerSeatTransform(0), holder);
                plane->Activate();
            }
            scene.planeId = plane->Id;
            scene.holderId = holder->Id;
            return std::vector<objects::GameObjectPtr>{holder, plane};
        });
        Load();
        OpenGround();
        scene.holder = UnitById(scene.holderId);
        scene.plane = PlaneById(scene.planeId);
        testing_support::TickDriver::SetRandomState(1);
        return scene;
    }
    // Launched from the holder, or ordered back to it from out homeward; ticks until the
    // airplane's flight state is the one asked for, at most 2000.
    static void SendOff(testing_support::TickDriver& driver, const AirBaseScene& scene, bool launch,
                        std::int32_t state) {
        if (launch) {
            objects::GameObjectCommandPtr(new objects::StartPlane(17, {kAirToolIcon, {30, 0, 30}},
                                                                  objects::order_types::kScript))
                ->Add(*scene.holder, objects::AddMode::Replace);
        } else {
            objects::GameObjectCommandPtr(
                new objects::BoardCommand(21, {scene.holder.get()},
                                          objects::order_types::kKindRoutine))
                ->Add(*scene.plane, objects::AddMode::Replace);
        }
        for (std::int32_t i = 0; i < 2000 && scene.plane->LeafNextState().ActionState != state; ++i)
            driver.Step();
    }
    // The script's end of the holder: carried out in the holder's own turn in the next tick.
    static void EndIn(objects::Unit& holder, Fate fate) {
        const objects::GameObjectCommandPtr order(
            fate == Fate::Killed
                ? static_cast<objects::GameObjectCommand*>(new objects::DieCommand(
                      objects::script_order_ids::kDie, {}, objects::order_types::kScript))
                : new objects::DisappearCommand(objects::script_order_ids::kDie, {},
                                                objects::order_types::kScript));
        order->Add(holder, objects::AddMode::Replace);
    }
    // Saved as it stands, then loaded again: through the tool, which must keep every byte, or
    // straight.
    void SaveAndReload(bool tool) {
        if (tool) {
            // A load starts the mission, which counts the losses afresh: the tool's save holds
            // none of them.
            managers::ObjectManager::Instance().ResetLostCounters();
            EXPECT_EQ(ResaveWithTool(), "");
        } else {
            mission_.Save(Mission::RewriteAllPatches);
        }
        Reload();
    }
};

// A script kills or removes an airfield or carrier while an airplane rolls on its runway. The
// airplane goes with it in that tick, whether it lived before the holder (a lower id) or after:
// on an airfield it dies where it stands, off a deck it falls, with a holder gone it vanishes.
// A mission saved then names no holder that is not in it, the tool keeps it byte for byte, and
// loaded again what fell off a deck falls on, free.
TEST_F(MissionAirBaseGone, AHolderGoneInATickTakesTheAirplaneOnItsRunwayAlong) {
    namespace of = objects::object_flags;
    struct Case {
        const char* what;
        bool carrier;
        Fate fate;
        bool planeFirst;
        std::int32_t phase;
        bool tool;
    };
    const Case cases[] = {
        {"an airfield killed after the airplane on its take-off run lived, through the tool", false,
         Fate::Killed, true, objects::AAS_TakeOffRun, true},
        {"an airfield killed before the airplane on its landing run lived", false, Fate::Killed,
         false, objects::AAS_LandingRun, false},
        {"an airfield gone after the airplane on its landing run lived", false, Fate::Vanished,
         true, objects::AAS_LandingRun, false},
        {"an airfield gone before the airplane on its take-off run lived", false, Fate::Vanished,
         false, objects::AAS_TakeOffRun, false},
        {"a carrier sunk after the airplane on its landing run lived, through the tool", true,
         Fate::Killed, true, objects::AAS_LandingRun, true},
        {"a carrier sunk before the airplane on its take-off run lived, through the tool", true,
         Fate::Killed, false, objects::AAS_TakeOffRun, true},
        {"a carrier gone after the airplane on its take-off run lived", true, Fate::Vanished, true,
         objects::AAS_TakeOffRun, false},
        {"a carrier gone before the airplane on its landing run lived", true, Fate::Vanished, false,
         objects::AAS_LandingRun, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool launch = c.phase == objects::AAS_TakeOffRun;
        AirBaseScene scene = LoadScene(c.carrier, kAirToolPlane, launch, c.planeFirst);
        ASSERT_TRUE(scene.holder && scene.plane);
        ASSERT_EQ(c.planeFirst, scene.planeId < scene.holderId);
        {
            testing_support::TickDriver driver;
            SendOff(driver, scene, launch, c.phase);
            driver.Run(2);
            ASSERT_EQ(scene.plane->LeafNextState().ActionState, c.phase);
            ASSERT_EQ(scene.plane->GetHolder(), scene.holder) << "on the runway";

            objects::Player& owner = *scene.plane->GetPlayer();
            owner.LostStat = {};
            EndIn(*scene.holder, c.fate);
            driver.Step();
            ASSERT_TRUE(scene.holder->IsDyingOrDead());
            EXPECT_FALSE(scene.plane->GetHolder()) << "off the runway in that tick";
            if (c.fate == Fate::Vanished) {
                EXPECT_TRUE(scene.plane->HasDisappeared());
            } else {
                EXPECT_TRUE(scene.plane->GameObjectFlags & (c.carrier ? of::kDead : of::kDying))
                    << "dead on the runway, or falling off the deck";
            }
            EXPECT_EQ(owner.LostStat.Planes, c.fate == Fate::Killed ? 1 : 0) << "counted once";
        }
        SaveAndReload(c.tool);
        // Gone, or dead where it stood, it is not in the mission; off a deck it falls, free.
        const bool falling = c.carrier && c.fate == Fate::Killed;
        EXPECT_EQ(UnitById(scene.holderId) != nullptr, falling) << "a sunk carrier stays";
        const auto plane = PlaneById(scene.planeId);
        ASSERT_EQ(plane != nullptr, falling);
        if (falling) {
            EXPECT_FALSE(plane->GetHolder());
            EXPECT_EQ(plane->LeafNextState().ActionState, objects::AAS_Cruising);
        }
        testing_support::TickDriver more;
        more.Run(20);
        mission_.Reset();
        ClearWorld();
    }
}

// A carrier sunk in shallow water with an airplane parked on its deck, saved as it goes down or
// once it lies on the bottom. The tool keeps every byte: the dead carrier's empty order masks and
// its emptied deck. Loaded again, it is still dead and takes no order; one on its way down sinks
// on to the bottom and stops there, one on the bottom stays as it lies, the airplane that fell
// off its deck comes to rest, and nothing is counted again.
TEST_F(MissionAirBaseGone, ACarrierSavedAsItSinksGoesOnToTheBottomOnceLoaded) {
    namespace of = objects::object_flags;
    using objects::runtime_flags::kSinking;
    struct Case {
        const char* what;
        std::int32_t ticks; // after the death, at the save; 0: once on the bottom
    };
    const Case cases[] = {{"as it starts to sink", 1}, {"half way down", 12}, {"on the bottom", 0}};
    // Half a metre of water everywhere.
    constexpr float kDepth = 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AirBaseScene scene = LoadScene(true, kAirToolPlane, true, false);
        ASSERT_TRUE(scene.holder && scene.plane);
        map::GridMap& grid = map::GameMap::Instance().GetGridMap();
        for (std::int32_t column = 0; column < 8; ++column) {
            for (std::int32_t row = 0; row < 8; ++row) {
                map::Cell& sea = map_test::GridCell(grid, column, row);
                sea.TerrainTypeDecalCount = 9;
                sea.WaterDepth = static_cast<std::int32_t>(kDepth * 100.0f);
            }
        }
        {
            testing_support::TickDriver driver;
            EndIn(*scene.holder, Fate::Killed);
            driver.Step();
            ASSERT_TRUE(scene.holder->GameObjectFlags & of::kDead);
            ASSERT_TRUE(scene.plane->GameObjectFlags & of::kDead) << "falling off the deck";
            if (c.ticks > 0) {
                driver.Run(c.ticks);
                ASSERT_TRUE(scene.holder->RuntimeFlags & kSinking) << "on its way down";
            } else {
                for (std::int32_t tick = 0; tick < 600 && (scene.holder->RuntimeFlags & kSinking);
                     ++tick)
                    driver.Step();
                ASSERT_FALSE(scene.holder->RuntimeFlags & kSinking) << "on the bottom";
            }
        }
        const float saved = scene.holder->GetPosition().y;
        SaveAndReload(true);
        const auto carrier = UnitById(scene.holderId);
        ASSERT_TRUE(carrier);
        EXPECT_TRUE(carrier->GameObjectFlags & of::kDead);
        EXPECT_EQ(carrier->GetPosition().y, saved);
        objects::GameObjectCommandPtr(new objects::ChangeDislocationCommand(
                                          objects::script_order_ids::kMove, {{30, 0, 30}, 0.0f},
                                          objects::order_types::kScript))
            ->Add(*carrier, objects::AddMode::Replace);
        EXPECT_TRUE(carrier->MicroAICommands.empty()) << "no order taken";
        // Blue: the dead unit itself is owned by nobody now.
        objects::Player& owner = *managers::ObjectManager::Instance().GetPlayer(1);
        owner.LostStat = {};

        testing_support::TickDriver more;
        for (std::int32_t tick = 0; tick < 600 && (carrier->RuntimeFlags & kSinking); ++tick)
            more.Step();
        more.Run(20);
        EXPECT_EQ(UnitById(scene.holderId), carrier) << "its wreck stays";
        EXPECT_FALSE(carrier->RuntimeFlags & kSinking);
        const float bottom = carrier->GetPosition().y;
        EXPECT_LE(bottom, -kDepth + 1e-3f) << "on the bottom";
        EXPECT_GT(bottom, -kDepth - 0.05f) << "and no further";
        if (c.ticks == 0) { EXPECT_EQ(bottom, saved) << "where it lay"; }
        EXPECT_FALSE(UnitById(scene.planeId)) << "the airplane's death over";
        EXPECT_EQ(owner.LostStat.Total, 0) << "counted before the save";
        mission_.Reset();
        ClearWorld();
    }
}

// An airplane on its way back to an airfield or carrier that was destroyed or made to disappear
// some ticks before the mission was saved. The holder is not in the mission: the order back
// names what the load made of it, the object and no more. The order fails once it is the
// airplane's own, rather than reading a runway that is not there, and the airplane cruises on
// as one with no airfield to go to, free for another order.
TEST_F(MissionAirBaseGone, BackToAHolderLeftOutOfTheMissionTheReturnFailsAndItCruisesOn) {
    using State = objects::GameObjectCommand::State;
    struct Case {
        const char* what;
        bool carrier;
        Fate fate;
        std::int32_t phase; // at the save; on the attack the order back still waits
        bool tool = false;
    };
    const Case cases[] = {
        {"on its sortie from an airfield destroyed", false, Fate::Killed, objects::AAS_Attack},
        {"flying home to an airfield destroyed", false, Fate::Killed, objects::AAS_Cruising},
        {"returning to an airfield destroyed", false, Fate::Killed, objects::AAS_Returning},
        {"on the approach to an airfield destroyed, through the tool", false, Fate::Killed,
         objects::AAS_Approach, true},
        {"on its sortie from an airfield gone", false, Fate::Vanished, objects::AAS_Attack},
        {"flying home to an airfield gone", false, Fate::Vanished, objects::AAS_Cruising},
        {"returning to an airfield gone", false, Fate::Vanished, objects::AAS_Returning},
        {"on the approach to an airfield gone", false, Fate::Vanished, objects::AAS_Approach},
        {"on its sortie from a carrier gone", true, Fate::Vanished, objects::AAS_Attack},
        {"on the approach to a carrier gone", true, Fate::Vanished, objects::AAS_Approach},
    };
    // Its sortie's dives pull out above the ground.
    WriteHawk();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool launch = c.phase == objects::AAS_Attack;
        AirBaseScene scene = LoadScene(c.carrier, kAirToolHawk, launch, false);
        ASSERT_TRUE(scene.holder && scene.plane);
        {
            testing_support::TickDriver driver;
            SendOff(driver, scene, launch, c.phase);
            ASSERT_EQ(scene.plane->LeafNextState().ActionState, c.phase);
            EndIn(*scene.holder, c.fate);
            driver.Run(launch ? 20 : 1);
            ASSERT_TRUE(scene.holder->IsDyingOrDead());
            ASSERT_EQ(scene.plane->LeafNextState().ActionState, c.phase) << "saved there";
            ASSERT_TRUE(OrderAt<objects::BoardCommand>(*scene.plane, launch ? 2 : 0));
        }
        SaveAndReload(c.tool);
        auto plane = PlaneById(scene.planeId);
        ASSERT_TRUE(plane);
        const objects::GameObjectCommandPtr back = plane->MicroAICommands.back();
        ASSERT_TRUE(dynamic_cast<const objects::BoardCommand*>(back.get()));
        EXPECT_FALSE(UnitById(scene.holderId));

        {
            testing_support::TickDriver more;
            std::int32_t tick = 0;
            for (; tick < 2000 && !plane->IsDyingOrDead() &&
                   (back->GetState() == State::New || back->GetState() == State::Running);
                 ++tick)
                more.Step();
            EXPECT_EQ(back->GetState(), State::Failed) << tick << " ticks on";
        }
        if (c.tool) {
            // Saved again with the failed order still queued: the tool keeps it too, and it is
            // dropped once loaded.
            SaveAndReload(true);
            plane = PlaneById(scene.planeId);
            ASSERT_TRUE(plane);
        }
        testing_support::TickDriver more;
        more.Step();
        EXPECT_TRUE(plane->MicroAICommands.empty());
        EXPECT_FALSE(plane->IsDyingOrDead());
        EXPECT_FALSE(plane->GetHolder());
        EXPECT_FALSE(plane->GetFollowUnitRef());
        EXPECT_EQ(plane->LeafNextState().ActionState, objects::AAS_Cruising);
        more.Run(100);
        EXPECT_FALSE(plane->IsDyingOrDead());
        EXPECT_GT(plane->GetPosition().y, 20.0f) << "in the air";
        // Cruising, it takes a flight elsewhere: an airplane still returning would fail it.
        const objects::GameObjectCommandPtr move(new objects::ChangeDislocationCommand(
            objects::script_order_ids::kMove, {{300, 0, 300}, 0.0f},
            objects::order_types::kScript));
        move->Add(*plane, objects::AddMode::Replace);
        more.Run(2);
        EXPECT_EQ(move->GetState(), State::Running);
        mission_.Reset();
        ClearWorld();
    }
}

// An airfield or carrier that a script takes out of the game without remains, by its Disappear
// order or by the function RemoveObject, takes its airplanes along: the one rolling on its
// runway at once, the one coming back to it once it is on the runway that is no longer there.
// Neither they nor their pilots die: no die event, no loss, no wreck, no body. A mission saved a
// tick later holds neither the holder nor the airplane, and the tool keeps it byte for byte.
TEST_F(MissionAirBaseGone, AHolderAScriptTakesOutTakesItsAirplanesAlongUncounted) {
    namespace of = objects::object_flags;
    constexpr const wchar_t* kPiloted = L"Units/piloted.dsc";
    constexpr const wchar_t* kPilot = L"Units/pilot.dsc";
    constexpr const wchar_t* kWreck = L"Ruins/plane_wreck.dsc";
    WriteCrewSoldier(kPilot, L"Pilot", L"pilot.xmdl");
    WriteDesc(kWreck, new objects::RuinDesc);
    const boost::intrusive_ptr<objects::AirplaneDesc> piloted = SwiftDesc();
    piloted->Name = L"Piloted";
    piloted->ModelFile = L"piloted.xmdl";
    piloted->Crew = 1;
    piloted->CrewDescName = kPilot;
    piloted->CrewDescriptors.resize(1);
    piloted->CrewDescriptors[0].Locator = 0;
    piloted->RuinDescs = {kWreck};
    WriteDesc(kPiloted, piloted);
    desc_testing::ModelShape shape;
    shape.name = L"piloted.xmdl";
    shape.groups = {L"propeller_started", L"propeller_stopped", L"wheels"};
    shape.locators = {{L"locator_pilot", -1, {0, 1, 0}}};
    SaveGroupedModel(shape);

    struct Case {
        const char* what;
        bool carrier;
        bool rolling; // else coming back from out homeward
        Fate fate;
        bool tool;
    };
    const Case cases[] = {
        {"rolling on an airfield that disappears", false, true, Fate::Vanished, false},
        {"rolling on an airfield removed, through the tool", false, true, Fate::Removed, true},
        {"coming back to an airfield that disappears", false, false, Fate::Vanished, false},
        {"coming back to an airfield removed, through the tool", false, false, Fate::Removed, true},
        {"rolling on a carrier that disappears", true, true, Fate::Vanished, false},
        {"rolling on a carrier removed, through the tool", true, true, Fate::Removed, true},
        {"coming back to a carrier that disappears", true, false, Fate::Vanished, false},
        {"coming back to a carrier removed", true, false, Fate::Removed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptEventStore::Instance().Clear();
        mission_.SetScriptText(L"-- the script's functions only\n");
        AirBaseScene scene = LoadScene(c.carrier, kPiloted, c.rolling, false);
        ASSERT_TRUE(scene.holder && scene.plane);
        ASSERT_EQ(scene.plane->Crew.GetCount(), 1);
        const objects::GameObjectPtr pilot = scene.plane->Crew.GetMember(0);
        {
            testing_support::TickDriver driver;
            SendOff(driver, scene, c.rolling,
                    c.rolling ? objects::AAS_TakeOffRun : objects::AAS_Returning);
            ASSERT_EQ(scene.plane->GetHolder() != nullptr, c.rolling);
            ASSERT_EQ(mission_testing::EvalInMission(mission_, "SetupDieEvent(GetObject(" +
                                                                   std::to_string(scene.planeId) +
                                                                   "), 'plane')"),
                      "nil");
            pilot->DieEventName = L"pilot";
            objects::Player& owner = *scene.plane->GetPlayer();
            owner.LostStat = {};
            const std::int32_t made = managers::ObjectManager::Instance().ObjectIds;

            if (c.fate == Fate::Removed) {
                EXPECT_EQ(mission_testing::EvalInMission(mission_,
                                                         "RemoveObject(GetObject(" +
                                                             std::to_string(scene.holderId) + "))"),
                          "nil");
                EXPECT_TRUE(scene.holder->GameObjectFlags & of::kRemoved) << "at once";
            } else {
                EndIn(*scene.holder, c.fate);
            }
            for (std::int32_t tick = 0; tick < 2000 && !(scene.plane->GameObjectFlags & of::kDying);
                 ++tick)
                driver.Step();
            ASSERT_TRUE(scene.plane->GameObjectFlags & of::kDying) << "gone";
            EXPECT_TRUE(scene.holder->HasDisappeared());
            EXPECT_TRUE(scene.plane->HasDisappeared());
            driver.Step();

            ScriptEventStore& events = ScriptEventStore::Instance();
            EXPECT_FALSE(events.TakeEvent(L"plane")) << "no die event";
            EXPECT_FALSE(events.TakeEvent(L"pilot"));
            EXPECT_EQ(owner.LostStat, objects::Player::PlayerStat{}) << "nothing lost";
            EXPECT_FALSE(pilot->IsDyingOrDead()) << "no body";
            for (std::int32_t id = made + 1; id <= managers::ObjectManager::Instance().ObjectIds;
                 ++id)
                EXPECT_FALSE(map::GameMap::Instance().GetObject(id)) << "no wreck: " << id;
        }
        SaveAndReload(c.tool);
        EXPECT_FALSE(UnitById(scene.holderId));
        EXPECT_FALSE(UnitById(scene.planeId));
        mission_.Reset();
        ClearWorld();
    }
}

// An airfield whose two seats are taken, and an airplane out homeward. The first parked
// airplane is shot on its seat, or the homeward one lands on the full airfield and waits at the
// spawn place; a mission saved a tick later is kept byte for byte by the tool. Loaded again,
// the seat the wreck gave up takes the homeward airplane, or the waiting one takes the seat a
// launch frees; either way its order back ends done.
TEST_F(MissionAirBaseGone, ASeatFreedOnceLoadedTakesTheNextAirplane) {
    using State = objects::GameObjectCommand::State;
    constexpr const wchar_t* kWreck = L"Ruins/plane_wreck.dsc";
    WriteDesc(kWreck, new objects::RuinDesc);
    const boost::intrusive_ptr<objects::AirplaneDesc> wrecked = SwiftDesc();
    wrecked->RuinDescs = {kWreck};
    WriteDesc(kAirToolPlane, wrecked);
    struct Case {
        const char* what;
        bool killed; // else the homeward airplane waits at the spawn place
    };
    const Case cases[] = {{"a parked airplane killed on its seat", true},
                          {"an airplane waiting for a seat", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int32_t fieldId = 0, homewardId = 0;
        std::int32_t parkedIds[2] = {0, 0};
        WriteMission([&](const PlayerPtr& player) {
            const objects::GameObjectPtr field = MakeObject(kAirToolField, kAirToolBase, player);
            const auto strip = objects::AsUnitPtr(field);
            std::vector<objects::GameObjectPtr> placed = {field};
            for (const std::int32_t seat : {0, 1}) {
                const objects::GameObjectPtr plane =
                    MakeObject(kAirToolPlane, kAirToolBase, player);
                strip->AddPassenger(plane, seat);
                plane->EnterContainer(strip->GetPassengerSeatTransform(seat), field);
                plane->Activate();
                parkedIds[seat] = plane->Id;
                placed.push_back(plane);
            }
            placed.push_back(MakeObject(kAirToolPlane, kAirToolHomeward, player));
            fieldId = field->Id;
            homewardId = placed.back()->Id;
            return placed;
        });
        Load();
        OpenGround();
        testing_support::TickDriver::SetRandomState(1);
        {
            const auto field = UnitById(fieldId);
            const auto homeward = PlaneById(homewardId);
            ASSERT_TRUE(field && homeward);
            testing_support::TickDriver driver;
            if (c.killed) {
                UnitById(parkedIds[0])->TakeDamage(nullptr, 1000.0f);
                driver.Step();
                ASSERT_FALSE(field->Passengers.GetMember(0)) << "the seat given up";
            } else {
                AirBaseScene scene{field, homeward, fieldId, homewardId};
                SendOff(driver, scene, false, objects::AAS_TaxiingToSeat);
                for (std::int32_t i = 0;
                     i < 1000 && (homeward->MovingFlags & objects::moving_flags::kMoving); ++i)
                    driver.Step();
                driver.Run(20);
                ASSERT_EQ(homeward->LeafNextState().ActionState, objects::AAS_TaxiingToSeat);
                ASSERT_FALSE(homeward->MovingFlags & objects::moving_flags::kMoving) << "waiting";
            }
        }
        SaveAndReload(true);
        const auto field = UnitById(fieldId);
        const auto homeward = PlaneById(homewardId);
        ASSERT_TRUE(field && homeward);
        EXPECT_EQ(field->Passengers.GetCount(), c.killed ? 1 : 2);
        testing_support::TickDriver more;
        if (c.killed) {
            EXPECT_FALSE(UnitById(parkedIds[0])) << "the wreck's airplane is not in the mission";
            std::size_t wrecks = 0;
            for (const map::MapObjectPtr& object :
                 map::GameMap::Instance().GetAllObjects().GetObjectsById())
                wrecks += dynamic_cast<const objects::Ruin*>(object.get()) != nullptr ? 1 : 0;
            EXPECT_EQ(wrecks, 1u) << "its wreck lies there";
            objects::GameObjectCommandPtr(
                new objects::BoardCommand(21, {field.get()}, objects::order_types::kKindRoutine))
                ->Add(*homeward, objects::AddMode::Replace);
        } else {
            EXPECT_EQ(homeward->LeafNextState().ActionState, objects::AAS_TaxiingToSeat);
            EXPECT_EQ(homeward->GetHolder(), field);
            objects::GameObjectCommandPtr(new objects::StartPlane(17, {kAirToolIcon, {30, 0, 30}},
                                                                  objects::order_types::kScript))
                ->Add(*field, objects::AddMode::Replace);
        }
        const objects::GameObjectCommandPtr back = homeward->MicroAICommands.front();
        ASSERT_TRUE(dynamic_cast<const objects::BoardCommand*>(back.get()));
        for (std::int32_t tick = 0;
             tick < 2000 && (back->GetState() == State::New || back->GetState() == State::Running);
             ++tick)
            more.Step();
        EXPECT_EQ(back->GetState(), State::Done);
        EXPECT_EQ(field->Passengers.GetMember(0), homeward) << "on the seat freed";
        EXPECT_EQ(homeward->LeafNextState().ActionState, objects::AAS_Parked);
        mission_.Reset();
        ClearWorld();
    }
}

// Two airplanes homeward to a full airfield wait at its spawn place, and a launch frees a seat;
// a mission saved in the tick the seat is free is kept byte for byte by the tool. Loaded again,
// the seat is for one alone, the lower id: it parks there while the other waits on where it
// stood at the spawn place (loaded, it keeps its place in the airfield's frame), until the next
// launch frees it a seat.
TEST_F(MissionAirBaseGone, OfTwoAirplanesWaitingTheSeatFreedIsForOneAlsoOnceLoaded) {
    namespace mf = objects::moving_flags;
    std::int32_t fieldId = 0;
    std::int32_t homewardIds[2] = {0, 0};
    WriteMission([&](const PlayerPtr& player) {
        const objects::GameObjectPtr field = MakeObject(kAirToolField, kAirToolBase, player);
        const auto strip = objects::AsUnitPtr(field);
        std::vector<objects::GameObjectPtr> placed = {field};
        for (const std::int32_t seat : {0, 1}) {
            const objects::GameObjectPtr plane = MakeObject(kAirToolPlane, kAirToolBase, player);
            strip->AddPassenger(plane, seat);
            plane->EnterContainer(strip->GetPassengerSeatTransform(seat), field);
            plane->Activate();
            placed.push_back(plane);
        }
        for (std::size_t i = 0; i < 2; ++i) {
            placed.push_back(MakeObject(
                kAirToolPlane, kAirToolHomeward + math::vec3(0, 0, 150.0f * static_cast<float>(i)),
                player));
            homewardIds[i] = placed.back()->Id;
        }
        fieldId = field->Id;
        return placed;
    });
    Load();
    OpenGround();
    testing_support::TickDriver::SetRandomState(1);
    const auto waiting = [](const Airplane& plane) {
        return plane.LeafNextState().ActionState == objects::AAS_TaxiingToSeat &&
               !(plane.MovingFlags & mf::kMoving);
    };
    const auto launch = [](objects::Unit& field) {
        objects::GameObjectCommandPtr(
            new objects::StartPlane(17, {kAirToolIcon, {30, 0, 30}}, objects::order_types::kScript))
            ->Add(field, objects::AddMode::Replace);
    };
    {
        const auto field = UnitById(fieldId);
        const auto first = PlaneById(homewardIds[0]);
        const auto second = PlaneById(homewardIds[1]);
        ASSERT_TRUE(field && first && second);
        testing_support::TickDriver driver;
        for (const auto& plane : {first, second})
            objects::GameObjectCommandPtr(
                new objects::BoardCommand(21, {field.get()}, objects::order_types::kKindRoutine))
                ->Add(*plane, objects::AddMode::Replace);
        for (std::int32_t i = 0; i < 3000 && !(waiting(*first) && waiting(*second)); ++i)
            driver.Step();
        driver.Run(20);
        ASSERT_TRUE(waiting(*first) && waiting(*second));
        launch(*field);
        for (std::int32_t i = 0; i < 100 && field->Passengers.IsFull(); ++i)
            driver.Step();
        ASSERT_FALSE(field->Passengers.IsFull()) << "a seat free";
    }
    SaveAndReload(true);
    const auto field = UnitById(fieldId);
    const auto lower = PlaneById(homewardIds[0]);
    const auto higher = PlaneById(homewardIds[1]);
    ASSERT_TRUE(field && lower && higher);
    const math::vec3 spawn = higher->GetPosition();
    const math::vec3 lowerAt = lower->GetPosition();
    testing_support::TickDriver more;
    more.Step();
    EXPECT_LE(objects::GroundDistance(lower->GetPosition(), lowerAt), 1.0f) << "on from there";
    bool higherStayed = true;
    for (std::int32_t i = 0; i < 400 && lower->LeafNextState().ActionState != objects::AAS_Parked;
         ++i) {
        more.Step();
        higherStayed = higherStayed && waiting(*higher) &&
                       objects::GroundDistance(higher->GetPosition(), spawn) <= 1e-3f;
    }
    ASSERT_EQ(lower->LeafNextState().ActionState, objects::AAS_Parked);
    EXPECT_EQ(field->Passengers.GetMember(0), lower) << "on the seat freed";
    EXPECT_TRUE(higherStayed) << "the seat not its";
    more.Run(50);
    EXPECT_TRUE(waiting(*higher));
    EXPECT_FALSE(field->Passengers.Contains(higher.get()));
    launch(*field);
    for (std::int32_t i = 0; i < 400 && higher->LeafNextState().ActionState != objects::AAS_Parked;
         ++i)
        more.Step();
    EXPECT_EQ(higher->LeafNextState().ActionState, objects::AAS_Parked);
    EXPECT_EQ(field->Passengers.GetMember(0), higher) << "on the seat the next launch freed";
    mission_.Reset();
    ClearWorld();
}

} // namespace
