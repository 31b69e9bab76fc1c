// Carrying through the tick driver (game generator at state 1): boarding a ship that takes
// passengers only while docked at a quay, a tower boarding with the gun it tows, and where a
// unit goes when it leaves its carrier.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../VoiceCapture.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/Descs/HarborDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/ShipDesc.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Harbor.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "MovingWorld.h"

namespace {

using State = objects::GameObjectCommand::State;
using Voice = objects::UnitDesc::AcknowledgeSound::Voice;
using path_testing::PwShip;
using path_testing::PwVehicle;

class Carrying : public moving_testing::MovingWorld {
protected:
    static constexpr const wchar_t* kShip = L"Units/ferry.dsc";
    static constexpr const wchar_t* kQuay = L"Units/quay.dsc";
    // Where the quay's load place lies, the quay standing at (0, 0, 20).
    static inline const math::vec3 kBoardingPoint{0.0f, 0.0f, 8.0f};

    Carrying() {
        own_ = object_testing::ObjectWorld::AddPlayer(3, 1);
        boost::intrusive_ptr<objects::ShipDesc> ship(new objects::ShipDesc);
        ship->Health = 500.0f;
        ship->BoundingRadius = 4.0f;
        ship->Passengers = 2;
        ship->PassengersDescriptors.resize(2);
        ship->UnloadType = 2;
        world_.WriteDesc(kShip, ship);
        // A quay with one free unload place and its load place toward the ship.
        boost::intrusive_ptr<objects::HarborDesc> quay(new objects::HarborDesc);
        quay->Health = 1000.0f;
        quay->ModelFile = L"quay.xmdl";
        world_.WriteDesc(kQuay, quay);
        desc_testing::ModelShape berth;
        berth.name = quay->ModelFile;
        berth.locators = {{L"locator_unload_01", -1, {10, 0, 0}},
                          {L"locator_load", -1, kBoardingPoint - math::vec3(0, 0, 20)}};
        object_testing::ObjectWorld::Desc(kQuay).TakeModel(desc_testing::MakeFramedModel(berth));
        // The soldiers who board walk on the grid's terrain.
        unit_testing::UnitWorld::RiflemanDesc().TerrainDescriptors[2].MaxSpeed = 0.5f;
        unit_testing::UnitWorld::RiflemanDesc().TerrainDescriptors[2].MaxAcceleration = 0.1f;
        // Close enough to the boarding point to count as there.
        unit_testing::UnitWorld::RiflemanDesc().DistanceToDestination = 2.0f;
    }

    boost::intrusive_ptr<objects::Ship> Ferry(const math::vec3& point) {
        auto ship = Place<objects::Ship>(point, 0.0f, kShip);
        ship->SetPlayer(own_);
        return ship;
    }
    boost::intrusive_ptr<objects::Harbor> Quay() {
        auto quay = Place<objects::Harbor>({0, 0, 20}, 0.0f, kQuay);
        quay->SetPlayer(own_);
        return quay;
    }
    // Moored at the quay with the links docking makes, or out at sea without them.
    static void Dock(objects::Ship& ship, objects::Harbor& quay, bool docked) {
        ship.SetHarborState(docked ? objects::SHS_Docked : objects::SHS_Free);
        if (docked) {
            quay.SetChild(&ship);
            ship.SetParent(&quay);
        } else {
            quay.Child.reset();
            ship.Parent.reset();
        }
    }
    static objects::GameObjectCommandPtr Board(objects::Unit& unit,
                                               const objects::GameObjectPtr& carrier) {
        objects::GameObjectCommandPtr order(new objects::BoardCommand(
            21, objects::ObjectPayload{carrier}, objects::order_types::kScript));
        order->Add(unit, objects::AddMode::Replace);
        return order;
    }
    // Ticks while the order runs, up to the limit.
    void RunWhile(const objects::GameObjectCommand& order, int limit) {
        for (int tick = 0; tick < limit && order.GetState() == State::Running; ++tick)
            driver_.Step();
    }

    boost::intrusive_ptr<objects::Player> own_;
};

TEST_F(Carrying, ADocksOnlyShipIsBoardedWhileDockedAndAwaitedAtTheQuayWhileItIsOut) {
    auto ship = Ferry({0, 0, 0});
    auto quay = Quay();
    auto soldier = PlaceSoldier({70, 0, 0});
    soldier->SetPlayer(own_);
    // Out at sea the ship takes nobody aboard.
    const auto refused = Board(*soldier, ship);
    driver_.Step();
    EXPECT_EQ(refused->GetState(), State::Failed);
    // Docked: the soldier walks to the quay's load place. The ship puts out meanwhile: he
    // waits there for it.
    Dock(*ship, *quay, true);
    const auto order = Board(*soldier, ship);
    driver_.Run(20);
    ASSERT_EQ(order->GetState(), State::Running);
    Dock(*ship, *quay, false);
    driver_.Run(300);
    EXPECT_EQ(order->GetState(), State::Running);
    EXPECT_FALSE(ship->Passengers.Contains(soldier.get()));
    const math::vec3 left = soldier->GetPosition() - kBoardingPoint;
    EXPECT_LE(math::vec2(left.x, left.z).Length(), 2.0f + 1e-3f) << "at the load place";
    // Back at the quay: he boards.
    Dock(*ship, *quay, true);
    RunWhile(*order, 50);
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_TRUE(ship->Passengers.Contains(soldier.get()));
    EXPECT_TRUE(soldier->GameObjectFlags & objects::object_flags::kPassenger);
}

TEST_F(Carrying, ADockedShipIsApproachedWithoutAFollowLink) {
    auto ship = Ferry({0, 0, 0});
    auto quay = Quay();
    Dock(*ship, *quay, true);
    auto soldier = PlaceSoldier({70, 0, 0});
    soldier->SetPlayer(own_);
    const auto order = Board(*soldier, ship);
    driver_.Step();
    EXPECT_EQ(order->GetState(), State::Running);
    EXPECT_FALSE(soldier->GetFollowUnitRef());
    EXPECT_TRUE(soldier->MovingFlags & objects::moving_flags::kMoving);
    RunWhile(*order, 300);
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_TRUE(ship->Passengers.Contains(soldier.get()));
}

// The quay stands at the map's edge, its load place beyond it: no walk leads there, as none
// leads to a docked ship's side out in the water. The soldier walks as near as he can and,
// once he has got no nearer for the bound, gives the boarding up where he stands instead of
// searching his way on from the same place for good.
TEST_F(Carrying, ABoardOfADockedShipGivesUpWhereItGetsNoNearer) {
    auto ship = Ferry({0, 0, -100});
    auto quay = Place<objects::Harbor>({0, 0, -115}, 0.0f, kQuay);
    quay->SetPlayer(own_);
    Dock(*ship, *quay, true);
    auto soldier = PlaceSoldier({70, 0, 0});
    soldier->SetPlayer(own_);
    const auto order = Board(*soldier, ship);
    driver_.Step();
    ASSERT_EQ(order->GetState(), State::Running);
    RunWhile(*order, 1500);
    EXPECT_EQ(order->GetState(), State::Failed);
    EXPECT_FALSE(ship->Passengers.Contains(soldier.get()));
    EXPECT_TRUE(soldier->IsOutside());
    EXPECT_FALSE(soldier->MovingFlags & objects::moving_flags::kMoving);
}

TEST_F(Carrying, LeavingAShipWalksAwayAndAnUnloadLocatorSendsToThePoint) {
    struct Case {
        const char* name;
        bool naval;
        math::vec3 goal;
    };
    // Out of a ship at (0, 0, 0) placed at (10, 0, 0): away to (20, 0, 0). Out of a truck with
    // an unload locator: at the truck's side, then to the place it was given.
    const Case cases[] = {{"ship", true, {20, 0, 0}}, {"unload locator", false, {12, 0, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        objects::GameObjectPtr carrier;
        if (c.naval) {
            carrier = Place<PwShip>({0, 0, 0});
        } else {
            desc_testing::ModelShape shape;
            shape.locators = {{L"locator_unload", -1}};
            carrier = Truck({0, 0, 0});
            carrier->GetModel().SetModel(desc_testing::MakeModel(shape));
        }
        auto rider = Truck({0, 0, 0});
        rider->EnterContainer(objects::UnitState().Transformation.GetMatrix(), carrier);
        math::mat4x4 out = math::mat4x4::Identity();
        out.SetTranslation(c.naval ? math::vec3(10, 0, 0) : c.goal);
        rider->CheckSupplyTimeout = 0;
        rider->ExitContainer(out, carrier);
        EXPECT_EQ(rider->MicroAIState, objects::Unit::MAS_Free);
        EXPECT_EQ(rider->CheckSupplyTimeout, 70);
        ASSERT_FALSE(rider->MicroAICommands.empty());
        const auto* move = dynamic_cast<const objects::ChangeDislocationCommand*>(
            rider->MicroAICommands.back().get());
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(move->Dislocation, c.goal);
        if (!c.naval) { EXPECT_EQ(rider->GetPosition(), math::vec3(0, 0, 0)); }
        Remove(rider);
        Remove(carrier);
    }
}

TEST_F(Carrying, ATowerBoardsWithItsGunBothAsPassengers) {
    dynamic_cast<objects::UnitDesc&>(object_testing::ObjectWorld::Desc(kShip)).CargoType = 1;
    struct Case {
        const char* what;
        bool towing;
        std::int32_t seats;
        State end;
        std::vector<std::string> aboard; // of "tower", "gun", in seat order
    };
    const Case cases[] = {
        {"alone", false, 2, State::Done, {"tower"}},
        {"towing a gun", true, 2, State::Done, {"gun", "tower"}},
        {"towing a gun, one seat free", true, 1, State::Failed, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ship = Ferry({0, 0, 0});
        auto quay = Quay();
        Dock(*ship, *quay, true);
        ship->Passengers.Capacity = c.seats;
        auto tower = Truck({20, 0, 8});
        tower->SetPlayer(own_);
        auto gun = Place<path_testing::PwCannon>({24, 0, 8});
        gun->SetPlayer(own_);
        if (c.towing) {
            tower->SetChild(gun);
            gun->SetParent(tower);
        }
        const auto order = Board(*tower, ship);
        driver_.Step();
        RunWhile(*order, 50);
        EXPECT_EQ(order->GetState(), c.end);
        std::vector<std::string> aboard;
        for (const objects::GameObjectPtr& member : ship->Passengers.Members)
            aboard.push_back(member == tower ? "tower" : member == gun ? "gun" : "other");
        EXPECT_EQ(aboard, c.aboard);
        for (const objects::GameObjectPtr& member : ship->Passengers.Members) {
            EXPECT_EQ(member->GetHolder(), ship);
            EXPECT_TRUE(member->GameObjectFlags & objects::object_flags::kPassenger);
            EXPECT_EQ(map_.GetObject(member->Id), objects::GetNullGameObject()) << "off the map";
        }
        if (c.end == State::Done) {
            EXPECT_FALSE(tower->Child) << "the tow link dropped";
            EXPECT_FALSE(gun->Parent);
        }
        Dock(*ship, *quay, false);
        tower->DetachChild();
        for (const objects::GameObjectPtr& object :
             std::vector<objects::GameObjectPtr>{tower, gun, ship, quay})
            Remove(object);
    }
}

// Two free seats when the tower sets out with its gun, one left when it gets there: the seats
// are counted again at the boarding point, and the order ends out of space with nobody aboard.
TEST_F(Carrying, ATowerAndItsGunFindingOneSeatLeftAtArrivalBoardNeither) {
    dynamic_cast<objects::UnitDesc&>(object_testing::ObjectWorld::Desc(kShip)).CargoType = 1;
    auto& voices = unit_testing::UnitWorld::TruckDesc().Acknowledges.Sounds;
    voices[Voice::OutOfSpace] = L"no_room";
    voices[Voice::CommandFailed] = L"failed";
    own_->Country = 1;
    object_testing::ObjectWorld::MakeCurrent(own_);
    struct Case {
        const char* what;
        // Takes one of the two seats while the tower drives; the unit that has it.
        std::function<objects::GameObjectPtr(objects::Ship&)> takeSeat;
    };
    const std::vector<Case> cases = {
        {"a truck put aboard, as a script adds cargo",
         [](objects::Ship& ship) {
             objects::Transformation place;
             place.Set(ship.GetPosition(), math::vec3::UNIT_Y, 0.0f);
             const objects::GameObjectPtr cargo =
                 PwVehicle::Create(unit_testing::UnitWorld::kTruck,
                                   ++managers::ObjectManager::Instance().ObjectIds, place);
             ship.AddPassenger(cargo, -1);
             cargo->Activate();
             return cargo;
         }},
        {"a truck that boards first",
         [this](objects::Ship& ship) {
             auto rival = Truck({-20, 0, 8});
             rival->SetPlayer(own_);
             Board(*rival, &ship);
             return objects::GameObjectPtr(rival);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        object_testing::VoiceCapture capture({L"germany.no_room", L"germany.failed"});
        auto ship = Ferry({0, 0, 0});
        auto quay = Quay();
        Dock(*ship, *quay, true);
        auto tower = Truck({70, 0, 8});
        tower->SetPlayer(own_);
        auto gun = Place<path_testing::PwCannon>({74, 0, 8});
        gun->SetPlayer(own_);
        tower->SetChild(gun);
        gun->SetParent(tower);
        const objects::GameObjectCommandPtr order(new objects::BoardCommand(
            21, objects::ObjectPayload{ship}, objects::order_types::kInterface));
        order->Add(*tower, objects::AddMode::Replace);
        driver_.Run(5);
        ASSERT_EQ(order->GetState(), State::Running);
        ASSERT_TRUE(tower->MovingFlags & objects::moving_flags::kMoving) << "on its way";
        ASSERT_EQ(ship->Passengers.GetFreeCount(), 2);

        const objects::GameObjectPtr other = c.takeSeat(*ship);
        std::int32_t mostAboard = 0;
        for (int tick = 0; tick < 300 && order->GetState() == State::Running; ++tick) {
            driver_.Step();
            mostAboard = std::max(mostAboard, ship->Passengers.GetCount());
        }
        EXPECT_LE(mostAboard, ship->Passengers.Capacity) << "never more aboard than seats";
        EXPECT_EQ(order->GetState(), State::Failed);
        EXPECT_EQ(capture.Voices(), std::vector<std::wstring>{L"germany.no_room"});
        EXPECT_EQ(ship->Passengers.Members, std::vector<objects::GameObjectPtr>{other})
            << "the seat went to the other";
        for (const objects::GameObjectPtr& unit : std::vector<objects::GameObjectPtr>{tower, gun}) {
            EXPECT_FALSE(unit->GameObjectFlags & objects::object_flags::kPassenger);
            EXPECT_EQ(map_.GetObject(unit->Id), unit) << "still on the map";
        }
        EXPECT_EQ(tower->Child, gun) << "still towing it";
        const math::vec3 left = tower->GetPosition() - kBoardingPoint;
        EXPECT_LE(math::vec2(left.x, left.z).Length(), kArrival + 1e-3f) << "it got there";

        Dock(*ship, *quay, false);
        tower->DetachChild();
        for (const objects::GameObjectPtr& object :
             std::vector<objects::GameObjectPtr>{tower, gun, ship, quay, other})
            Remove(object);
    }
}

} // namespace
