// An airplane leaving its airfield and coming back, driven tick by tick: the launch's wait,
// the taxi, the take-off run and the climb-out; the return, the approach, the landing run on a
// level and a sloped runway, the taxi to the seat and the parking; the service while parked;
// the death of one on the runway when its airfield dies, when its carrier starts to sink (it
// falls off the deck) or when it runs into something there; one on or back to a holder that
// disappears vanishes with it; one killed on its seat gives the seat up, and the launch of its
// kind passes its wreck by; one landing on a full holder waits at the spawn place for a seat.
#include <cstddef>
#include <cstdint>
#include <functional>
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
#include "Common/GameComponents/GameObjects/Orders/ScriptOrderIds.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/Units/PathGeometry.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameObjects/World/Ruin.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Map/GridMap.h"
#include "Common/GameComponents/Map/Zone.h"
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

// An assault or a group assault a script pushes in front of an airplane climbing out waits for
// the climb to end, as a move does, and the player's move that then replaces its orders is
// flown once it cruises. Taken by the ground units' assault, the climb was braked to a stop in
// the air when that order was replaced, and the move waited for a cruise that never came.
TEST_F(AirplaneTakeOffLanding, AnAssaultPushedInFrontOfTheClimbLeavesItToTheMoveThatFollows) {
    constexpr std::int32_t kScript = objects::order_types::kScript;
    const math::vec3 target{-600, 0, 300};
    const math::vec3 goal{300, 0, -600};
    const std::function<objects::GameObjectCommand*()> assaults[] = {
        [&target] {
            return new objects::AssaultCommand(12, {target, 0.0f}, kScript);
        },
        [&target] {
            return new objects::GroupAssaultCommand(12, {target, 0.0f}, kScript);
        },
    };
    for (const auto& assault : assaults) {
        const auto field = PlaceAirfield();
        const auto plane = ParkPlane(*field);
        Launch(*field, {600, 0, 600});
        RunUntil(*plane, objects::AAS_Climbing, 600);
        ASSERT_EQ(plane->LeafNextState().ActionState, objects::AAS_Climbing);
        const objects::GameObjectCommandPtr pushed(assault());
        pushed->Add(*plane, objects::AddMode::PushFront);
        driver_.Run(30);
        EXPECT_EQ(pushed->GetState(), State::New) << "it waits for the climb";

        const objects::GameObjectCommandPtr move(new objects::ChangeDislocationCommand(
            11, {goal, 0.0f}, objects::order_types::kInterface));
        move->Add(*plane, objects::AddMode::Replace);
        float nearest = 1e9f;
        for (int tick = 0; tick < 3000 && move->GetState() <= State::Running; ++tick) {
            driver_.Step();
            nearest = std::min(nearest, objects::GroundDistance(At(*plane), goal));
        }
        EXPECT_EQ(pushed->GetState(), State::Failed);
        EXPECT_EQ(move->GetState(), State::Failed) << "over once its path is flown";
        EXPECT_LE(nearest, 2.0f * kArrival) << "it came over the point";
        plane->Disappear();
    }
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
// 12 above its keel, no turrets). Airfields stand on land west of x 0, carriers on a sea 10
// deep east of it. Both stand turned, off the origin, so that the runway's frame is not the
// world's.
class AirplaneOnADyingHolder : public AirplaneTakeOffLanding {
protected:
    static constexpr const wchar_t* kWreck = L"Ruins/plane_wreck.dsc";
    static constexpr std::int32_t kPlaneUnitType = 9;
    static constexpr math::vec3 kPilotSeat{0, 1, 0};
    static constexpr float kHolderHeading = math::HALF_PI;
    static constexpr float kDeck = 12.0f;
    static constexpr float kSeaBottom = -10.0f;

    AirplaneOnADyingHolder() {
        objects::AirplaneDesc& plane = PlaneDesc();
        plane.Crew = 1;
        plane.CrewDescName = SeaAirWorld::kRifleman;
        plane.CrewDescriptors.resize(1);
        plane.UnitType = kPlaneUnitType;
        plane.RuinDescs = {kWreck};
        // A wreck made falling would lean over: standing it keeps no fall.
        plane.CollisionType = 1;
        world_.WriteDesc(kWreck, new objects::RuinDesc);
        desc_testing::ModelShape aircraft;
        aircraft.groups = {L"propeller_started", L"propeller_stopped", L"wheels"};
        aircraft.locators = {{L"locator_pilot", -1, kPilotSeat}};
        SeaAirWorld::GiveModel(SeaAirWorld::kAirplane, aircraft);
        plane.CrewDescriptors[0].Locator = 0;

        dynamic_cast<objects::ShipDesc&>(SeaAirWorld::Desc(SeaAirWorld::kShip)).ShipTurrets.clear();
        const math::vec3 deck{0, kDeck, 0};
        std::vector<math::vec3> seats;
        for (const math::vec3& seat : kSeats)
            seats.push_back(seat + deck);
        airplane_testing::GiveRunway(SeaAirWorld::kShip,
                                     {kRunwayStart + deck,
                                      kRunwayEnd + deck,
                                      kSpawn + deck,
                                      {kLandingStart + deck, kLandingEnd + deck},
                                      seats});
        for (int column = kCells / 2; column < kCells; ++column) {
            for (int row = 0; row < kCells; ++row) {
                map::Cell& cell = map_test::GridCell(map_.GetGridMap(), column, row);
                cell.MinHeight = cell.MaxHeight = static_cast<std::int16_t>(kSeaBottom * 100.0f);
                cell.WaterDepth = static_cast<std::int16_t>(-kSeaBottom * 100.0f);
            }
        }

        theirs_ = object_testing::ObjectWorld::AddPlayer(2, 2);
        shooter_ = SeaAirWorld::Make<objects::Unit>(SeaAirWorld::kRifleman);
        shooter_->SetPlayer(theirs_);
        placed_.push_back(shooter_);
    }
    ~AirplaneOnADyingHolder() override { ScriptEventStore::Instance().Clear(); }

    // A truck with a body that an airplane rolling on a runway runs into.
    static void GiveTheTruckABody() {
        SeaAirWorld::TruckDesc().ModelFile = L"truck.xmdl";
        SeaAirWorld::GiveModel(SeaAirWorld::kTruck, {});
        SeaAirWorld::TruckDesc().GetModel()->Box = math::box({}, {4.0f, 2.0f, 4.0f});
    }
    // An airfield on land, or a carrier at sea, each row on a runway of its own: the wreck left
    // on another would be run into.
    objects::UnitPtr PlaceHolder(bool carrier, int row) {
        const math::vec3 at{(carrier ? 200.0f : -600.0f) + 120.0f * static_cast<float>(row), 0,
                            -50};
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
    // Launched or coming back, until it is in the state on the holder.
    boost::intrusive_ptr<Airplane> OnTheRunway(objects::Unit& holder, std::int32_t state) {
        const auto plane = state < objects::AAS_Climbing ? Launched(holder) : Returning(holder);
        RunUntil(*plane, state, 2000);
        return plane;
    }

    // An airplane and its pilot watched from now on: their die events, the owner's losses
    // (cleared now) and what is made.
    struct Watched {
        boost::intrusive_ptr<Airplane> plane;
        objects::GameObjectPtr pilot;
        std::int32_t firstMade = 0;
        int planeEvents = 0;
        int pilotEvents = 0;
    };
    Watched Watch(const boost::intrusive_ptr<Airplane>& plane) {
        Watched watched{plane, plane->Crew.GetMember(0)};
        plane->DieEventName = L"plane" + std::to_wstring(plane->Id);
        watched.pilot->DieEventName = L"pilot" + std::to_wstring(watched.pilot->Id);
        owner_->LostStat = {};
        owner_->ResetLostCounters();
        watched.firstMade = managers::ObjectManager::Instance().ObjectIds + 1;
        return watched;
    }
    // Ticks while the condition holds, at most the count; the die events raised are counted.
    template <class Condition>
    void StepWhile(Watched& w, std::int32_t ticks, const Condition& condition) {
        for (std::int32_t i = 0; i < ticks && condition(); ++i) {
            driver_.Step();
            w.planeEvents += TakeDieEvent(*w.plane);
            w.pilotEvents += TakeDieEvent(*w.pilot);
        }
    }
    static int TakeDieEvent(const objects::GameObject& object) {
        return ScriptEventStore::Instance().TakeEvent(object.DieEventName) ? 1 : 0;
    }
    // The airplane and its pilot died once, each raised its die event once, and both are lost.
    void ExpectCountedOnce(const Watched& w) const {
        EXPECT_TRUE(w.plane->GameObjectFlags & objects::object_flags::kDying);
        EXPECT_TRUE(w.pilot->GameObjectFlags & objects::object_flags::kDying);
        EXPECT_EQ(w.planeEvents, 1);
        EXPECT_EQ(w.pilotEvents, 1);
        EXPECT_EQ(owner_->LostStat.Planes, 1);
        EXPECT_EQ(owner_->GetLostCounter(kPlaneUnitType), 1);
        EXPECT_EQ(owner_->LostStat.Soldiers, 1) << "the pilot";
    }
    // The wrecks of the airplane's desc made since the watch began.
    std::vector<const objects::Ruin*> Wrecks(const Watched& w) const {
        std::vector<const objects::Ruin*> wrecks;
        for (std::int32_t id = w.firstMade; id <= managers::ObjectManager::Instance().ObjectIds;
             ++id) {
            const auto* ruin = dynamic_cast<const objects::Ruin*>(map_.GetObject(id).get());
            if (ruin != nullptr && ruin->GetDescFileName() == kWreck) wrecks.push_back(ruin);
        }
        return wrecks;
    }
    // One wreck, standing (made with no fall) where the airplane lies, and the pilot's body on
    // its seat there.
    void ExpectOneStandingWreck(const Watched& w) const {
        const std::vector<const objects::Ruin*> wrecks = Wrecks(w);
        EXPECT_EQ(wrecks.size(), 1u);
        for (const objects::Ruin* wreck : wrecks) {
            EXPECT_LE((wreck->GetPosition() - At(*w.plane)).Length(), 1e-3f);
            EXPECT_FALSE(wreck->IsFalling());
            EXPECT_FALSE(wreck->GameObjectFlags & objects::object_flags::kNoHealth)
                << "made standing, not falling";
        }
        EXPECT_LE((w.pilot->GetPosition() - (At(*w.plane) + kPilotSeat)).Length(), 1e-3f)
            << "out on its seat";
        const objects::AirplaneDesc& desc = w.plane->GetAirplaneDesc();
        EXPECT_FALSE(w.plane->GetModel().IsGroupVisible(desc.PropellerStartedGroup));
        EXPECT_FALSE(w.plane->GetModel().IsGroupVisible(desc.PropellerStoppedGroup));
    }

    boost::intrusive_ptr<objects::Player> theirs_;
    objects::UnitPtr shooter_;
};

// Taking off or landing it stands on the runway without a seat. When an airfield dies under it,
// it dies there at once with its pilot, its wreck standing, rather than falling or vanishing
// uncounted. A carrier's deck above the water is not carried down: it falls off as the parked
// ones do and comes to rest on the sea bottom with its pilot and its wreck. Either way it is
// counted once and nothing is left in the air. (A parked airplane on a dying holder is let off
// its seat and falls from there.)
TEST_F(AirplaneOnADyingHolder, TakingOffOrLandingItDiesWithItsPilotWhereItStandsOrOffTheDeck) {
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
    int rows[2] = {0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const objects::UnitPtr holder = PlaceHolder(c.carrier, rows[c.carrier]++);
        const auto plane = OnTheRunway(*holder, c.state);
        ASSERT_EQ(plane->LeafNextState().ActionState, c.state);
        ASSERT_EQ(plane->GetHolder(), holder);
        ASSERT_EQ(plane->Crew.GetCount(), 1);
        ASSERT_NEAR(At(*plane).y, c.carrier ? kDeck : 0.0f, 1e-3f) << "on the runway";
        Watched w = Watch(plane);
        const math::vec3 stood = At(*plane);

        holder->TakeDamage(shooter_, 100000.0f);
        ASSERT_TRUE(holder->IsDyingOrDead());
        StepWhile(w, 1, [] { return true; });
        EXPECT_TRUE(plane->GameObjectFlags & (c.carrier ? of::kDead : of::kDying))
            << "dead in the tick it finds out";
        EXPECT_FALSE(plane->GetHolder());
        EXPECT_EQ(w.planeEvents, 1) << "counted at once";
        StepWhile(w, 400, [&] { return !(plane->GameObjectFlags & of::kDying); });
        StepWhile(w, 4, [] { return true; });

        if (c.carrier) {
            EXPECT_NEAR(At(*plane).y, kSeaBottom, 1e-3f) << "fallen to the sea bottom";
        } else {
            EXPECT_NE(plane->LeafNextState().ActionState, objects::AAS_Cruising) << "no fall";
            // Where it stood in the world, but for this tick's roll.
            EXPECT_LE((At(*plane) - stood).Length(), kStripSpeed + 1e-3f);
        }
        ExpectOneStandingWreck(w);
        ExpectCountedOnce(w);
    }
}

// A holder that a script's Disappear takes out of the game is not destroyed: the airplanes
// rolling on it go with it, as the parked ones do, and one coming back from a sortie goes once
// it is on the runway that is no longer there. Nothing dies: no die event, no loss, no wreck,
// no body.
TEST_F(AirplaneOnADyingHolder, OnOrBackToAHolderThatDisappearsItVanishesUncounted) {
    namespace of = objects::object_flags;
    struct Case {
        const char* name;
        bool carrier;
        bool sortie;
    };
    const Case cases[] = {
        {"rolling on an airfield", false, false},
        {"back from a sortie to an airfield", false, true},
        {"rolling on a carrier", true, false},
        {"back from a sortie to a carrier", true, true},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const objects::UnitPtr holder = PlaceHolder(c.carrier, row++);
        const auto plane =
            c.sortie ? Returning(*holder) : OnTheRunway(*holder, objects::AAS_TakeOffRun);
        ASSERT_EQ(plane->GetHolder() != nullptr, !c.sortie);
        Watched w = Watch(plane);

        objects::GameObjectCommandPtr(new objects::DisappearCommand(objects::script_order_ids::kDie,
                                                                    {},
                                                                    objects::order_types::kScript))
            ->Add(*holder, objects::AddMode::Replace);
        StepWhile(w, 2000, [&] { return !(plane->GameObjectFlags & of::kDying); });
        ASSERT_TRUE(plane->GameObjectFlags & of::kDying) << "gone";
        if (c.sortie) {
            EXPECT_EQ(plane->LeafNextState().ActionState, objects::AAS_LandingRun)
                << "on the runway first";
        }
        StepWhile(w, 4, [] { return true; });

        EXPECT_EQ(w.planeEvents, 0);
        EXPECT_EQ(w.pilotEvents, 0);
        EXPECT_EQ(owner_->LostStat, objects::Player::PlayerStat{}) << "nothing lost";
        EXPECT_EQ(owner_->GetLostCounter(kPlaneUnitType), 0);
        EXPECT_TRUE(Wrecks(w).empty());
        EXPECT_FALSE(w.pilot->IsDyingOrDead()) << "no body";
    }
}

// Something standing on the runway: the airplane taxiing out or on its landing run runs into it
// and dies there at once, where it stands in the world, counted once with its pilot, its wreck
// standing there; the airfield's death afterwards counts nothing again.
TEST_F(AirplaneOnADyingHolder, RunningIntoSomethingOnTheRunwayItDiesWhereItStands) {
    namespace of = objects::object_flags;
    GiveTheTruckABody();
    struct Case {
        const char* name;
        std::int32_t state;
        math::vec3 truck; // in the airfield's frame
    };
    const Case cases[] = {
        {"taxiing out", objects::AAS_Taxiing, (kSeats[0] + kRunwayStart) * 0.5f},
        {"on the landing run", objects::AAS_LandingRun, {120, 0, 0}},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const objects::UnitPtr field = PlaceHolder(false, row++);
        const auto plane = OnTheRunway(*field, c.state);
        ASSERT_EQ(plane->LeafNextState().ActionState, c.state);
        const math::vec3 truck = World(*field, c.truck);
        Enter(SeaAirWorld::MakeTruck(truck));
        Watched w = Watch(plane);

        StepWhile(w, 600, [&] { return !(plane->GameObjectFlags & of::kDying); });
        ASSERT_TRUE(plane->GameObjectFlags & of::kDying) << "dead";
        EXPECT_FALSE(plane->GetHolder());
        EXPECT_LE(objects::GroundDistance(At(*plane), truck), 6.0f) << "at the truck";
        EXPECT_NEAR(At(*plane).y, 0.0f, 1e-3f) << "on the runway";
        ExpectOneStandingWreck(w);
        ExpectCountedOnce(w);

        field->TakeDamage(shooter_, 100000.0f);
        StepWhile(w, 4, [] { return true; });
        EXPECT_EQ(Wrecks(w).size(), 1u);
        ExpectCountedOnce(w);
    }
}

// A script's Die order reaches the airplane in its own tick, while its roll on the runway is
// still reckoned in the holder's frame: it falls from where it stands in the world, off the
// runway or the deck, and comes to rest below, counted once with its pilot.
TEST_F(AirplaneOnADyingHolder, KilledByAScriptOnTheRunwayItFallsFromWhereItStands) {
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
        {"on a carrier's take-off run", true, objects::AAS_TakeOffRun},
        {"on a carrier's landing run", true, objects::AAS_LandingRun},
    };
    int rows[2] = {0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const objects::UnitPtr holder = PlaceHolder(c.carrier, rows[c.carrier]++);
        const auto plane = OnTheRunway(*holder, c.state);
        ASSERT_EQ(plane->LeafNextState().ActionState, c.state);
        ASSERT_EQ(plane->GetHolder(), holder);
        Watched w = Watch(plane);
        objects::GameObjectCommandPtr(new objects::DieCommand(objects::script_order_ids::kDie, {},
                                                              objects::order_types::kScript))
            ->Add(*plane, objects::AddMode::Replace);

        // It comes first once the orders it replaces have ended, a tick each.
        math::vec3 stood = At(*plane);
        StepWhile(w, 20, [&] {
            if (plane->IsDyingOrDead()) return false;
            stood = At(*plane);
            return true;
        });
        ASSERT_TRUE(plane->IsDyingOrDead());
        EXPECT_FALSE(plane->GetHolder());
        // One tick of its fall from where it stood, at the speed it had on the runway.
        EXPECT_LE((At(*plane) - stood).Length(), kAirSpeed) << "falling from where it stood";
        StepWhile(w, 400, [&] { return !(plane->GameObjectFlags & of::kDying); });
        StepWhile(w, 4, [] { return true; });

        EXPECT_NEAR(At(*plane).y, c.carrier ? kSeaBottom : 0.0f, 1e-3f) << "come to rest below";
        ExpectOneStandingWreck(w);
        ExpectCountedOnce(w);
    }
}

// On a carrier's deck the airplane that runs into something falls off the deck as the parked
// ones do, and comes to rest on the sea bottom, counted once with its pilot.
TEST_F(AirplaneOnADyingHolder, RunningIntoSomethingOnADeckItFallsOffCountedOnce) {
    namespace of = objects::object_flags;
    GiveTheTruckABody();
    // An empty truck: over the sea a land unit drowns, and its crew with it, losses of the side
    // counted here.
    SeaAirWorld::TruckDesc().Crew = 0;
    SeaAirWorld::TruckDesc().CrewDescriptors.clear();
    struct Case {
        const char* name;
        std::int32_t state;
        math::vec3 truck; // in the carrier's frame, on its deck
    };
    const Case cases[] = {
        {"on the take-off run", objects::AAS_TakeOffRun, {100, kDeck, 0}},
        {"on the landing run", objects::AAS_LandingRun, {120, kDeck, 0}},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const objects::UnitPtr carrier = PlaceHolder(true, row++);
        const auto plane = OnTheRunway(*carrier, c.state);
        ASSERT_EQ(plane->LeafNextState().ActionState, c.state);
        Enter(SeaAirWorld::MakeTruck(World(*carrier, c.truck)));
        Watched w = Watch(plane);

        StepWhile(w, 600, [&] { return !plane->IsDyingOrDead(); });
        ASSERT_TRUE(plane->IsDyingOrDead()) << "dead";
        EXPECT_FALSE(plane->GetHolder());
        EXPECT_EQ(w.planeEvents, 1) << "counted as it falls";
        StepWhile(w, 400, [&] { return !(plane->GameObjectFlags & of::kDying); });
        StepWhile(w, 4, [] { return true; });

        EXPECT_NEAR(At(*plane).y, kSeaBottom, 1e-3f) << "fallen to the sea bottom";
        ExpectOneStandingWreck(w);
        ExpectCountedOnce(w);
    }
}

// A parked airplane shot on its seat died there, counted with its pilot. The holder destroyed
// then, in that tick or later, takes along what rolls on its runway, and counts the wreck left
// on the seat no more.
TEST_F(AirplaneOnADyingHolder, AnAirplaneKilledOnItsSeatIsNotCountedAgainWithItsHolder) {
    struct Case {
        const char* name;
        bool carrier;
        std::int32_t ticksBetween;
    };
    const Case cases[] = {
        {"an airfield destroyed in that tick", false, 0},
        {"an airfield destroyed later", false, 2},
        {"a carrier sunk in that tick", true, 0},
        {"a carrier sunk later", true, 2},
    };
    int rows[2] = {0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const objects::UnitPtr holder = PlaceHolder(c.carrier, rows[c.carrier]++);
        const auto plane = ParkPlane(*holder);
        Watched w = Watch(plane);
        plane->TakeDamage(shooter_, 100000.0f);
        ASSERT_TRUE(plane->IsDyingOrDead());
        StepWhile(w, c.ticksBetween, [] { return true; });
        holder->TakeDamage(shooter_, 100000.0f);
        StepWhile(w, 4, [] { return true; });
        ExpectCountedOnce(w);
        EXPECT_EQ(Wrecks(w).size(), 1u);
    }
}

// A parked airplane shot on its seat, or killed there by a script's Die, leaves its wreck and
// its pilot's body where it stood, counted once, and gives the seat up. A launch of its kind
// passes the wreck by and sends a live airplane of the kind; the next airplane that lands takes
// the seat, also on a holder full but for the wreck. A scout's death disturbs no launch of
// another kind.
TEST_F(AirplaneOnADyingHolder, AnAirplaneKilledOnItsSeatGivesItUpAndALiveOneIsLaunched) {
    namespace of = objects::object_flags;
    constexpr const wchar_t* kScout = L"Units/scout.dsc";
    boost::intrusive_ptr<objects::AirplaneDesc> scout(new objects::AirplaneDesc);
    scout->Name = L"Scout";
    scout->Health = 50.0f;
    scout->Fuel = 100;
    scout->IconIndex = kPlaneIcon + 1;
    scout->UnitType = kPlaneUnitType;
    scout->ModelFile = L"scout.xmdl";
    scout->Crew = 1;
    scout->CrewDescName = SeaAirWorld::kRifleman;
    scout->CrewDescriptors.resize(1);
    scout->RuinDescs = {kWreck};
    scout->CollisionType = 1;
    SetFlight(*scout);
    world_.WriteDesc(kScout, scout);
    desc_testing::ModelShape aircraft;
    aircraft.groups = {L"propeller_started", L"propeller_stopped", L"wheels"};
    aircraft.locators = {{L"locator_pilot", -1, kPilotSeat}};
    SeaAirWorld::GiveModel(kScout, aircraft);
    dynamic_cast<objects::UnitDesc&>(SeaAirWorld::Desc(kScout)).CrewDescriptors[0].Locator = 0;

    struct Case {
        const char* name;
        bool carrier;
        bool script;    // killed by a script's Die rather than shot
        int victim;     // its seat: the airfield's seats 0 and 1 hold airplanes of the launch's
                        // kind, seat 2 a scout; a carrier has seats 0 and 1
        bool landFirst; // a landing into the full holder, then the launch
        int launched;   // the seat of the airplane the launch sends, after the landing
    };
    const Case cases[] = {
        {"an airfield's airplane shot on its seat", false, false, 0, false, 1},
        {"an airfield's airplane killed by a script", false, true, 0, false, 1},
        {"an airfield's airplane shot, the airfield full but for it", false, false, 0, true, 0},
        {"a scout shot on a full airfield", false, false, 2, true, 0},
        {"a carrier's airplane shot on its deck", true, false, 0, false, 1},
        {"a carrier's airplane killed by a script, the deck full but for it", true, true, 0, true,
         0},
    };
    int rows[2] = {0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const objects::UnitPtr holder = PlaceHolder(c.carrier, rows[c.carrier]++);
        std::vector<boost::intrusive_ptr<Airplane>> parked{ParkPlane(*holder), ParkPlane(*holder)};
        if (!c.carrier) parked.push_back(ParkPlane(*holder, kScout));
        ASSERT_TRUE(holder->Passengers.IsFull());
        const auto victim = parked[static_cast<std::size_t>(c.victim)];
        Watched w = Watch(victim);

        if (c.script) {
            objects::GameObjectCommandPtr(new objects::DieCommand(objects::script_order_ids::kDie,
                                                                  {},
                                                                  objects::order_types::kScript))
                ->Add(*victim, objects::AddMode::Replace);
        } else {
            victim->TakeDamage(shooter_, 100000.0f);
        }
        StepWhile(w, 4, [] { return true; });
        ASSERT_TRUE(victim->GameObjectFlags & of::kDying);
        ExpectOneStandingWreck(w);
        ExpectCountedOnce(w);
        EXPECT_FALSE(victim->GetHolder());
        EXPECT_FALSE(holder->Passengers.GetMember(static_cast<std::size_t>(c.victim)))
            << "the seat given up";

        auto land = [&](int seat) {
            const auto returning = Returning(*holder);
            const GameObjectCommandPtr board = returning->MicroAICommands.front();
            RunUntil(*returning, objects::AAS_Parked, 2000);
            driver_.Step();
            EXPECT_EQ(board->GetState(), State::Done) << "landed";
            EXPECT_EQ(holder->Passengers.GetMember(static_cast<std::size_t>(seat)), returning)
                << "on the seat given up";
            return returning;
        };
        if (c.landFirst) parked[static_cast<std::size_t>(c.victim)] = land(c.victim);

        const auto going = parked[static_cast<std::size_t>(c.launched)];
        const GameObjectCommandPtr launch = Launch(*holder, World(*holder, {600, 0, 600}));
        RunUntil(*going, objects::AAS_Taxiing, 100);
        EXPECT_EQ(launch->GetState(), State::Done);
        EXPECT_EQ(going->LeafNextState().ActionState, objects::AAS_Taxiing) << "launched";
        EXPECT_FALSE(holder->Passengers.Contains(going.get()));
        EXPECT_FALSE(holder->GetTowed()) << "let go";
        for (const auto& plane : parked) {
            if (plane == going || plane == victim) continue;
            EXPECT_EQ(plane->LeafNextState().ActionState, objects::AAS_Parked) << "stays";
            EXPECT_TRUE(holder->Passengers.Contains(plane.get()));
        }
        if (!c.landFirst) land(c.victim);
        EXPECT_EQ(Wrecks(w).size(), 1u) << "the wreck stays as it lay";
        // Out of the later rows' way, where it would run out of fuel.
        going->Disappear();
    }
}

// An airplane that lands on a full airfield or carrier rolls to the spawn place, is refused and
// waits there with its order back running. A seat freed by a launch or by a parked airplane's
// death takes it: it taxies there and parks, and the order ends done. With no seat free the
// order ends failed a minute after it stopped, the airplane still waiting, and a seat freed
// later takes it all the same.
TEST_F(AirplaneOnADyingHolder, LandedOnAFullHolderItWaitsAtTheSpawnPlaceForASeat) {
    enum class Freed { ByALaunch, ByADeath, Late };
    struct Case {
        const char* name;
        bool carrier;
        Freed freed;
    };
    const Case cases[] = {
        {"an airfield launching one", false, Freed::ByALaunch},
        {"an airfield whose parked airplane is shot", false, Freed::ByADeath},
        {"an airfield with no seat freed for a minute", false, Freed::Late},
        {"a carrier launching one", true, Freed::ByALaunch},
        {"a carrier with no seat freed for a minute", true, Freed::Late},
    };
    constexpr std::int32_t kWait = 600;
    int rows[2] = {0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const objects::UnitPtr holder = PlaceHolder(c.carrier, rows[c.carrier]++);
        std::vector<boost::intrusive_ptr<Airplane>> parked;
        while (!holder->Passengers.IsFull())
            parked.push_back(ParkPlane(*holder));
        const auto plane = Returning(*holder);
        const GameObjectCommandPtr board = plane->MicroAICommands.front();
        RunUntil(*plane, objects::AAS_TaxiingToSeat, 2000);
        for (std::int32_t i = 0; i < 1000 && (plane->MovingFlags & objects::moving_flags::kMoving);
             ++i)
            driver_.Step();
        ASSERT_FALSE(plane->MovingFlags & objects::moving_flags::kMoving) << "stopped";
        const math::vec3 spawn = World(*holder, kSpawn + math::vec3(0, c.carrier ? kDeck : 0, 0));
        EXPECT_LE(objects::GroundDistance(At(*plane), spawn), kArrival) << "at the spawn place";
        driver_.Run(50);
        ASSERT_EQ(plane->LeafNextState().ActionState, objects::AAS_TaxiingToSeat) << "waiting";
        EXPECT_EQ(board->GetState(), State::Running);
        EXPECT_FALSE(holder->Passengers.Contains(plane.get()));

        if (c.freed == Freed::Late) {
            std::int32_t waited = 50;
            for (; waited < kWait + 10 && board->GetState() == State::Running; ++waited)
                driver_.Step();
            EXPECT_EQ(board->GetState(), State::Failed) << waited << " ticks";
            EXPECT_GE(waited, kWait - 2) << "a minute's wait";
            EXPECT_LE(waited, kWait + 2);
            driver_.Run(100);
            EXPECT_EQ(plane->LeafNextState().ActionState, objects::AAS_TaxiingToSeat)
                << "waiting on";
            EXPECT_LE(objects::GroundDistance(At(*plane), spawn), kArrival);
        }
        // The first seat frees: its airplane launched, or shot there.
        const auto leaving = parked.front();
        if (c.freed == Freed::ByADeath) {
            leaving->TakeDamage(shooter_, 100000.0f);
        } else {
            Launch(*holder, World(*holder, {600, 0, 600}));
        }
        RunUntil(*plane, objects::AAS_Parked, 400);
        ASSERT_EQ(plane->LeafNextState().ActionState, objects::AAS_Parked) << "seated";
        driver_.Step();
        EXPECT_EQ(board->GetState(), c.freed == Freed::Late ? State::Failed : State::Done);
        EXPECT_EQ(holder->Passengers.GetMember(0), plane) << "on the seat freed";
        EXPECT_EQ(plane->GetHolder(), holder);
        EXPECT_NEAR(objects::GroundDistance(At(*plane), World(*holder, kSeats[0])), 0.0f, 1e-3f);
        EXPECT_FALSE(plane->IsDyingOrDead());
        if (c.freed != Freed::ByADeath) leaving->Disappear();
    }
}

// Two airplanes land on a full airfield or carrier and wait at the spawn place. A seat a launch
// frees is for one of them alone, the one of the lower id whichever landed first: it taxies
// there and parks, while the other waits on at the spawn place until the next seat frees, and
// parks there. When the one the seat is for is made to disappear on its way, the other taxies
// to it.
TEST_F(AirplaneOnADyingHolder, OfTwoAirplanesWaitingForASeatOnlyTheOneItIsForTaxiesToIt) {
    namespace mf = objects::moving_flags;
    struct Case {
        const char* name;
        bool carrier;
        bool lowerLandsFirst;
        bool lowerDisappears; // on its way to the seat
    };
    const Case cases[] = {
        {"an airfield, the lower id landing first", false, true, false},
        {"an airfield, the lower id landing second", false, false, false},
        {"a carrier", true, true, false},
        {"an airfield, the one it is for made to disappear on its way", false, false, true},
    };
    int rows[2] = {0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const objects::UnitPtr holder = PlaceHolder(c.carrier, rows[c.carrier]++);
        std::vector<boost::intrusive_ptr<Airplane>> parked;
        while (!holder->Passengers.IsFull())
            parked.push_back(ParkPlane(*holder));
        // The nearer one lands first; the ids follow the order made.
        const math::vec3 nearer = World(*holder, {-700, 100, 300});
        const math::vec3 farther = World(*holder, {-700, 100, 700});
        boost::intrusive_ptr<Airplane> lower, higher;
        lower = FlyingPlane(c.lowerLandsFirst ? nearer : farther, kHolderHeading);
        higher = FlyingPlane(c.lowerLandsFirst ? farther : nearer, kHolderHeading);
        ASSERT_LT(lower->Id, higher->Id);
        Board(*lower, *holder);
        Board(*higher, *holder);
        const auto waiting = [](const Airplane& plane) {
            return plane.LeafNextState().ActionState == objects::AAS_TaxiingToSeat &&
                   !(plane.MovingFlags & mf::kMoving);
        };
        std::int32_t stopped[2] = {-1, -1};
        for (std::int32_t i = 0; i < 3000 && (stopped[0] < 0 || stopped[1] < 0); ++i) {
            driver_.Step();
            if (stopped[0] < 0 && waiting(*lower)) stopped[0] = driver_.GetTick();
            if (stopped[1] < 0 && waiting(*higher)) stopped[1] = driver_.GetTick();
        }
        ASSERT_GE(stopped[0], 0);
        ASSERT_GE(stopped[1], 0);
        ASSERT_EQ(stopped[0] < stopped[1], c.lowerLandsFirst) << stopped[0] << " " << stopped[1];
        driver_.Run(20);
        const math::vec3 spawn = World(*holder, kSpawn + math::vec3(0, c.carrier ? kDeck : 0, 0));
        for (const auto& plane : {lower, higher}) {
            ASSERT_TRUE(waiting(*plane));
            EXPECT_LE(objects::GroundDistance(At(*plane), spawn), kArrival) << "at the spawn place";
        }

        // Seat 0 frees.
        Launch(*holder, World(*holder, {600, 0, 600}));
        const auto leaving = parked.front();
        bool higherStayed = true;
        for (std::int32_t i = 0;
             i < 400 && lower->LeafNextState().ActionState != objects::AAS_Parked; ++i) {
            driver_.Step();
            higherStayed = higherStayed && waiting(*higher) &&
                           objects::GroundDistance(At(*higher), spawn) <= kArrival;
            if (c.lowerDisappears && (lower->MovingFlags & mf::kMoving)) {
                lower->Disappear();
                break;
            }
        }
        if (c.lowerDisappears) {
            ASSERT_TRUE(lower->HasDisappeared());
            EXPECT_TRUE(higherStayed) << "while the seat was the other's";
        } else {
            ASSERT_EQ(lower->LeafNextState().ActionState, objects::AAS_Parked);
            EXPECT_EQ(holder->Passengers.GetMember(0), lower) << "on the seat freed";
            EXPECT_TRUE(higherStayed) << "the seat not its";
            driver_.Run(50);
            EXPECT_TRUE(waiting(*higher)) << "waiting on";
            EXPECT_LE(objects::GroundDistance(At(*higher), spawn), kArrival);
            EXPECT_FALSE(holder->Passengers.Contains(higher.get()));
            // The next seat frees: the lower one, first of the kind on the seats, is launched.
            Launch(*holder, World(*holder, {600, 0, -600}));
        }
        RunUntil(*higher, objects::AAS_Parked, 400);
        ASSERT_EQ(higher->LeafNextState().ActionState, objects::AAS_Parked);
        EXPECT_EQ(holder->Passengers.GetMember(0), higher);
        EXPECT_NEAR(objects::GroundDistance(At(*higher), World(*holder, kSeats[0])), 0.0f, 1e-3f);
        // Out of the later rows' way, where they would run out of fuel.
        leaving->Disappear();
        if (!lower->HasDisappeared()) lower->Disappear();
    }
}

// A script's zone move, assault, group move or follow given to an airplane parked on an airfield's
// or a carrier's seat does not take it off the seat: its holder still lists it, so the order ends
// at once as for one aboard (a group move as done) and the airplane stays parked where it stood,
// its holder its container, until a launch sends it off its seat as ever.
TEST_F(AirplaneOnADyingHolder, APlainMoveOrderLeavesAParkedAirplaneOnItsSeat) {
    using MakeOrder = std::function<objects::GameObjectCommand*()>;
    constexpr std::int32_t kScript = objects::order_types::kScript;
    constexpr std::int32_t kZone = 7;
    const math::vec3 away{300, 0, 300};
    map::Zone zone(kZone);
    zone.Name = L"zone_far";
    zone.Leaves = {map_.FindObjectLeafIndex(away.x, away.z)};
    ASSERT_TRUE(map_.GetZones().Insert(zone, map::GameMap::GetObjectLeafCount()));
    struct Case {
        const char* name;
        MakeOrder order;
        State ends;
    };
    const Case orders[] = {
        {"a zone move",
         [] {
             return new objects::MoveToZoneCommand(42, {kZone, 0.0f}, kScript);
         },
         State::Failed},
        {"an assault",
         [&away] {
             return new objects::AssaultCommand(12, {away, 0.0f}, kScript);
         },
         State::Failed},
        {"a group assault",
         [&away] {
             return new objects::GroupAssaultCommand(12, {away, 0.0f}, kScript);
         },
         State::Failed},
        {"a group move",
         [&away] {
             return new objects::GroupMoveCommand(12, {away, 0.0f}, kScript);
         },
         State::Done},
        {"a follow",
         [this] {
             return new objects::FollowCommand(41, {shooter_, 0.0f}, kScript);
         },
         State::Failed},
    };
    int rows[2] = {0, 0};
    for (const bool carrier : {false, true}) {
        for (const Case& c : orders) {
            SCOPED_TRACE(std::string(carrier ? "a carrier's airplane, " : "an airfield's, ") +
                         c.name);
            const objects::UnitPtr holder = PlaceHolder(carrier, rows[carrier]++);
            const auto plane = ParkPlane(*holder);
            const math::vec3 seat = At(*plane);
            const objects::GameObjectCommandPtr order(c.order());
            order->Add(*plane, objects::AddMode::Replace);
            driver_.Run(5);
            EXPECT_EQ(order->GetState(), c.ends);
            EXPECT_EQ(plane->GetHolder(), holder);
            EXPECT_TRUE(holder->Passengers.Contains(plane.get()));
            EXPECT_EQ(plane->LeafNextState().ActionState, objects::AAS_Parked);
            EXPECT_LT((At(*plane) - seat).Length(), 0.01f) << "parked where it stood";

            Launch(*holder, World(*holder, {600, 0, 600}));
            RunUntil(*plane, objects::AAS_TakeOffRun, 100);
            EXPECT_EQ(plane->LeafNextState().ActionState, objects::AAS_TakeOffRun);
            EXPECT_FALSE(holder->Passengers.Contains(plane.get())) << "off its seat";
        }
    }
}

// The same orders given in place of its own to an airplane rolling on its holder's runway,
// taxiing out, on its take-off or landing run or taxiing in to its seat, end at once too: the
// runway carries it in its holder's frame, and a move would leave it there without a holder, its
// order running for good. It rolls on with its holder: out into the climb, or, its return given
// up, to a stop on the runway, where the holder's death or removal still takes it along.
TEST_F(AirplaneOnADyingHolder, APlainMoveOrderLetsARollingAirplaneRollOnWithItsHolder) {
    constexpr std::int32_t kScript = objects::order_types::kScript;
    const math::vec3 away{300, 0, 300};
    struct Case {
        const char* name;
        bool carrier;
        std::int32_t state;
        std::function<objects::GameObjectCommand*()> order;
        State ends;
    };
    const auto assault = [&away] { return new objects::AssaultCommand(12, {away, 0.0f}, kScript); };
    const auto groupMove = [&away] {
        return new objects::GroupMoveCommand(12, {away, 0.0f}, kScript);
    };
    const auto groupAssault = [&away] {
        return new objects::GroupAssaultCommand(12, {away, 0.0f}, kScript);
    };
    const Case cases[] = {
        {"taxiing out on an airfield, an assault", false, objects::AAS_Taxiing, assault,
         State::Failed},
        {"on an airfield's take-off run, a group move", false, objects::AAS_TakeOffRun, groupMove,
         State::Done},
        {"on an airfield's landing run, a group assault", false, objects::AAS_LandingRun,
         groupAssault, State::Failed},
        {"taxiing in on an airfield, an assault", false, objects::AAS_TaxiingToSeat, assault,
         State::Failed},
        {"taxiing out on a carrier, a group move", true, objects::AAS_Taxiing, groupMove,
         State::Done},
        {"on a carrier's take-off run, an assault", true, objects::AAS_TakeOffRun, assault,
         State::Failed},
        {"on a carrier's landing run, a group move", true, objects::AAS_LandingRun, groupMove,
         State::Done},
        {"taxiing in on a carrier, a group assault", true, objects::AAS_TaxiingToSeat, groupAssault,
         State::Failed},
    };
    int rows[2] = {0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const objects::UnitPtr holder = PlaceHolder(c.carrier, rows[c.carrier]++);
        const auto plane = OnTheRunway(*holder, c.state);
        ASSERT_EQ(plane->LeafNextState().ActionState, c.state);
        ASSERT_EQ(plane->GetHolder(), holder);
        const objects::GameObjectCommandPtr order(c.order());
        order->Add(*plane, objects::AddMode::Replace);
        // The orders it replaces (a launch's whole run) are let go first, one a tick.
        for (int i = 0; i < 20 && order->GetState() == State::New; ++i)
            driver_.Step();
        EXPECT_EQ(order->GetState(), c.ends);
        EXPECT_EQ(plane->GetHolder(), holder) << "still on its runway";

        if (c.state < objects::AAS_Climbing) {
            RunUntil(*plane, objects::AAS_Climbing, 2000);
            EXPECT_EQ(plane->LeafNextState().ActionState, objects::AAS_Climbing) << "lifted off";
            EXPECT_FALSE(plane->GetHolder());
        } else {
            driver_.Run(300);
            EXPECT_EQ(plane->GetHolder(), holder);
            EXPECT_EQ(plane->LeafNextState().ActionState, c.state);
        }
        EXPECT_FALSE(plane->IsDyingOrDead());
    }
}

} // namespace
