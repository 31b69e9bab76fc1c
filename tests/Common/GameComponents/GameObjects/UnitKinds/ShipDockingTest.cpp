#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Harbor.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "ShipHarborWorld.h"

#include <gtest/gtest.h>

// Docking through the tick driver: to the harbor's first way point, along the way points to
// the berth with the trap opening there, out astern again; the refusals and the harbor let go
// on every failure, an interruption or the harbor's death, and when the ship leaves its berth
// by any other way.
namespace {

using objects::GameObjectCommand;
using objects::Ship;
using objects::SHS_Docked;
using objects::SHS_DockingApproach;
using objects::SHS_DockingWaypoints;
using objects::SHS_Free;
using objects::SHS_Undocking;
using sea_air_testing::SeaAirWorld;
using State = GameObjectCommand::State;

class ShipDocking : public ship_testing::ShipHarborWorld {
protected:
    // Both links of a docking, or none.
    static bool Linked(const Ship& ship, const objects::Harbor& harbor) {
        return ship.GetParentRef().get() == &harbor && harbor.Child.get() == &ship;
    }
    static bool Free(const Ship& ship, const objects::Harbor& harbor) {
        return !ship.GetParentRef() && !harbor.Child;
    }
};

TEST_F(ShipDocking, AShipDocksFromAfarOrFromAWayPointAndOpensItsTrapAtTheBerth) {
    struct Case {
        const char* what;
        math::vec3 start;
        std::vector<std::int32_t> states;
    };
    const Case cases[] = {
        {"far out: to the first way point, then along all",
         {-100, 0, -20},
         {SHS_Free, SHS_DockingApproach, SHS_DockingWaypoints, SHS_Docked}},
        {"nearest to the second way point: along the rest",
         {25, 0, -20},
         {SHS_Free, SHS_DockingWaypoints, SHS_Docked}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto harbor = PlaceHarbor();
        const auto ship = ShipAt(c.start);
        const auto order = Dock(*ship, harbor);
        EXPECT_EQ(RunOrder(*ship, *order, 600), c.states);
        EXPECT_EQ(order->GetState(), State::Done);
        EXPECT_TRUE(ship->IsDocked());
        EXPECT_TRUE(ship->TrapOpened);
        EXPECT_TRUE(ship->GetModel().IsGroupVisible(ship->GetShipDesc().Trap02Group));
        EXPECT_TRUE(Linked(*ship, *harbor));
        EXPECT_FALSE(ship->MovingFlags & objects::moving_flags::kSwitching);
        const math::vec3 berth = harbor->GetPosition();
        EXPECT_NEAR(ship->GetPosition().x, berth.x, 2 * kArrival);
        EXPECT_NEAR(ship->GetPosition().z, berth.z, 2 * kArrival);
        // Off the map too: a ship left at the berth would stand in the next case's way.
        map_.UnregisterObject(*ship);
        map_.UnregisterObject(*harbor);
        ship->Deactivate();
        harbor->Deactivate();
    }
}

TEST_F(ShipDocking, AnUndockedShipLeavesAsternFreesTheHarborAndMayDockAgain) {
    const auto harbor = PlaceHarbor();
    const auto ship = ShipAt({25, 0, -20});
    ASSERT_EQ(RunOrder(*ship, *Dock(*ship, harbor), 600).back(), SHS_Docked);

    const auto undock = Undock(*ship);
    // The finished docking order leaves the queue first.
    for (int tick = 0; tick < 5 && HarborState(*ship) == SHS_Docked; ++tick)
        driver_.Step();
    EXPECT_EQ(HarborState(*ship), SHS_Undocking);
    EXPECT_FALSE(ship->TrapOpened) << "the trap closes as the ship leaves";
    EXPECT_TRUE(ship->MovingFlags & objects::moving_flags::kAlternativeTraces) << "astern";
    EXPECT_EQ(RunOrder(*ship, *undock, 600).back(), SHS_Free);
    EXPECT_EQ(undock->GetState(), State::Done);
    EXPECT_TRUE(Free(*ship, *harbor)) << "a harbor left is free for the next ship";
    EXPECT_NEAR(ship->GetPosition().x, 0.0f, 2 * kArrival) << "at the first way point";

    const auto again = Dock(*ship, harbor);
    EXPECT_EQ(RunOrder(*ship, *again, 600).back(), SHS_Docked);
    EXPECT_EQ(again->GetState(), State::Done);
}

TEST_F(ShipDocking, OrdersThatCannotDockFailAtOnceAndLeaveTheHarborAsItWas) {
    const auto harbor = PlaceHarbor();
    const auto other = ShipAt({-100, 0, 60});
    struct Case {
        const char* what;
        std::function<objects::GameObjectPtr(Ship&)> prepare; // the target
        bool harborTaken;
    };
    const std::vector<Case> cases = {
        {"a harbor holding another ship",
         [&](Ship&) {
             harbor->Child = other;
             return harbor;
         },
         true},
        {"a ship that unloads anywhere",
         [&](Ship&) {
             ShipDesc().UnloadType = 0;
             return harbor;
         },
         false},
        {"a target that is no harbor", [&](Ship&) { return objects::GameObjectPtr(other); }, false},
        {"undocking without a harbor", [&](Ship&) { return objects::GameObjectPtr(); }, false},
        {"a harbor without way points",
         [&](Ship&) {
             SeaAirWorld::GiveModel(SeaAirWorld::kHarbor, {});
             return harbor;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto ship = ShipAt({25, 0, -20});
        const objects::GameObjectPtr target = c.prepare(*ship);
        const auto order = Dock(*ship, target);
        driver_.Step();
        EXPECT_EQ(order->GetState(), State::Failed);
        EXPECT_EQ(HarborState(*ship), SHS_Free);
        EXPECT_FALSE(ship->GetParentRef());
        EXPECT_EQ(harbor->Child.get(), c.harborTaken ? other.get() : nullptr);
        harbor->Child.reset();
        ShipDesc().UnloadType = 2;
        ship->Deactivate();
    }
}

// A harbor dying, dead or out of play before the tick a docking starts in: the order fails in
// that tick, and neither ship nor harbor names the other at any time, so that no mission saved
// then links the ship to a harbor out of play.
TEST_F(ShipDocking, ADockingAtAHarborGoneOrDyingFailsInTheTickItStarts) {
    namespace of = objects::object_flags;
    struct Case {
        const char* what;
        std::function<void(objects::Harbor&)> end;
    };
    const Case cases[] = {
        {"made to disappear", [](objects::Harbor& harbor) { harbor.Disappear(); }},
        {"dying", [](objects::Harbor& harbor) { harbor.GameObjectFlags |= of::kDying; }},
        {"dead", [](objects::Harbor& harbor) { harbor.GameObjectFlags |= of::kDead; }},
        {"left out of a loaded mission",
         [](objects::Harbor& harbor) { harbor.MarkIfLeftOutOfMission(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto harbor = PlaceHarbor();
        const auto ship = ShipAt({25, 0, -20});
        c.end(*harbor);
        const auto order = Dock(*ship, harbor);
        driver_.Step();
        EXPECT_EQ(order->GetState(), State::Failed);
        EXPECT_EQ(HarborState(*ship), SHS_Free);
        EXPECT_FALSE(ship->MovingFlags & objects::moving_flags::kSwitching);
        EXPECT_TRUE(Free(*ship, *harbor));
        driver_.Step();
        EXPECT_TRUE(Free(*ship, *harbor));
        EXPECT_TRUE(ship->MicroAICommands.empty());
        map_.UnregisterObject(*ship);
        ship->Deactivate();
        if (!harbor->HasDisappeared()) {
            map_.UnregisterObject(*harbor);
            harbor->Deactivate();
        }
    }
}

TEST_F(ShipDocking, ACarrierNeitherDocksNorUndocks) {
    SeaAirWorld::GiveModel(SeaAirWorld::kShip, SeaAirWorld::ShipShape(true));
    ShipDesc().GetModel()->Box = math::box({}, {25.0f, 3.0f, 4.0f});
    const auto harbor = PlaceHarbor();
    const auto carrier = ShipAt({25, 0, -20});
    ASSERT_TRUE(carrier->GetShipDesc().IsCarrier());
    for (const objects::GameObjectPtr& target : {objects::GameObjectPtr(harbor), {}}) {
        const auto order = Dock(*carrier, target);
        driver_.Run(2);
        EXPECT_EQ(order->GetState(), State::Failed);
        EXPECT_TRUE(Free(*carrier, *harbor));
    }
}

TEST_F(ShipDocking, AShipStillBrakingGivesUpTheDockingAndTheHarbor) {
    const auto harbor = PlaceHarbor();
    const auto ship = ShipAt({25, 0, -20});
    ship->MovingFlags |= objects::moving_flags::kSpeedStop;
    ship->NextUnitStateRef().MovingState = objects::UMS_Braking;
    ship->NextUnitStateRef().CurrentSpeed = 0.5f;
    const auto order = Dock(*ship, harbor);
    driver_.Step();
    EXPECT_EQ(order->GetState(), State::Failed);
    EXPECT_EQ(HarborState(*ship), SHS_Free);
    EXPECT_TRUE(Free(*ship, *harbor));

    // At rest, the hold its last stop left does not count.
    ship->NextUnitStateRef().MovingState = objects::UMS_Stopped;
    ship->NextUnitStateRef().CurrentSpeed = 0.0f;
    ASSERT_TRUE(ship->MovingFlags & objects::moving_flags::kSpeedStop);
    EXPECT_EQ(RunOrder(*ship, *Dock(*ship, harbor), 600).back(), SHS_Docked);
}

TEST_F(ShipDocking, ADockingInterruptedOrLosingItsHarborFreesBothLinks) {
    const auto harbor = PlaceHarbor();
    struct Case {
        const char* what;
        math::vec3 start;
        bool harborDies;
    };
    const Case cases[] = {{"interrupted on the way in", {-100, 0, -20}, false},
                          {"interrupted along the way points", {25, 0, -20}, false},
                          {"the harbor dies", {25, 0, -20}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto ship = ShipAt(c.start);
        const auto order = Dock(*ship, harbor);
        driver_.Run(3);
        ASSERT_NE(HarborState(*ship), SHS_Free);
        ASSERT_TRUE(Linked(*ship, *harbor));
        if (c.harborDies) {
            harbor->GameObjectFlags |= objects::object_flags::kDying;
        } else {
            Give(*ship, new objects::ChangeDislocationCommand(11, {{-60, 0, 60}, 0.0f}, 1),
                 objects::AddMode::Replace);
        }
        driver_.Step();
        EXPECT_EQ(order->GetState(), State::Failed);
        EXPECT_EQ(HarborState(*ship), SHS_Free);
        EXPECT_FALSE(ship->MovingFlags & objects::moving_flags::kSwitching);
        EXPECT_TRUE(Free(*ship, *harbor));
        map_.UnregisterObject(*ship);
        ship->Deactivate();
    }
}

// A docking held back along the way points by a move pushed in front of it: the harbor dying
// then ends the manoeuvre at once, its mark and both links gone, and the docking fails at its
// turn.
TEST_F(ShipDocking, AHarborDyingWhileAnOrderPushedInFrontHoldsTheDockingBackEndsTheManoeuvre) {
    const auto harbor = PlaceHarbor();
    const auto ship = ShipAt({25, 0, -20});
    const auto order = Dock(*ship, harbor);
    driver_.Run(3);
    ASSERT_EQ(HarborState(*ship), SHS_DockingWaypoints);
    ASSERT_TRUE(ship->MovingFlags & objects::moving_flags::kSwitching);
    const auto move = Give(*ship, new objects::ChangeDislocationCommand(11, {{25, 0, 60}, 0.0f}, 1),
                           objects::AddMode::PushFront);
    driver_.Run(3);
    ASSERT_FALSE(Ended(*move));
    ASSERT_EQ(order->GetState(), State::Running);

    harbor->GameObjectFlags |= objects::object_flags::kDying;
    driver_.Step();
    EXPECT_FALSE(ship->MovingFlags & objects::moving_flags::kSwitching);
    EXPECT_EQ(HarborState(*ship), SHS_Free);
    EXPECT_TRUE(Free(*ship, *harbor));
    EXPECT_FALSE(Ended(*move)) << "the move in front goes on";
    RunOrder(*ship, *move, 600);
    EXPECT_EQ(move->GetState(), State::Done);
    for (int tick = 0; tick < 5 && !Ended(*order); ++tick)
        driver_.Step();
    EXPECT_EQ(order->GetState(), State::Failed);
    EXPECT_TRUE(Free(*ship, *harbor));
}

// A move pushed in front of a docking on its way in takes its movement over and ends with the
// ship at rest, stopped at a shore: once at the front again the docking takes its manoeuvre up
// afresh from where the ship lies (to the first way point, or along the rest from the nearest)
// and moors it, instead of waiting for good for a stop no movement brings.
TEST_F(ShipDocking, ADockingBackAtTheFrontAfterAMovePushedInFrontTakesItsManoeuvreUpAgain) {
    struct Case {
        const char* what;
        int shoreColumn;
        int shoreRow;
    };
    const Case cases[] = {{"stopped far off: to the first way point again", 0, 5},
                          {"stopped nearest to the berth: along the rest", 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CellAt(c.shoreColumn, c.shoreRow).WaterDepth = 0;
        const auto harbor = PlaceHarbor();
        const auto ship = ShipAt({-100, 0, -20});
        const auto order = Dock(*ship, harbor);
        driver_.Run(3);
        ASSERT_EQ(HarborState(*ship), SHS_DockingApproach);
        const math::vec3 shore = CellPoint(c.shoreColumn, c.shoreRow);
        const auto move = Give(*ship, new objects::ChangeDislocationCommand(11, {shore, 0.0f}, 1),
                               objects::AddMode::PushFront);
        RunOrder(*ship, *move, 600);
        ASSERT_TRUE(Ended(*move));
        ASSERT_EQ(order->GetState(), State::Running);
        ASSERT_EQ(ship->NextUnitState().MovingState, objects::UMS_Stopped);
        RunOrder(*ship, *order, 900);
        EXPECT_EQ(order->GetState(), State::Done);
        EXPECT_EQ(HarborState(*ship), SHS_Docked);
        EXPECT_TRUE(Linked(*ship, *harbor));
        EXPECT_FALSE(ship->MovingFlags & objects::moving_flags::kSwitching);
        map_.UnregisterObject(*ship);
        map_.UnregisterObject(*harbor);
        ship->Deactivate();
        harbor->Deactivate();
        CellAt(c.shoreColumn, c.shoreRow).WaterDepth = 500;
    }
}

TEST_F(ShipDocking, AShipOffItsBerthLetsTheHarborGoAndPutsNobodyOnItsPlaces) {
    struct Case {
        const char* what;
        std::function<void(Ship&)> takeAway;
    };
    const std::vector<Case> cases = {
        {"sailing away on a move order",
         [](Ship& ship) {
             Give(ship, new objects::ChangeDislocationCommand(11, {{-60, 0, 60}, 0.0f}, 1),
                  objects::AddMode::Replace);
         }},
        {"put elsewhere",
         [](Ship& ship) {
             objects::Transformation& place = ship.NextStateRef().Transformation;
             place.MoveTo({-60, 0, 60});
             ship.MarkTransformChanged();
         }},
    };
    // The passenger waits on the dry cell (0, 5).
    CellAt(0, 5).WaterDepth = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto harbor = PlaceHarbor();
        const auto ship = ShipAt({25, 0, -20});
        ASSERT_EQ(RunOrder(*ship, *Dock(*ship, harbor), 600).back(), SHS_Docked);
        const auto soldier =
            SeaAirWorld::Make<objects::Unit>(unit_testing::UnitWorld::kRifleman, {-100, 0, 100});
        map_.RegisterObject(soldier);
        soldier->Activate();
        soldier->SetPlayer(owner_);
        placed_.push_back(soldier);
        const auto load =
            Give(*ship, new objects::LoadCommand(24, {soldier}, objects::order_types::kScript),
                 objects::AddMode::Replace);
        RunOrder(*ship, *load, 5);
        ASSERT_TRUE(ship->Passengers.Contains(soldier.get()));
        // Moored, the ship stays docked however long it lies there.
        driver_.Run(20);
        ASSERT_TRUE(Linked(*ship, *harbor));

        c.takeAway(*ship);
        for (int tick = 0; tick < 300 && HarborState(*ship) == SHS_Docked; ++tick)
            driver_.Step();
        EXPECT_EQ(HarborState(*ship), SHS_Free);
        EXPECT_TRUE(Free(*ship, *harbor)) << "the harbor's place is free";
        EXPECT_FALSE(ship->TrapOpened);
        const math::vec3 off = ship->GetPosition() - harbor->GetPosition();
        EXPECT_GT(math::vec2(off.x, off.z).Length(), kArrival) << "off the berth";
        // Put ashore only at the berth: the unload waits.
        const auto unload = Give(*ship, new objects::UnloadToCommand(37, {{60, 0, 10}}, 1),
                                 objects::AddMode::Replace);
        driver_.Run(30);
        EXPECT_FALSE(Ended(*unload));
        EXPECT_TRUE(ship->Passengers.Contains(soldier.get()));
        EXPECT_FALSE(soldier->IsOutside());
        map_.UnregisterObject(*ship);
        map_.UnregisterObject(*harbor);
        ship->Deactivate();
        harbor->Deactivate();
    }
}

// A harbor stands where it was built: a script's move or zone order, which its binding never
// lets it carry out, fails at once instead of waiting for good.
TEST_F(ShipDocking, AHarborFailsAMoveOrderAtOnce) {
    using State = objects::GameObjectCommand::State;
    const auto harbor = PlaceHarbor();
    const math::vec3 stand = harbor->GetPosition();
    const math::vec3 goal = stand + math::vec3(80.0f, 0.0f, 0.0f);
    const objects::GameObjectCommandPtr orders[] = {
        new objects::ChangeDislocationCommand(11, {goal, 0.0f}, objects::order_types::kScript),
        new objects::AssaultCommand(12, {goal, 0.0f}, objects::order_types::kScript)};
    for (const objects::GameObjectCommandPtr& order : orders) {
        order->Add(*harbor, objects::AddMode::Replace);
        driver_.Run(2);
        EXPECT_EQ(order->GetState(), State::Failed);
        EXPECT_EQ(harbor->GetPosition(), stand);
        EXPECT_EQ(harbor->MicroAIState, objects::Unit::MAS_Free);
    }
}

} // namespace
