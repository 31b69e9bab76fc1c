// An airplane leaving its airfield and coming back, driven tick by tick: the launch's wait,
// the taxi, the take-off run and the climb-out; the return, the approach, the landing run on a
// level and a sloped runway, the taxi to the seat and the parking; the service while parked;
// the death of one on the ground when its airfield dies or its carrier starts to sink.
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "AirplaneWorld.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/RuinDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ShipDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/Units/PathGeometry.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameObjects/World/Ruin.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"

#include <gtest/gtest.h>

namespace {

using airplane_testing::AirplaneFlightWorld;
using Change = AirplaneFlightWorld::Change;

constexpr std::int32_t kPlaneIcon = 3;

class AirplaneTakeOffLanding : public AirplaneFlightWorld {
protected:
    AirplaneTakeOffLanding() { PlaneDesc().IconIndex = kPlaneIcon; }

    GameObjectCommandPtr Launch(objects::Unit& field, const math::vec3& point) {
        GameObjectCommandPtr order(
            new objects::StartPlane(17, {kPlaneIcon, point}, objects::order_types::kScript));
        order->Add(field, objects::AddMode::Replace);
        return order;
    }
    GameObjectCommandPtr Board(Airplane& plane, objects::Unit& field) {
        GameObjectCommandPtr order = BoardOrder(field);
        order->Add(plane, objects::AddMode::Replace);
        return order;
    }
};

TEST_F(AirplaneTakeOffLanding, ALaunchedAirplaneTaxiesRollsAndClimbsOut) {
    const auto field = PlaceAirfield();
    const auto plane = ParkPlane(*field);
    const GameObjectCommandPtr launch = Launch(*field, {600, 0, 600});
    const std::vector<Change> changes = RunUntil(*plane, objects::AAS_Cruising, 600);
    // Parked through the airfield's "UnloadDelay" of 4, then off the seat.
    const std::vector<Change> expected{{0, 0}, {5, 1}, {32, 2}, {220, 3}, {361, 5}};
    EXPECT_EQ(changes, expected);
    EXPECT_EQ(launch->GetState(), State::Done);
    EXPECT_FALSE(plane->GetHolder());
    EXPECT_FALSE(field->Passengers.Contains(plane.get()));
}

TEST_F(AirplaneTakeOffLanding, TheStepsOfTheTakeOffHappenWhereTheRunwaySays) {
    // The airfield turned a quarter at (100, 0, -50): the runway runs along world -z.
    const auto field = PlaceAirfield({100, 0, -50}, math::HALF_PI);
    const auto plane = ParkPlane(*field);
    Launch(*field, {600, 0, 600});
    struct Step {
        std::int32_t state;
        math::vec3 near; // in the airfield's frame
        bool holder;
    };
    const Step steps[] = {
        {objects::AAS_TakeOffRun, kRunwayStart, true},
        {objects::AAS_Climbing, kRunwayEnd, false},
    };
    for (const Step& s : steps) {
        RunUntil(*plane, s.state, 600);
        ASSERT_EQ(plane->LeafNextState().ActionState, s.state);
        const math::vec3 there = World(*field, s.near);
        EXPECT_LE(objects::GroundDistance(plane->GetPosition(), there), kArrival + kStripSpeed)
            << s.state;
        EXPECT_NEAR(plane->GetPosition().y, 0.0f, 1e-3f) << s.state;
        EXPECT_EQ(plane->GetHolder() != nullptr, s.holder) << s.state;
    }
    // Climbing out 400 ahead and 50 aside of the lift-off toward the cruising height.
    EXPECT_NEAR(plane->LeafNextState().RouteDestination.y, PlaneDesc().FlyingHeight, 1e-4f);
    RunUntil(*plane, objects::AAS_Cruising, 600);
    EXPECT_GT(plane->GetPosition().y, 50.0f);
}

TEST_F(AirplaneTakeOffLanding, AnAirplaneOnASeatWithoutALocatorTaxiesFromTheSpawnPlace) {
    FieldDesc().PassengersDescriptors[0].Locator = -1;
    const auto field = PlaceAirfield({100, 0, -50}, math::HALF_PI);
    const auto plane = ParkPlane(*field);
    Launch(*field, {600, 0, 600});
    RunUntil(*plane, objects::AAS_Taxiing, 100);
    ASSERT_EQ(plane->LeafNextState().ActionState, objects::AAS_Taxiing);
    EXPECT_FALSE(field->Passengers.Contains(plane.get()));
    EXPECT_LE(objects::GroundDistance(plane->GetPosition(), World(*field, kSpawn)), kStripSpeed);
}

TEST_F(AirplaneTakeOffLanding, AReturningAirplaneLandsAndParksOnTheFirstEmptySeat) {
    const auto field = PlaceAirfield();
    const auto parked = ParkPlane(*field);
    const auto plane = FlyingPlane({-700, 100, 300}, 0.0f);
    // Seat 0 is taken; seat 1 is the first empty one.
    const GameObjectCommandPtr board = Board(*plane, *field);
    const std::vector<Change> changes = RunUntil(*plane, objects::AAS_Parked, 2000);
    const std::vector<Change> expected{{0, 5}, {133, 6}, {216, 7}, {358, 8}, {533, 9}, {971, 0}};
    EXPECT_EQ(changes, expected);
    driver_.Step();
    EXPECT_EQ(board->GetState(), State::Done);
    EXPECT_EQ(field->Passengers.GetMember(1), plane);
    EXPECT_EQ(plane->GetHolder(), field);
    EXPECT_EQ(plane->LeafNextState().MovingState, objects::UMS_Stopped);
    EXPECT_NEAR(objects::GroundDistance(plane->GetPosition(), World(*field, kSeats[1])), 0.0f,
                1e-3f);
}

// The airplanes here carry a pilot on a seat over the fuselage and leave a wreck; an enemy's
// rifleman kills their airfield, or their carrier (the airfield's runway and seats on its deck,
// no turrets). Both stand turned, off the origin, so that the runway's frame is not the
// world's.
class AirplaneOnADyingHolder : public AirplaneTakeOffLanding {
protected:
    static constexpr const wchar_t* kWreck = L"Ruins/plane_wreck.dsc";
    static constexpr std::int32_t kPlaneUnitType = 9;
    static constexpr math::vec3 kPilotSeat{0, 1, 0};
    static constexpr float kHolderHeading = math::HALF_PI;

    AirplaneOnADyingHolder() {
        objects::AirplaneDesc& plane = PlaneDesc();
        plane.Crew = 1;
        plane.CrewDescName = SeaAirWorld::kRifleman;
        plane.CrewDescriptors.resize(1);
        plane.UnitType = kPlaneUnitType;
        plane.RuinDescs = {kWreck};
        world_.WriteDesc(kWreck, new objects::RuinDesc);
        desc_testing::ModelShape aircraft;
        aircraft.groups = {L"propeller_started", L"propeller_stopped", L"wheels"};
        aircraft.locators = {{L"locator_pilot", -1, kPilotSeat}};
        SeaAirWorld::GiveModel(SeaAirWorld::kAirplane, aircraft);
        plane.CrewDescriptors[0].Locator = 0;

        dynamic_cast<objects::ShipDesc&>(SeaAirWorld::Desc(SeaAirWorld::kShip)).ShipTurrets.clear();
        airplane_testing::GiveRunway(SeaAirWorld::kShip, {kRunwayStart,
                                                          kRunwayEnd,
                                                          kSpawn,
                                                          {kLandingStart, kLandingEnd},
                                                          {std::begin(kSeats), std::end(kSeats)}});

        theirs_ = object_testing::ObjectWorld::AddPlayer(2, 2);
        shooter_ = SeaAirWorld::Make<objects::Unit>(SeaAirWorld::kRifleman);
        shooter_->SetPlayer(theirs_);
        placed_.push_back(shooter_);
    }
    ~AirplaneOnADyingHolder() override { ScriptEventStore::Instance().Clear(); }

    objects::UnitPtr PlaceHolder(bool carrier, const math::vec3& at) {
        if (carrier) return PlaceTurned<objects::Ship>(SeaAirWorld::kShip, at, kHolderHeading);
        return PlaceAirfield(at, kHolderHeading);
    }
    // An airplane parked on the holder and launched from it.
    boost::intrusive_ptr<Airplane> Launched(objects::Unit& holder) {
        auto plane = ParkPlane(holder);
        Launch(holder, World(holder, {600, 0, 600}));
        return plane;
    }
    // An airplane cruising out beside the holder, ordered back aboard.
    boost::intrusive_ptr<Airplane> Returning(objects::Unit& holder) {
        auto plane = FlyingPlane(World(holder, {-700, 100, 300}), kHolderHeading);
        Board(*plane, holder);
        return plane;
    }
    static int TakeDieEvent(const objects::GameObject& object) {
        return ScriptEventStore::Instance().TakeEvent(object.DieEventName) ? 1 : 0;
    }
    // The wrecks of the airplane's desc made from the id on.
    std::vector<math::vec3> WrecksSince(std::int32_t firstId) const {
        std::vector<math::vec3> places;
        for (std::int32_t id = firstId; id <= managers::ObjectManager::Instance().ObjectIds; ++id) {
            const auto* ruin = dynamic_cast<const objects::Ruin*>(map_.GetObject(id).get());
            if (ruin != nullptr && ruin->GetDescFileName() == kWreck)
                places.push_back(ruin->GetPosition());
        }
        return places;
    }

    boost::intrusive_ptr<objects::Player> theirs_;
    objects::UnitPtr shooter_;
};

// Taking off or landing it stands on the runway or the deck without a seat: when the holder
// dies it dies there at once as a parked airplane does, with its pilot, counted once, rather
// than falling or vanishing uncounted.
TEST_F(AirplaneOnADyingHolder, TakingOffOrLandingItDiesWhereItStandsWithItsPilot) {
    namespace of = objects::object_flags;
    struct Case {
        const char* name;
        bool carrier;
        std::int32_t state;
    };
    const Case cases[] = {
        {"taxiing out on an airfield", false, objects::AAS_Taxiing},
        {"on an airfield's take-off run", false, objects::AAS_TakeOffRun},
        {"on an airfield's landing run", false, objects::AAS_LandingRun},
        {"taxiing in to a seat on an airfield", false, objects::AAS_TaxiingToSeat},
        {"taxiing out on a carrier", true, objects::AAS_Taxiing},
        {"on a carrier's take-off run", true, objects::AAS_TakeOffRun},
        {"on a carrier's landing run", true, objects::AAS_LandingRun},
        {"taxiing in to a seat on a carrier", true, objects::AAS_TaxiingToSeat},
    };
    // Each on a runway of its own: the wreck left on another would be run into.
    float x = -600.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const objects::UnitPtr holder = PlaceHolder(c.carrier, {x, 0, -50});
        x += 150.0f;
        const auto plane = c.state < objects::AAS_Climbing ? Launched(*holder) : Returning(*holder);
        ASSERT_EQ(plane->Crew.GetCount(), 1);
        const objects::GameObjectPtr pilot = plane->Crew.GetMember(0);
        plane->DieEventName = L"plane" + std::to_wstring(plane->Id);
        pilot->DieEventName = L"pilot" + std::to_wstring(pilot->Id);
        RunUntil(*plane, c.state, 2000);
        ASSERT_EQ(plane->LeafNextState().ActionState, c.state);
        ASSERT_EQ(plane->GetHolder(), holder);
        const math::vec3 stood = At(*plane);
        owner_->LostStat = {};
        owner_->ResetLostCounters();
        const std::int32_t firstMade = managers::ObjectManager::Instance().ObjectIds + 1;

        holder->TakeDamage(shooter_, 100000.0f);
        ASSERT_TRUE(holder->IsDyingOrDead());
        driver_.Step();
        EXPECT_TRUE(plane->GameObjectFlags & of::kDying) << "dead in the tick it finds out";
        int planeEvents = TakeDieEvent(*plane);
        int pilotEvents = TakeDieEvent(*pilot);
        driver_.Run(4);
        planeEvents += TakeDieEvent(*plane);
        pilotEvents += TakeDieEvent(*pilot);

        EXPECT_NE(plane->LeafNextState().ActionState, objects::AAS_Cruising) << "no fall";
        EXPECT_FALSE(plane->GetHolder());
        // Where it stood in the world, but for this tick's roll.
        EXPECT_LE((At(*plane) - stood).Length(), kStripSpeed + 1e-3f);
        const objects::AirplaneDesc& desc = plane->GetAirplaneDesc();
        EXPECT_FALSE(plane->GetModel().IsGroupVisible(desc.PropellerStartedGroup));
        EXPECT_FALSE(plane->GetModel().IsGroupVisible(desc.PropellerStoppedGroup));
        const std::vector<math::vec3> wrecks = WrecksSince(firstMade);
        EXPECT_EQ(wrecks.size(), 1u);
        for (const math::vec3& wreck : wrecks)
            EXPECT_LE((wreck - At(*plane)).Length(), 1e-3f);

        EXPECT_TRUE(pilot->GameObjectFlags & of::kDying);
        EXPECT_LE((pilot->GetPosition() - (At(*plane) + kPilotSeat)).Length(), 1e-3f)
            << "out on its seat";
        EXPECT_EQ(planeEvents, 1);
        EXPECT_EQ(pilotEvents, 1);
        EXPECT_EQ(owner_->LostStat.Planes, 1);
        EXPECT_EQ(owner_->GetLostCounter(kPlaneUnitType), 1);
        EXPECT_EQ(owner_->LostStat.Soldiers, 1) << "the pilot";
    }
}

} // namespace
