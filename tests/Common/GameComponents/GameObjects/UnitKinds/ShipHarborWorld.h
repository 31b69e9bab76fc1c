/*
 * Builds the stage for docking and loading tests on top of ShipWaterWorld: the constructor sets up
 * the ship's desc and the harbor's model, and tests then place objects, give orders and step
 * driver_. Harbors and ships go through the same steps of registering on the map, activating,
 * taking owner_ as player and joining placed_. Orders pass through Give, whose returned pointer
 * RunOrder and Ended then watch while the ticks run.
 */
#pragma once
// A ship that docks ("UnloadType" 2), a harbor with three way points along +x and two unload
// places on the small water grid, the tick driver and the orders the tests give.
#include <cstdint>
#include <vector>

#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Harbor.h"
#include "ShipWaterWorld.h"

namespace ship_testing {

class ShipHarborWorld : public ShipWaterWorld {
protected:
    // Beyond the bounding radius (10), within which the ship's own move to a point ends.
    static constexpr float kArrival = 12.0f;

    ShipHarborWorld() {
        // A fixed random state makes the game's draws the same in every run.
        testing_support::TickDriver::SetRandomState(1);
        auto& desc = ShipDesc();
        desc.UnloadType = 2;
        desc.DistanceToDestination = kArrival;
        desc.MaxTurnSpeed = 0.1f;
        desc.TurnAcceleration = 0.05f;
        desc.AngleToDestination = 0.35f * math::PI;
        desc.UnloadDelay = 3;
        for (const int terrain : {0, 9}) {
            desc.TerrainDescriptors[terrain].MaxSpeed = 2.0f;
            desc.TerrainDescriptors[terrain].MaxAcceleration = 0.5f;
        }
        desc_testing::ModelShape port;
        // Locator positions count from the harbor's origin: with the harbor at (60, 0, -20) the
        // second unload place, (6, 0, 30), lies at (66, 0, 10).
        port.locators = {
            {L"locator_waypoint_01", -1, {-60, 0, 0}}, {L"locator_waypoint_02", -1, {-30, 0, 0}},
            {L"locator_waypoint_03", -1, {0, 0, 0}},   {L"locator_unload_01", -1, {0, 0, 30}},
            {L"locator_unload_02", -1, {6, 0, 30}},    {L"locator_load", -1, {-6, 0, 30}}};
        SeaAirWorld::GiveModel(SeaAirWorld::kHarbor, port);
        owner_ = object_testing::ObjectWorld::AddPlayer(1, 1);
    }

    // A reference into the desc the ships read, so a test can change a value between cases; the
    // cast throws if the desc is of another kind.
    static objects::ShipDesc& ShipDesc() {
        return dynamic_cast<objects::ShipDesc&>(SeaAirWorld::Desc(SeaAirWorld::kShip));
    }
    // The harbor at (60, 0, -20): way points at x = 0, 30 and 60, unload places at z = 10.
    boost::intrusive_ptr<objects::Harbor> PlaceHarbor() {
        auto harbor = SeaAirWorld::Make<objects::Harbor>(SeaAirWorld::kHarbor, kHarborAt);
        map_.RegisterObject(harbor);
        harbor->Activate();
        harbor->SetPlayer(owner_);
        placed_.push_back(harbor);
        return harbor;
    }
    boost::intrusive_ptr<Ship> ShipAt(const math::vec3& position) {
        auto ship = SeaAirWorld::Make<Ship>(SeaAirWorld::kShip, position);
        map_.RegisterObject(ship);
        ship->Activate();
        ship->SetPlayer(owner_);
        placed_.push_back(ship);
        return ship;
    }
    static objects::GameObjectCommandPtr Dock(Ship& ship, const objects::GameObjectPtr& harbor,
                                              objects::AddMode mode = objects::AddMode::Replace) {
        return Give(ship, new objects::ConnectCommand(18, {harbor}, objects::order_types::kScript),
                    mode);
    }
    static objects::GameObjectCommandPtr Undock(Ship& ship) {
        return Give(ship, new objects::ConnectCommand(19, {}, objects::order_types::kScript),
                    objects::AddMode::Replace);
    }
    static objects::GameObjectCommandPtr
    Give(objects::GameObject& object, objects::GameObjectCommand* order, objects::AddMode mode) {
        // The pointer takes hold of the raw order before Add, and the caller keeps it to read the
        // order's state after the ship is through with it.
        const objects::GameObjectCommandPtr held(order);
        held->Add(object, mode);
        return held;
    }
    static std::int32_t HarborState(const Ship& ship) {
        return ship.LeafNextState().ShipHarborState;
    }
    // Ticks until the order has ended or the limit; the harbor states the ship went through.
    std::vector<std::int32_t> RunOrder(const Ship& ship, const objects::GameObjectCommand& order,
                                       int limit) {
        // Starting with the state before the first tick keeps the list from being empty, so back()
        // below is valid.
        std::vector<std::int32_t> states{HarborState(ship)};
        for (int tick = 0; tick < limit && !Ended(order); ++tick) {
            driver_.Step();
            // Only changes are noted: states 0, 0, 1, 1, 0 after successive ticks give 0, 1, 0. A
            // state entered and left within one tick does not show.
            if (HarborState(ship) != states.back()) states.push_back(HarborState(ship));
        }
        return states;
    }
    // An order that is new or still running has not ended; failure counts as an end just as
    // success does.
    static bool Ended(const objects::GameObjectCommand& order) {
        return order.GetState() == objects::GameObjectCommand::State::Done ||
               order.GetState() == objects::GameObjectCommand::State::Failed;
    }

    static inline const math::vec3 kHarborAt{60.0f, 0.0f, -20.0f};
    boost::intrusive_ptr<objects::Player> owner_;
    testing_support::TickDriver driver_;
};

} // namespace ship_testing
