/*
 * Puts ships in a small water world and compares the numeric command and cursor ids they answer
 * with against tables of expected pairs. The fixture supplies two players, a dry shore cell and
 * ships whose ability flags set what they may do; the tests then ask by point alone, by target
 * with a point, or for a whole order panel. The model and description are shared by ship kind, so
 * a test sets them before it places the ship that depends on them. The last test needs no world
 * object: it builds descriptors directly and inspects the orders they create.
 */
#include <cstdint>
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/ShipDesc.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/GameObjects/Orders/CommandDescs.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Harbor.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "SeaAirWorld.h"
#include "ShipWaterWorld.h"

#include <gtest/gtest.h>

// What a ship offers under the cursor, on a click and on its order panel: order id and view
// code by target and point; and the unload-to and start-plane descriptors' orders and records.
namespace {

using objects::GameObjectCommandDescPtr;
using objects::GameObjectPtr;
using objects::Ship;
using sea_air_testing::SeaAirWorld;

// An expected answer, read as order then cursor: {11, 22} means CommandId 11 shown with CursorId
// 22.
struct ShipOffer {
    std::int32_t commandId;
    std::int32_t cursor;
};

// The assertion keeps a null descriptor from being dereferenced below. It ends this helper only,
// not the test that called it.
void ExpectShipOffer(const GameObjectCommandDescPtr& desc, ShipOffer offer) {
    ASSERT_TRUE(desc);
    EXPECT_EQ(desc->CommandId, offer.commandId);
    EXPECT_EQ(desc->CursorId, offer.cursor);
}

class ShipCommandDescs : public ship_testing::ShipWaterWorld {
protected:
    ShipCommandDescs() {
        ours_ = object_testing::ObjectWorld::AddPlayer(1, 1);
        theirs_ = object_testing::ObjectWorld::AddPlayer(2, 2);
        // The same moving ship is expected to answer 11 at cell (3, 3) but 37 here, so the depth
        // of this one cell decides between sailing and unloading.
        CellAt(5, 5).WaterDepth = 0; // the shore
    }
    // A ship of ours that can move or not, fire (long guns reaching everywhere through an
    // airplane aboard a carrier) or not.
    boost::intrusive_ptr<Ship> ShipThat(bool moves, bool fires) {
        const auto ship = PlaceShip(2, 2);
        ship->SetPlayer(ours_);
        // The flag is only ever cleared: a ship that should move relies on the one it was placed
        // with.
        if (!moves) ship->AbilityFlags &= ~objects::ability_flags::kCanMove;
        if (fires) {
            ship->AbilityFlags |=
                objects::ability_flags::kCanFire | objects::ability_flags::kBallisticFireGun;
            // The airplane takes the first passenger place, which must already exist, so a case
            // with fires set needs a model with deck places given beforehand.
            ship->Passengers.Members.at(0) =
                SeaAirWorld::Make<objects::Unit>(SeaAirWorld::kAirplane);
        }
        return ship;
    }
    // The harbor comes back without an owner; a test that wants it friendly sets the player
    // itself.
    boost::intrusive_ptr<objects::Harbor> PlaceHarbor(int column, int row) {
        auto harbor =
            SeaAirWorld::Make<objects::Harbor>(SeaAirWorld::kHarbor, CellPoint(column, row));
        map_.RegisterObject(harbor);
        harbor->Activate();
        placed_.push_back(harbor);
        return harbor;
    }
    // Writes to the description of the ship kind, not to one ship, so the value stays in force
    // until it is set again. The reference cast throws if the description is of another type.
    void SetUnloadType(std::int32_t type) {
        dynamic_cast<objects::ShipDesc&>(SeaAirWorld::Desc(SeaAirWorld::kShip)).UnloadType = type;
    }

    boost::intrusive_ptr<objects::Player> ours_;
    boost::intrusive_ptr<objects::Player> theirs_;
};

TEST_F(ShipCommandDescs, TheCursorSailsUnloadsFiresOrOffersNothing) {
    SeaAirWorld::GiveModel(SeaAirWorld::kShip, SeaAirWorld::ShipShape(true));
    struct Case {
        const char* what;
        bool moves, fires;
        math::vec3 point;
        ShipOffer offer;
    };
    // The shore point appears twice: a ship that moves gets 37 there, while one that cannot move
    // but has guns gets 16.
    const Case cases[] = {
        {"a ship at open water", true, false, CellPoint(3, 3), {11, 22}},
        {"a ship at the shore", true, false, CellPoint(5, 5), {37, 25}},
        {"a fort that reaches", false, true, CellPoint(5, 5), {16, 21}},
        {"a fort without guns", false, false, CellPoint(3, 3), {48, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectShipOffer(ShipThat(c.moves, c.fires)->GetCursorCommandDesc(c.point), c.offer);
    }
}

TEST_F(ShipCommandDescs, AClickAttacksSailsDocksOrOffersNothingByTarget) {
    SeaAirWorld::GiveModel(SeaAirWorld::kShip, SeaAirWorld::ShipShape(true));
    const auto enemy = unit_testing::UnitWorld::MakeTruck(CellPoint(4, 2));
    enemy->SetPlayer(theirs_);
    const auto friendTruck = unit_testing::UnitWorld::MakeTruck(CellPoint(4, 3));
    friendTruck->SetPlayer(ours_);
    const auto harbor = PlaceHarbor(1, 4);
    harbor->SetPlayer(ours_);
    // Bare ground is a real placeholder object, not a null pointer. That leaves null free to mean
    // the ship itself in the table below.
    const GameObjectPtr ground = managers::ObjectManager::Instance().GetNullGameObject();
    ASSERT_TRUE(ground);

    struct Case {
        const char* what;
        bool moves, fires;
        GameObjectPtr target; // null: the ship itself
        math::vec3 point;
        ShipOffer offer;
    };
    const math::vec3 open = CellPoint(3, 3);
    const math::vec3 shore = CellPoint(5, 5);
    // A click differs from the cursor at the shore: with the ground as target a moving ship gets
    // 11 there, and 37 only when an enemy stands on it.
    const Case cases[] = {
        {"the ship itself", true, true, nullptr, open, {48, 13}},
        {"the ground, free to sail", true, false, ground, shore, {11, 22}},
        {"the ground, a fort that reaches", false, true, ground, shore, {16, 21}},
        {"the ground, a fort without guns", false, false, ground, shore, {48, 13}},
        {"an enemy, no guns: sail at it", true, false, enemy, open, {11, 22}},
        {"an enemy on the shore, no guns: unload there", true, false, enemy, shore, {37, 25}},
        {"an enemy, a fort without guns", false, false, enemy, open, {48, 13}},
        {"a friend", true, true, friendTruck, open, {48, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto ship = ShipThat(c.moves, c.fires);
        const GameObjectPtr target = c.target ? c.target : GameObjectPtr(ship);
        // Both points share x and z, the first lying 50 higher; the expected offer follows the
        // cell of c.point.
        ExpectShipOffer(
            ship->GetContextCommandDesc(target, c.point + math::vec3(0, 50, 0), c.point), c.offer);
    }
    enemy->Deactivate();
    friendTruck->Deactivate();
}

TEST_F(ShipCommandDescs, AShipThatUnloadsInDockOnlyDocksAtAHarbor) {
    const auto harbor = PlaceHarbor(1, 4);
    harbor->SetPlayer(ours_);
    struct Case {
        const char* what;
        std::int32_t unloadType;
        bool carrier;
        ShipOffer offer;
    };
    // Only unload type 2 without a carrier model yields 18. The last row keeps type 2 and changes
    // just the model, which is enough to lose the docking offer.
    const Case cases[] = {
        {"in dock only", 2, false, {18, 30}},
        {"anywhere", 0, false, {48, 13}},
        {"on land", 1, false, {48, 13}},
        {"a carrier", 2, true, {48, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Model and unload type are set again in each pass, before the ship is made, because the
        // previous case left its own values behind.
        SeaAirWorld::GiveModel(SeaAirWorld::kShip, SeaAirWorld::ShipShape(c.carrier));
        SetUnloadType(c.unloadType);
        const auto ship = ShipThat(true, false);
        const GameObjectCommandDescPtr desc =
            ship->GetContextCommandDesc(harbor, CellPoint(1, 4), CellPoint(1, 4));
        ExpectShipOffer(desc, c.offer);
        // Only the docking answer is a ConnectContextDesc, so the cast is limited to it; the
        // descriptor must name the clicked harbor.
        if (c.offer.commandId == 18) {
            auto& dock = dynamic_cast<objects::ConnectContextDesc&>(*desc);
            EXPECT_EQ(dock.Target, harbor);
        }
    }
}

TEST_F(ShipCommandDescs, OnlyAStationKeeperHasAnOrderPanel) {
    SeaAirWorld::GiveModel(SeaAirWorld::kShip, SeaAirWorld::ShipShape(true));
    struct Case {
        const char* what;
        bool keeper;
        std::uint32_t abilities;
        bool turretFiresDirect;
        std::vector<std::int32_t> ids;
        std::vector<bool> enabled;
    };
    using namespace objects::ability_flags;
    // What is listed and what is enabled come from different flags. A turret with direct fire
    // brings in 15 even when the ship has kCanFire alone, but without a gun flag on the ship both
    // 15 and 16 stay disabled.
    const Case cases[] = {
        {"a ship that sails", false, kCanFire | kDirectFireGun | kDeckSeats, true, {}, {}},
        {"an unarmed keeper", true, 0, false, {7}, {true}},
        {"a keeper whose turret fires direct",
         true,
         kCanFire | kDirectFireGun,
         true,
         {7, 15, 16},
         {true, true, true}},
        {"a keeper whose turrets fire only ballistic",
         true,
         kCanFire | kBallisticFireGun,
         false,
         {7, 16},
         {true, true}},
        {"a keeper whose guns cannot fire",
         true,
         kCanFire,
         true,
         {7, 15, 16},
         {true, false, false}},
        {"a carrier keeper", true, kDeckSeats, false, {7, 17}, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto ship = PlaceShip(2, 2);
        if (c.keeper) ship->GameObjectFlags |= objects::object_flags::kStrategic;
        // Assigned, not added, so no ability from placement leaks into the panel.
        ship->AbilityFlags = c.abilities;
        if (c.turretFiresDirect)
            static_cast<objects::Unit&>(*ship->Turrets.Members.at(0)).AbilityFlags |=
                kDirectFireGun;
        // The list starts with an entry already in it. The first case expects an empty panel, so
        // the call must drop what it was handed.
        objects::CommandDescList panel{new objects::CancelOrderDesc(10, true)};
        ship->GetOrderCommandDescs(panel);
        // Sizes must agree before the loop uses the panel's index on ids and enabled.
        ASSERT_EQ(panel.size(), c.ids.size());
        for (std::size_t i = 0; i < panel.size(); ++i) {
            EXPECT_EQ(panel[i]->CommandId, c.ids[i]) << i;
            EXPECT_EQ(panel[i]->CursorId, 10) << i;
            EXPECT_EQ(static_cast<objects::GameObjectOrderCommandDesc&>(*panel[i]).Enabled,
                      c.enabled[i])
                << i;
        }
    }
}

TEST_F(ShipCommandDescs, TheUnloadToAndStartPlaneDescriptorsMakeTheirOrders) {
    const math::vec3 point{3.0f, 0.0f, -7.0f};
    objects::UnloadToContextDesc unload(25, point);
    const objects::GameObjectCommandPtr order = unload.CreateCommand();
    // A pointer cast gives null for a wrong type, which the next assertion reports instead of a
    // throw.
    const auto* unloadTo = dynamic_cast<const objects::UnloadToCommand*>(order.get());
    ASSERT_NE(unloadTo, nullptr);
    EXPECT_EQ(unloadTo->GetCmdId(), 37);
    EXPECT_EQ(unloadTo->GetOrderType(), objects::order_types::kInterface);
    EXPECT_EQ(unloadTo->Dislocation, point);
    // The arguments land in Value (4) and Flag (0x21); TargetId is -1 because this order names a
    // point and no object.
    const objects::CommandData record = unload.MakeCommandData(4, 0x21);
    EXPECT_EQ(record.CommandId, 37);
    EXPECT_EQ(record.Value, 4);
    EXPECT_EQ(record.TargetId, -1);
    EXPECT_EQ(record.Flag, 0x21u);
    EXPECT_EQ(record.Position, point);

    objects::StartPlaneOrderDesc start(10, true);
    const objects::GameObjectCommandPtr plane = start.CreateCommand(3, point);
    const objects::GameObjectCommandPtr copy = plane->Clone();
    // The clone passes the same checks as its source, so a field lost in copying, such as icon
    // index 3, fails here.
    for (const objects::GameObjectCommandPtr& made : {plane, copy}) {
        const auto* startPlane = dynamic_cast<const objects::StartPlane*>(made.get());
        ASSERT_NE(startPlane, nullptr);
        EXPECT_EQ(startPlane->GetCmdId(), 17);
        EXPECT_EQ(startPlane->GetOrderType(), objects::order_types::kInterface);
        EXPECT_EQ(startPlane->IconIndex, 3);
        EXPECT_EQ(startPlane->Position, point);
    }
}

} // namespace
