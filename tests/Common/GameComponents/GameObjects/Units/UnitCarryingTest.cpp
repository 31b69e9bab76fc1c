// Carrying through the tick driver (game generator at state 1): boarding a ship that takes
// passengers only in a dock, and where a unit goes when it leaves its carrier.
#include <cstdint>

#include "Common/GameComponents/GameObjects/Descs/ShipDesc.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "MovingWorld.h"

namespace {

using State = objects::GameObjectCommand::State;
using path_testing::PwShip;
using path_testing::PwVehicle;

class Carrying : public moving_testing::MovingWorld {
protected:
    static constexpr const wchar_t* kShip = L"Units/ferry.dsc";

    Carrying() {
        own_ = object_testing::ObjectWorld::AddPlayer(3, 1);
        boost::intrusive_ptr<objects::ShipDesc> ship(new objects::ShipDesc);
        ship->Health = 500.0f;
        ship->BoundingRadius = 4.0f;
        ship->Passengers = 2;
        ship->PassengersDescriptors.resize(2);
        ship->UnloadType = 2;
        world_.WriteDesc(kShip, ship);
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
    static void Dock(objects::Ship& ship, bool docked) {
        static_cast<objects::ShipState&>(ship.NextStateRef()).ShipHarborState =
            docked ? objects::SHS_Docked : objects::SHS_Free;
    }
    static objects::GameObjectCommandPtr Board(objects::Unit& unit,
                                               const objects::GameObjectPtr& carrier) {
        objects::GameObjectCommandPtr order(new objects::BoardCommand(
            21, objects::ObjectPayload{carrier}, objects::order_types::kScript));
        order->Add(unit, objects::AddMode::Replace);
        return order;
    }

    boost::intrusive_ptr<objects::Player> own_;
};

TEST_F(Carrying, ADocksOnlyShipIsBoardedOnceDockedAtTheBoardingPoint) {
    auto ship = Ferry({0, 0, 0});
    auto truck = PlaceSoldier({70, 0, 0});
    truck->SetPlayer(own_);
    const auto order = Board(*truck, ship);
    // Undocked: the truck follows the ship and waits beside it.
    driver_.Run(200);
    EXPECT_EQ(order->GetState(), State::Running);
    EXPECT_FALSE(ship->Passengers.Contains(truck.get()));
    // Docked: it drives on to the boarding point (beside the ship without a harbor) and boards
    // within its distance; the order does not end before for lack of a unit to follow.
    Dock(*ship, true);
    for (int tick = 0; tick < 300 && order->GetState() == State::Running; ++tick)
        driver_.Step();
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_TRUE(ship->Passengers.Contains(truck.get()));
    EXPECT_TRUE(truck->GameObjectFlags & objects::object_flags::kPassenger);
}

TEST_F(Carrying, ADockedShipIsApproachedWithoutAFollowLink) {
    auto ship = Ferry({0, 0, 0});
    Dock(*ship, true);
    auto truck = PlaceSoldier({70, 0, 0});
    truck->SetPlayer(own_);
    const auto order = Board(*truck, ship);
    driver_.Step();
    EXPECT_EQ(order->GetState(), State::Running);
    EXPECT_FALSE(truck->GetFollowUnitRef());
    EXPECT_TRUE(truck->MovingFlags & objects::moving_flags::kMoving);
    for (int tick = 0; tick < 300 && order->GetState() == State::Running; ++tick)
        driver_.Step();
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_TRUE(ship->Passengers.Contains(truck.get()));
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
        if (!c.naval) EXPECT_EQ(rider->GetPosition(), math::vec3(0, 0, 0));
        Remove(rider);
        Remove(carrier);
    }
}

} // namespace
