// What units offer the interface: the order of a click by the target's side, range and
// supplies, of the cursor, of a picked object and of the order panel; the descriptors' orders
// and records and their failures.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/GameComponents/GameObjects/Orders/CommandDescs.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "MicroAIWorld.h"

namespace {

using objects::GameObjectCommandDesc;
using objects::GameObjectCommandDescPtr;
using objects::GameObjectContextCommandDesc;
using objects::GameObjectOrderCommandDesc;
using path_testing::PwSoldier;
using path_testing::PwVehicle;
namespace af = objects::ability_flags;

// What the interface shows and carries for a descriptor.
struct Offer {
    std::int32_t CommandId;
    std::int32_t CursorId;
    std::int32_t Kind;
};

// Renders an offer as command/cursor/kind, so one failure line shows which of the three differs. A
// null descriptor becomes "none" and fails as text instead of being dereferenced.
std::string Describe(const GameObjectCommandDescPtr& desc) {
    if (!desc) return "none";
    return std::to_string(desc->CommandId) + "/" + std::to_string(desc->CursorId) + "/" +
           std::to_string(desc->Kind);
}

std::string Describe(const Offer& offer) {
    return std::to_string(offer.CommandId) + "/" + std::to_string(offer.CursorId) + "/" +
           std::to_string(offer.Kind);
}

// The failure's text without its source location.
std::wstring FailureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const common::failure& failure) {
        const std::wstring text = failure.GetText();
        // Drops everything up to and including the first "): ", which is 3 characters long, so the
        // expected texts do not depend on where a failure was raised.
        return text.substr(text.find(L"): ") + 3);
    }
    return L"(no failure)";
}

// Fixture with the clicking unit, the players its targets may belong to and the shared truck desc.
// Clicker and targets read that one desc, so setting its SupplyType can make the clicking unit a
// fuel truck or the target a depot.
class UnitCommandDescs : public microai_testing::MicroAIWorld {
protected:
    UnitCommandDescs() {
        map_.GetVisibilityMap().Resize();
        objects::VehicleDesc& truck = unit_testing::UnitWorld::TruckDesc();
        // The full amounts that a shortage is measured against. Clicker() fills its unit to the
        // same values; a case then lowers one, for example Fuel to 50 of 100.
        truck.Fuel = 100;
        truck.Health = 100.0f;
        truck.Ammo = 10;
        neutral_ = object_testing::ObjectWorld::AddPlayer(5, 0);
        // On the side of the clicking unit without being its owner: an object of this player is
        // friendly, yet an order kept for own units, such as towing, is not offered on it.
        friend_ = object_testing::ObjectWorld::AddPlayer(6, 1);
    }

    // A clicking tank of the own side at the origin of cell (1, 1), full and free to move.
    boost::intrusive_ptr<PwVehicle> Clicker() {
        auto tank = Tank(Here());
        // This bit lets the unit be ordered to move. The cursor test clears it and gets 48/13/0 on
        // the same open ground that gave 11/22/4 before.
        tank->EnabledOrders |= 0x2;
        tank->Fuel = 100.0f;
        tank->Ammo = 10;
        tank->Health = 100.0f;
        return tank;
    }
    static math::vec3 Here() { return CellPoint(1, 1); }
    // A pick segment from above down through the point.
    static math::vec3 Above(const math::vec3& point) { return point + math::vec3(0, 50, 0); }

    boost::intrusive_ptr<objects::Player> neutral_;
    boost::intrusive_ptr<objects::Player> friend_;
};

// One click: the clicking unit, the target (none for the null object) and the pick segment.
struct Click {
    objects::UnitPtr Unit;
    objects::GameObjectPtr Target;
    math::vec3 Start, Point;
};

// Runs a table of clicks: each case gets a fresh clicker, setUp arranges the target and may change
// the unit, and the offer is compared with the expected triple. Many neighbouring cases differ in
// one condition, so reading them in pairs shows what that condition decides.
TEST_F(UnitCommandDescs, AClickOffersTheOrderTheTargetAndTheUnitAllow) {
    objects::VehicleDesc& truck = unit_testing::UnitWorld::TruckDesc();
    const math::vec3 open = Here() + math::vec3(20, 0, 0);
    // Cell (3, 1) is closed to vehicles.
    const math::vec3 closed = CellPoint(3, 1);
    CellAt(3, 1).VehiclePassability = 255;
    // The clicker stands at Here(), so the argument is the range itself. With a direct radius of
    // 100, an enemy at 50 is in range, one at 150 out of it and one at 5 too close.
    auto enemyAt = [this](float distance) { return Enemy(Here() + math::vec3(distance, 0, 0)); };
    auto onTarget = [](const objects::GameObjectPtr& target) {
        return Click{nullptr, target, Above(target->GetPosition()), target->GetPosition()};
    };
    struct Case {
        const char* what;
        // Called after the clicker exists and before the query. Of the shared descs the loop
        // resets only SupplyType and DirectMaxRadius; a case that changes another shared value
        // needs a reset there.
        std::function<Click(PwVehicle& unit)> setUp;
        Offer expected;
    };
    const Case cases[] = {
        {"the unit itself", [&](PwVehicle& unit) { return onTarget(&unit); }, {48, 13, 0}},
        {"no object, free to move",
         [&](PwVehicle&) {
             return Click{nullptr, nullptr, Above(open), open};
         },
         {11, 22, 4}},
        {"no object, held",
         [&](PwVehicle& unit) {
             unit.MovingFlags |= objects::moving_flags::kHeld;
             return Click{nullptr, nullptr, Above(open), open};
         },
         {48, 13, 0}},
        {"an enemy the segment misses",
         [&](PwVehicle&) {
             // At 50 this enemy would be attacked, but the segment comes down at 20, 30 short of
             // it. The click then gives no order at all, not even a move to the open point.
             auto enemy = enemyAt(50);
             return Click{nullptr, enemy, Above(open), open};
         },
         {48, 13, 0}},
        {"an enemy in direct range",
         [&](PwVehicle&) { return onTarget(enemyAt(50)); },
         {15, 37, 5}},
        {"an enemy out of range, free to move",
         [&](PwVehicle&) { return onTarget(enemyAt(150)); },
         {14, 38, 5}},
        {"an enemy out of range, held",
         [&](PwVehicle& unit) {
             // A free unit at this range is offered 14/38/5. The held one cannot close the
             // distance and gets 50/11/0, not the general refusal 48/13/0.
             unit.MovingFlags |= objects::moving_flags::kHeld;
             return onTarget(enemyAt(150));
         },
         {50, 11, 0}},
        {"an enemy inside the dead zones",
         [&](PwVehicle&) { return onTarget(enemyAt(5)); },
         {49, 12, 0}},
        {"an enemy beyond the first gun's direct range, with a ballistic gun",
         [&](PwVehicle& unit) {
             // With the radius cut from 100 to 30, the enemy at 50 is beyond direct fire. The
             // ballistic gun turns the offer into command 16, an attack on the place instead of
             // the object.
             Guns().GunDescs[0].DirectMaxRadius = 30.0f;
             unit.AbilityFlags |= af::kBallisticFireGun;
             return onTarget(enemyAt(50));
         },
         {16, 21, 3}},
        {"an enemy, the unit unable to fire",
         [&](PwVehicle& unit) {
             unit.AbilityFlags &= ~af::kCanFire;
             return onTarget(enemyAt(50));
         },
         {48, 13, 0}},
        {"a neutral ammunition depot, the unit short",
         [&](PwVehicle& unit) {
             auto depot = Target<PwVehicle>(open);
             depot->SetPlayer(neutral_);
             // Set only after the depot exists, because a vehicle made while the desc names a
             // supply would look for supply boxes. The other supply cases keep this order.
             truck.SupplyType = objects::kSupplyAmmunition;
             depot->Ammo = 5;
             // The clicker's shortage is read from the armament's Ammo1, not from its Ammo, which
             // stays at 10. The full unit two cases further on differs only here and is offered a
             // move.
             unit.Armament.Ammo1 = 1;
             return onTarget(depot);
         },
         {34, 27, 2}},
        {"a neutral fuel depot, the unit short",
         [&](PwVehicle& unit) {
             auto depot = Target<PwVehicle>(open);
             depot->SetPlayer(neutral_);
             truck.SupplyType = objects::kSupplyFuel;
             depot->Fuel = 5.0f;
             unit.Fuel = 50.0f;
             return onTarget(depot);
         },
         {35, 26, 2}},
        {"a neutral depot, the unit full",
         [&](PwVehicle&) {
             auto depot = Target<PwVehicle>(open);
             depot->SetPlayer(neutral_);
             truck.SupplyType = objects::kSupplyAmmunition;
             depot->Ammo = 5;
             return onTarget(depot);
         },
         {11, 22, 4}},
        {"a neutral depot on a closed cell, the unit full",
         [&](PwVehicle&) {
             auto depot = Target<PwVehicle>(closed);
             depot->SetPlayer(neutral_);
             return onTarget(depot);
         },
         {48, 13, 0}},
        {"an allied house on a closed cell",
         [&](PwVehicle&) {
             // The same closed cell as for the depot above, yet a move is offered: for this
             // friendly object the passability of its cell does not stop the offer.
             auto house = PlaceThing<path_testing::PwBridge>(closed);
             house->SetPlayer(friend_);
             return onTarget(house);
         },
         {11, 22, 4}},
        {"an own unit that can tow and be towed",
         [&](PwVehicle& unit) {
             auto gun = Target<PwVehicle>(open, false);
             unit.AbilityFlags |= af::kCanTow;
             gun->AbilityFlags |= af::kCanBeTowed;
             return onTarget(gun);
         },
         {18, 30, 2}},
        {"a unit of another player of the side that could be towed",
         [&](PwVehicle& unit) {
             auto gun = Target<PwVehicle>(open, false);
             // The flags are the same as in the case before; the owner alone turns the tow 18/30/2
             // into a move.
             gun->SetPlayer(friend_);
             unit.AbilityFlags |= af::kCanTow;
             gun->AbilityFlags |= af::kCanBeTowed;
             return onTarget(gun);
         },
         {11, 22, 4}},
        {"a fuel truck at a unit short of fuel",
         [&](PwVehicle&) {
             auto other = Target<PwVehicle>(open, false);
             truck.SupplyType = objects::kSupplyFuel;
             other->Fuel = 10.0f;
             return onTarget(other);
         },
         {29, 31, 2}},
        {"a repair truck at a damaged vehicle",
         [&](PwVehicle&) {
             auto other = Target<PwVehicle>(open, false);
             truck.SupplyType = objects::kSupplyRepair;
             other->Health = 50.0f;
             return onTarget(other);
         },
         {32, 33, 2}},
        {"an ammunition truck at a unit short of ammunition",
         [&](PwVehicle&) {
             auto other = Target<PwVehicle>(open, false);
             truck.SupplyType = objects::kSupplyAmmunition;
             other->Ammo = 1;
             return onTarget(other);
         },
         {30, 35, 2}},
        {"an ammunition truck at a towed gun short of ammunition",
         [&](PwVehicle&) {
             auto gun = Target<PwVehicle>(open, false);
             // A parent makes the gun a towed one. The shortage is the same as in the case before,
             // but the supply offer 30/35/2 becomes a move.
             gun->Parent = Target<PwVehicle>(closed, false);
             truck.SupplyType = objects::kSupplyAmmunition;
             gun->Ammo = 1;
             return onTarget(gun);
         },
         {11, 22, 4}},
        {"a medic at a damaged vehicle",
         [&](PwVehicle&) {
             auto other = Target<PwVehicle>(open, false);
             truck.SupplyType = objects::kSupplyMedic;
             other->Health = 50.0f;
             return onTarget(other);
         },
         {32, 33, 2}},
        {"a medic at a whole vehicle",
         [&](PwVehicle&) {
             auto other = Target<PwVehicle>(open, false);
             truck.SupplyType = objects::kSupplyMedic;
             return onTarget(other);
         },
         {11, 22, 4}},
        {"a supplier without supplies",
         [&](PwVehicle& unit) {
             auto other = Target<PwVehicle>(open, false);
             truck.SupplyType = objects::kSupplyRepair;
             // The supplier's stock is its Ammo even when it repairs: with 0 in place of the usual
             // 10, a damaged vehicle like the one that got 32/33/2 is offered only a move.
             unit.Ammo = 0;
             other->Health = 50.0f;
             return onTarget(other);
         },
         {11, 22, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        truck.SupplyType = objects::kSupplyNothing;
        // The gun desc is shared and the ballistic case leaves 30 in it; without this line the
        // later cases would run with the shorter radius.
        Guns().GunDescs[0].DirectMaxRadius = 100.0f;
        auto unit = Clicker();
        const Click click = c.setUp(*unit);
        const objects::GameObjectPtr target =
            click.Target ? click.Target : objects::GetNullGameObject();
        const GameObjectCommandDescPtr desc =
            unit->GetContextCommandDesc(target, click.Start, click.Point);
        EXPECT_EQ(Describe(c.expected), Describe(desc));
        // Trucks made afterwards must not look for supply boxes.
        truck.SupplyType = objects::kSupplyNothing;
        // Walks a copy of the list, so that Remove can take objects out of placed_ meanwhile. The
        // units of one case must not stand in the next one's clicks.
        for (const objects::GameObjectPtr& object : std::vector<objects::GameObjectPtr>(placed_))
            Remove(object);
    }
}

TEST_F(UnitCommandDescs, ASoldierBoardsAnOwnVehicleWithAFreeSeat) {
    auto soldier = PlaceSoldier(Here());
    soldier->SetPlayer(own_);
    soldier->AbilityFlags |= af::kCanMove;
    auto vehicle = Target<PwVehicle>(Here() + math::vec3(10, 0, 0), false);
    // Needed for boarding: with the flag cleared below and nothing else changed, the same click
    // gives a move.
    vehicle->ClassFlags |= objects::class_flags::kSelectable;
    const math::vec3 at = vehicle->GetPosition();
    GameObjectCommandDescPtr desc = soldier->GetContextCommandDesc(vehicle, Above(at), at);
    EXPECT_EQ("21/29/2", Describe(desc));
    // Full, or not for selection: a move next to it.
    vehicle->ClassFlags &= ~objects::class_flags::kSelectable;
    EXPECT_EQ("11/22/4", Describe(soldier->GetContextCommandDesc(vehicle, Above(at), at)));
}

// The cursor query is given only a point, so the answer rests on the ground and the unit. Each is
// turned against the move once: a closed cell, then the unit's order bit.
TEST_F(UnitCommandDescs, TheCursorOffersAMoveOnlyWherePassable) {
    auto unit = Clicker();
    CellAt(3, 1).VehiclePassability = 255;
    const math::vec3 open = Here() + math::vec3(20, 0, 0);
    auto desc = unit->GetCursorCommandDesc(open);
    ASSERT_EQ("11/22/4", Describe(desc));
    EXPECT_EQ(open, static_cast<objects::MoveContextDesc&>(*desc).Point);
    EXPECT_EQ("48/13/0", Describe(unit->GetCursorCommandDesc(CellPoint(3, 1))));
    unit->EnabledOrders &= ~0x2u;
    EXPECT_EQ("48/13/0", Describe(unit->GetCursorCommandDesc(open)));
}

// GetObjectCommandDesc answers null where a click would show a refusal cursor. Without the
// strategic flag both targets tried give null; with it the null object gives a move and an enemy
// an attack.
TEST_F(UnitCommandDescs, APickedObjectIsOfferedOnlyToAStrategicUnit) {
    auto unit = Clicker();
    const math::vec3 open = Here() + math::vec3(20, 0, 0);
    const objects::GameObjectPtr none = objects::GetNullGameObject();
    auto enemy = Enemy(Here() + math::vec3(50, 0, 0));
    EXPECT_FALSE(unit->GetObjectCommandDesc(none, open)) << "without 0x200";
    EXPECT_FALSE(unit->GetObjectCommandDesc(enemy, open));

    unit->GameObjectFlags |= objects::object_flags::kStrategic;
    EXPECT_FALSE(unit->GetObjectCommandDesc(unit, open)) << "itself";
    EXPECT_EQ("11/10/4", Describe(unit->GetObjectCommandDesc(none, open)));
    GameObjectCommandDescPtr desc = unit->GetObjectCommandDesc(enemy, open);
    ASSERT_EQ("15/10/5", Describe(desc));
    const auto& attack = static_cast<objects::AttackObjectContextDesc&>(*desc);
    EXPECT_EQ(enemy, attack.Target);
    // The point attacked is the centre of the enemy, not the open point handed to the query.
    EXPECT_EQ(enemy->GetBoundingCenter(), attack.Point);
    // A friend is no target.
    auto own = Target<PwVehicle>(open, false);
    EXPECT_FALSE(unit->GetObjectCommandDesc(own, open));
}

TEST_F(UnitCommandDescs, TheOrderPanelListsWhatTheUnitCanDoInItsOrder) {
    auto unit = Clicker();
    // The list starts with an entry so that the emptying can be seen: the call replaces what the
    // list holds rather than adding to it.
    objects::CommandDescList panel{new objects::NoOrderCursorDesc(13)};
    unit->GetOrderCommandDescs(panel);
    EXPECT_TRUE(panel.empty()) << "without 0x200 the list is emptied";

    unit->GameObjectFlags |= objects::object_flags::kStrategic;
    unit->AbilityFlags |= af::kCanMove;
    // A held unit is refused a move on a click, but the panel still lists 11/10/4 for it, and as
    // enabled.
    unit->MovingFlags |= objects::moving_flags::kHeld;
    unit->GetOrderCommandDescs(panel);
    std::vector<std::string> offers;
    std::vector<bool> enabled;
    for (const GameObjectCommandDescPtr& desc : panel) {
        offers.push_back(Describe(desc));
        // The cast relies on the entries being order descriptors, which holds because the call
        // dropped the cursor descriptor put in at the start.
        enabled.push_back(static_cast<GameObjectOrderCommandDesc&>(*desc).Enabled);
    }
    EXPECT_EQ((std::vector<std::string>{"7/10/1", "11/10/4", "15/10/5", "16/10/3"}), offers);
    EXPECT_EQ((std::vector<bool>{true, true, true, true}), enabled);

    // Without a direct gun the object attack goes; a unit that cannot move has no move.
    unit->AbilityFlags &= ~(af::kDirectFireGun | af::kCanMove);
    unit->GetOrderCommandDescs(panel);
    offers.clear();
    for (const GameObjectCommandDescPtr& desc : panel)
        offers.push_back(Describe(desc));
    EXPECT_EQ((std::vector<std::string>{"7/10/1", "16/10/3"}), offers);
}

// Follows descriptors into the records and orders they produce. The first constructor argument,
// such as 33 or 22, is the cursor; the command id comes with the type, 32 for the repair and 11
// for the move.
TEST_F(UnitCommandDescs, DescriptorsMakeTheirOrdersAndRecords) {
    auto enemy = Enemy(Here() + math::vec3(50, 0, 0));
    const math::vec3 point(1, 2, 3);

    objects::RepairContextDesc repair(33, enemy);
    // This overload takes the target from the descriptor and leaves the position at zero. The one
    // with a point does the reverse, with target -1, so a record names an object or a place.
    const objects::CommandData object = repair.MakeCommandData(7, 0xff);
    EXPECT_EQ(32, object.CommandId);
    EXPECT_EQ(7, object.Value);
    EXPECT_EQ(enemy->Id, object.TargetId);
    EXPECT_EQ(0xffu, object.Flag);
    EXPECT_EQ(math::vec3::ZERO, object.Position);
    const objects::CommandData placed = repair.MakeCommandData(7, point, 1);
    EXPECT_EQ(-1, placed.TargetId);
    EXPECT_EQ(point, placed.Position);
    EXPECT_EQ(1u, placed.Flag);

    const objects::GameObjectCommandPtr order = repair.CreateCommand();
    EXPECT_EQ(32, order->GetCmdId());
    EXPECT_EQ(objects::order_types::kInterface, order->GetOrderType());
    EXPECT_EQ(enemy, static_cast<objects::RepairCommand&>(*order).Object);

    objects::MoveContextDesc move(22, point);
    const objects::GameObjectCommandPtr moves = move.CreateCommandContextMulti({4, 5, 6});
    const auto& dislocation = static_cast<objects::ChangeDislocationCommand&>(*moves);
    EXPECT_EQ(math::vec3(4, 5, 6), dislocation.Dislocation);
    EXPECT_EQ(0.0f, dislocation.DistanceToDest);
    EXPECT_EQ(11, moves->GetCmdId());

    objects::AttackObjectOrderDesc attack(10, true);
    const objects::GameObjectCommandPtr attacks =
        attack.CreateCommandPositionOnObject(enemy, point);
    EXPECT_EQ(point, static_cast<objects::AttackObjectCommand&>(*attacks).PointOnObject);
    objects::StartPlaneOrderDesc start(10, true);
    const objects::GameObjectCommandPtr starts = start.CreateCommand(3, point);
    EXPECT_EQ(3, static_cast<objects::StartPlane&>(*starts).IconIndex);
    EXPECT_EQ(17, starts->GetCmdId());
}

TEST_F(UnitCommandDescs, WhatADescriptorCannotDoFailsWithItsText) {
    const objects::GameObjectPtr none = objects::GetNullGameObject();
    // A null object as target is accepted here; the refusal comes only when CreateCommand is
    // called.
    objects::BoardContextDesc board(29, none);
    objects::NoOrderCursorDesc cursor(13);
    objects::AttackPlaceContextDesc place(21, math::vec3::ZERO);
    objects::CancelOrderDesc cancel(10, true);
    objects::AttackPlaceOrderDesc attackPlace(10, true);
    const struct {
        std::function<void()> call;
        const wchar_t* text;
    } cases[] = {
        {[&] { board.CreateCommand(); }, L"Board: incorrect target"},
        {[&] { cursor.CreateCommand(); }, L"Called CursorCommand"},
        {[&] { cursor.MakeCommandData(0, 0); }, L"Called CursorCommand"},
        {[&] { cursor.MakeCommandData(0, math::vec3::ZERO, 0); }, L"Called CursorCommand"},
        {[&] { place.CreateCommandContextMulti(math::vec3::ZERO); },
         L"CreateCommand is not realized (ContextMulti)!"},
        {[&] { cancel.CreateCommandPositionOnObject(none, math::vec3::ZERO); },
         L"CreateCommand is not realized (Position on Object!"},
        {[&] { cancel.CreateCommandPosition(math::vec3::ZERO); },
         L"CreateCommand is not realized (Position, MultiPosition)!"},
        {[&] { cancel.CreateCommandObject(none); }, L"CreateCommand is not realized (Object)!"},
        {[&] { attackPlace.CreateCommandState(); }, L"CreateCommand is not realized (State)!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(c.text), FailureOf(c.call));
    // The descriptor keeps its target after the refusal.
    EXPECT_EQ(none, board.Target);
}

} // namespace
