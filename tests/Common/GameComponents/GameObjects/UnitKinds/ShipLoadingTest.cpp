#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Harbor.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/Units/PathGeometry.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "ShipHarborWorld.h"

#include <gtest/gtest.h>

// A ship's passengers: who may come aboard by "CargoType", the load order, and unloading one
// passenger per "UnloadDelay" anywhere, on a shore or in a dock, onto a harbor's unload places
// or beside the hull.
namespace {

using objects::GameObjectCommand;
using objects::Ship;
using objects::UnitPtr;
using sea_air_testing::SeaAirWorld;
using State = GameObjectCommand::State;
using unit_testing::UnitWorld;

class ShipLoading : public ship_testing::ShipHarborWorld {
protected:
    // Units wait for the ship on the dry cell (0, 5).
    ShipLoading() { CellAt(0, 5).WaterDepth = 0; }

    UnitPtr UnitOf(const std::wstring& desc, const math::vec3& at = {-100, 0, 100}) {
        const UnitPtr unit = SeaAirWorld::Make<objects::Unit>(desc, at);
        map_.RegisterObject(unit);
        unit->Activate();
        unit->SetPlayer(owner_);
        placed_.push_back(unit);
        return unit;
    }
    // Gives the order and runs the ticks until it has ended (or 50 ticks).
    objects::GameObjectCommandPtr RunGiven(objects::GameObject& object,
                                           objects::GameObjectCommand* order) {
        const auto held = Give(object, order, objects::AddMode::Replace);
        for (int tick = 0; tick < 50 && !Ended(*held); ++tick)
            driver_.Step();
        return held;
    }
    objects::GameObjectCommandPtr Load(Ship& ship, const UnitPtr& unit) {
        return RunGiven(ship, new objects::LoadCommand(24, {unit}, objects::order_types::kScript));
    }
    static bool Aboard(const Ship& ship, const objects::Unit& unit) {
        return ship.Passengers.Contains(&unit) && !unit.IsOutside();
    }
    // The harbor with two places 2 either side of its origin, within reach of the place
    // search; standers (the world's tanks) whose boxes reach the search sphere wherever they
    // stand near them.
    boost::intrusive_ptr<objects::Harbor> PlaceHarborWithNearPlaces() {
        desc_testing::ModelShape port;
        port.locators = {{L"locator_waypoint_01", -1, {-60, 0, 0}},
                         {L"locator_unload_01", -1, {2, 0, 0}},
                         {L"locator_unload_02", -1, {-2, 0, 0}}};
        SeaAirWorld::GiveModel(SeaAirWorld::kHarbor, port);
        object_testing::ObjectWorld::Desc(object_testing::ObjectWorld::kTank).BoundingBox =
            math::box({}, {3, 3, 3});
        return PlaceHarbor();
    }
};

TEST_F(ShipLoading, AShipCarriesByItsCargoTypeAndACarrierOnlyAircraft) {
    const auto ship = ShipAt({-60, 0, -60});
    const UnitPtr soldier = UnitOf(UnitWorld::kRifleman);
    const UnitPtr truck = UnitOf(UnitWorld::kTruck);
    const UnitPtr plane = UnitOf(SeaAirWorld::kAirplane);
    const UnitPtr boat = UnitOf(SeaAirWorld::kSubmarine);
    const UnitPtr wagon = UnitOf(SeaAirWorld::kWagon);
    struct Case {
        int cargoType;
        std::string takes; // soldier, truck, plane, boat, wagon
    };
    const Case cases[] = {{0, "10000"}, {1, "01000"}, {2, "00000"}, {7, "00000"}};
    for (const Case& c : cases) {
        ShipDesc().CargoType = c.cargoType;
        std::string takes;
        for (const UnitPtr& unit : {soldier, truck, plane, boat, wagon})
            takes += ship->CanBePassenger(*unit) ? '1' : '0';
        EXPECT_EQ(takes, c.takes) << "CargoType " << c.cargoType;
    }
    SeaAirWorld::GiveModel(SeaAirWorld::kShip, SeaAirWorld::ShipShape(true));
    const auto carrier = ShipAt({-60, 0, 20});
    ASSERT_TRUE(carrier->GetShipDesc().IsCarrier());
    EXPECT_TRUE(carrier->CanBePassenger(*plane));
    EXPECT_FALSE(carrier->CanBePassenger(*soldier));
    EXPECT_TRUE(carrier->CanLoadUnloadNow());
}

TEST_F(ShipLoading, SoldiersOrVehiclesBoardByCargoTypeOnlyWhereTheShipLoadsNow) {
    // Shore: columns 4 and 5 (the bow probe of a ship at (20, 0, -20) lies over column 4).
    for (int row = 0; row < 6; ++row) {
        CellAt(4, row).WaterDepth = 100;
        CellAt(5, row).WaterDepth = 0;
    }
    const auto harbor = PlaceHarborWithNearPlaces();
    const UnitPtr soldier = UnitOf(UnitWorld::kRifleman);
    const UnitPtr truck = UnitOf(UnitWorld::kTruck);
    enum class Where { AtSea, OffShore, Docking, Docked, DockedPlacesTaken };
    struct Case {
        const char* what;
        int cargoType;
        int unloadType;
        Where where;
        std::string boards; // soldier, vehicle
    };
    const Case cases[] = {
        {"infantry cargo, anywhere", 0, 0, Where::AtSea, "10"},
        {"vehicle cargo, anywhere", 1, 0, Where::AtSea, "01"},
        {"cargo of other objects, anywhere", 2, 0, Where::AtSea, "01"},
        {"on a shore, over deep water", 0, 1, Where::AtSea, "00"},
        {"on a shore, off the shore", 0, 1, Where::OffShore, "10"},
        {"in a dock, at sea", 0, 2, Where::AtSea, "00"},
        {"in a dock, on the way in", 0, 2, Where::Docking, "00"},
        {"in a dock, docked", 0, 2, Where::Docked, "10"},
        {"in a dock, docked, vehicle cargo", 1, 2, Where::Docked, "01"},
        {"in a dock, docked, every place taken", 0, 2, Where::DockedPlacesTaken, "00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShipDesc().CargoType = c.cargoType;
        ShipDesc().UnloadType = c.unloadType;
        const auto ship =
            ShipAt(c.where == Where::OffShore ? math::vec3(20, 0, -20) : math::vec3(-60, 0, -60));
        std::vector<objects::GameObjectPtr> standers;
        if (c.where == Where::Docking || c.where == Where::Docked ||
            c.where == Where::DockedPlacesTaken) {
            harbor->SetChild(ship);
            ship->SetParent(harbor);
            ship->SetHarborState(c.where == Where::Docking ? objects::SHS_DockingWaypoints
                                                           : objects::SHS_Docked);
        }
        if (c.where == Where::DockedPlacesTaken) {
            for (const float x : {2.0f, -2.0f}) {
                standers.push_back(
                    object_testing::ObjectWorld::MakeUnit(kHarborAt + math::vec3(x, 0, 0)));
                map_.RegisterObject(standers.back());
            }
        }
        std::string boards;
        boards += ship->CanBoardSoldier(*soldier) ? '1' : '0';
        boards += ship->CanBoardVehicle(*truck) ? '1' : '0';
        EXPECT_EQ(boards, c.boards);
        for (const objects::GameObjectPtr& stander : standers)
            map_.UnregisterObject(*stander);
        harbor->Child.reset();
        ship->Deactivate();
    }
    // A carrier loads anywhere: its cargo type alone decides.
    SeaAirWorld::GiveModel(SeaAirWorld::kShip, SeaAirWorld::ShipShape(true));
    ShipDesc().CargoType = 0;
    const auto carrier = ShipAt({-60, 0, 20});
    EXPECT_TRUE(carrier->CanBoardSoldier(*soldier));
    EXPECT_FALSE(carrier->CanBoardVehicle(*truck));
}

TEST_F(ShipLoading, TheLoadOrderTakesAUnitAboardWhereItStandsOrSaysWhyNot) {
    const auto stranger = object_testing::ObjectWorld::AddPlayer(2, 2);
    const auto nobody = object_testing::ObjectWorld::AddPlayer(3, 0);
    struct Case {
        const char* what;
        const wchar_t* desc;
        boost::intrusive_ptr<objects::Player> owner; // null: the ship's owner
        bool dying;
        State end;
        bool aboard;
    };
    const Case cases[] = {
        {"a soldier of the owner", UnitWorld::kRifleman, nullptr, false, State::Done, true},
        {"a dying soldier", UnitWorld::kRifleman, nullptr, true, State::Done, false},
        {"a soldier of no side", UnitWorld::kRifleman, nobody, false, State::Done, true},
        {"a soldier of another side", UnitWorld::kRifleman, stranger, false, State::Failed, false},
        {"a truck on a ship for infantry", UnitWorld::kTruck, nullptr, false, State::Failed, false},
        {"one more than the two seats", UnitWorld::kRifleman, nullptr, false, State::Failed, false},
    };
    const auto ship = ShipAt({-60, 0, -60});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what).rfind("one more", 0) == 0) {
            ASSERT_EQ(ship->Passengers.GetCount(), 2);
            ASSERT_TRUE(ship->Passengers.IsFull());
        }
        const UnitPtr unit = UnitOf(c.desc);
        if (c.owner) unit->SetPlayer(c.owner);
        if (c.dying) unit->GameObjectFlags |= objects::object_flags::kDying;
        const auto order = Load(*ship, unit);
        EXPECT_EQ(order->GetState(), c.end);
        EXPECT_EQ(Aboard(*ship, *unit), c.aboard);
        if (c.aboard) { EXPECT_EQ(unit->GetHolder().get(), ship.get()); }
    }
}

// A soldier riding in a truck is left there: the ship's load order ends as for a soldier lost.
TEST_F(ShipLoading, TheLoadOrderLeavesASoldierAboardATruckWhereHeIs) {
    const auto ship = ShipAt({-60, 0, -60});
    const UnitPtr truck = UnitOf(UnitWorld::kTruck);
    const UnitPtr soldier = UnitOf(UnitWorld::kRifleman);
    truck->InsertPassenger(soldier);
    soldier->EnterContainer(truck->GetCurrentMatrix(), truck);
    const auto order = Load(*ship, soldier);
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_FALSE(ship->Passengers.Contains(soldier.get()));
    EXPECT_TRUE(truck->Passengers.Contains(soldier.get()));
    EXPECT_EQ(soldier->GetHolder(), objects::GameObjectPtr(truck));
}

TEST_F(ShipLoading, OnAShoreOnePassengerLeavesPerUnloadDelayOnlyWhereTheDestinationIsLand) {
    // Columns 4 and 5 are land (1 deep); the bow probe of a ship at (20, 0, -20) lies over
    // column 4.
    ShipDesc().UnloadType = 1;
    for (int row = 0; row < 6; ++row) {
        CellAt(4, row).WaterDepth = 100;
        CellAt(5, row).WaterDepth = 0;
    }
    struct Case {
        const char* what;
        math::vec3 point;
        bool unloads;
    };
    const Case cases[] = {
        {"to the shore", CellPoint(5, 2), true},
        {"to deep water", CellPoint(1, 5), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto ship = ShipAt({20, 0, -20});
        ASSERT_TRUE(ship->CanLoadUnloadNow());
        const UnitPtr first = UnitOf(UnitWorld::kRifleman);
        const UnitPtr second = UnitOf(UnitWorld::kRifleman);
        Load(*ship, first);
        Load(*ship, second);
        ASSERT_EQ(ship->Passengers.GetCount(), 2);
        const auto order =
            Give(*ship, new objects::UnloadToCommand(37, {c.point}, 1), objects::AddMode::Replace);
        std::vector<int> leftAt;
        bool trapSeen = false;
        for (int tick = 1; tick <= 30 && !Ended(*order); ++tick) {
            driver_.Step();
            trapSeen = trapSeen || ship->TrapOpened;
            while (static_cast<int>(leftAt.size()) < 2 - ship->Passengers.GetCount())
                leftAt.push_back(tick);
        }
        if (!c.unloads) {
            EXPECT_EQ(ship->Passengers.GetCount(), 2);
            EXPECT_FALSE(trapSeen);
            ship->Deactivate();
            continue;
        }
        EXPECT_EQ(order->GetState(), State::Done);
        ASSERT_EQ(leftAt.size(), 2u);
        EXPECT_EQ(leftAt[1] - leftAt[0], 3) << "one per UnloadDelay";
        EXPECT_TRUE(trapSeen);
        EXPECT_FALSE(ship->IsConnected());
        for (const UnitPtr& unit : {first, second}) {
            EXPECT_TRUE(unit->IsOutside());
            EXPECT_FALSE(unit->GetHolder());
        }
        ship->Deactivate();
    }
}

// A ship that unloads anywhere goes to the point first and puts its passengers out beside
// itself there; one that unloads in a dock puts them out where it lies docked, onto the
// harbor's first unload place.
TEST_F(ShipLoading, AnywhereTheShipUnloadsAtThePointInADockOntoTheHarbor) {
    struct Case {
        const char* what;
        int unloadType;
        math::vec3 start;
        math::vec3 point;
        math::vec3 leavesNear; // where the ship is when the first passenger leaves
        math::vec3 placedAt;   // y -1: beside the hull
    };
    const Case cases[] = {
        {"anywhere", 0, {-60, 0, -60}, {-60, 0, 20}, {-60, 0, 20}, {0, -1, 0}},
        {"in a dock", 2, kHarborAt, {-60, 0, 20}, kHarborAt, {60, 0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShipDesc().UnloadType = c.unloadType;
        const auto ship = ShipAt(c.start);
        if (c.unloadType == 2) {
            const auto harbor = PlaceHarbor();
            harbor->SetChild(ship);
            ship->SetParent(harbor);
            ship->SetHarborState(objects::SHS_Docked);
        }
        const UnitPtr first = UnitOf(UnitWorld::kRifleman);
        Load(*ship, first);
        Load(*ship, UnitOf(UnitWorld::kRifleman));
        ASSERT_EQ(ship->Passengers.GetCount(), 2);
        const auto order =
            Give(*ship, new objects::UnloadToCommand(37, {c.point}, 1), objects::AddMode::Replace);
        math::vec3 leftFrom{0, -1, 0};
        for (int tick = 0; tick < 300 && !Ended(*order); ++tick) {
            driver_.Step();
            if (leftFrom.y < 0.0f && ship->Passengers.GetCount() < 2)
                leftFrom = ship->GetPosition();
        }
        EXPECT_EQ(order->GetState(), State::Done);
        EXPECT_EQ(ship->Passengers.GetCount(), 0);
        EXPECT_LE(objects::GroundDistance(leftFrom, c.leavesNear), kArrival + 2.0f);
        ASSERT_TRUE(first->IsOutside());
        if (c.placedAt.y < 0.0f) {
            EXPECT_GT(objects::GroundDistance(first->GetPosition(), ship->GetPosition()), 25.0f);
        } else {
            EXPECT_LT(objects::GroundDistance(first->GetPosition(), c.placedAt), 1e-3f);
        }
        ship->Deactivate();
    }
}

// A ship under way to its unload point, a move to where it lies pushed in front of the unload
// order: that move takes the movement's callback over and ends at once. Once at the front
// again, the unload order starts its move again and puts its passengers out at the point,
// instead of waiting for good for an answer nobody is left to give.
TEST_F(ShipLoading, AnUnloadToStartsItsMoveAgainOnceAnOrderPushedInFrontEnds) {
    ShipDesc().UnloadType = 0;
    const math::vec3 point{-60, 0, 20};
    const auto ship = ShipAt({-60, 0, -60});
    Load(*ship, UnitOf(UnitWorld::kRifleman));
    ASSERT_EQ(ship->Passengers.GetCount(), 1);
    const auto order =
        Give(*ship, new objects::UnloadToCommand(37, {point}, 1), objects::AddMode::Replace);
    driver_.Run(10);
    ASSERT_EQ(order->GetState(), State::Running);
    ASSERT_TRUE(ship->MovingFlags & objects::moving_flags::kMoving);
    const auto here =
        Give(*ship, new objects::ChangeDislocationCommand(11, {ship->GetPosition(), 0.0f}, 1),
             objects::AddMode::PushFront);
    for (int tick = 0; tick < 600 && !Ended(*order); ++tick)
        driver_.Step();
    EXPECT_EQ(here->GetState(), State::Done);
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_EQ(ship->Passengers.GetCount(), 0);
    EXPECT_LE(objects::GroundDistance(ship->GetPosition(), point), kArrival + 2.0f);
    ship->Deactivate();
}

// An unload-to pushed in front of an unload of all the passengers that has hooked its first:
// the hook is let go, the unload-to puts them out at its point and the unload behind it ends
// after it, instead of each waiting for the other for good.
TEST_F(ShipLoading, AnUnloadToPushedInFrontOfAnUnloadThatHookedAPassengerPutsThemOutAtItsPoint) {
    ShipDesc().UnloadType = 0;
    const math::vec3 point{-60, 0, 20};
    const auto ship = ShipAt({-60, 0, -60});
    Load(*ship, UnitOf(UnitWorld::kRifleman));
    Load(*ship, UnitOf(UnitWorld::kRifleman));
    ASSERT_EQ(ship->Passengers.GetCount(), 2);
    const auto all =
        Give(*ship, new objects::UnloadAllScriptCommand(25, {}, objects::order_types::kScript),
             objects::AddMode::Replace);
    for (int tick = 0; tick < 5 && all->GetState() == State::New; ++tick)
        driver_.Step();
    ASSERT_EQ(all->GetState(), State::Running);
    ASSERT_TRUE(ship->IsConnected());
    const auto order =
        Give(*ship, new objects::UnloadToCommand(37, {point}, 1), objects::AddMode::PushFront);
    for (int tick = 0; tick < 600 && !Ended(*all); ++tick)
        driver_.Step();
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_EQ(all->GetState(), State::Done);
    EXPECT_EQ(ship->Passengers.GetCount(), 0);
    EXPECT_FALSE(ship->IsConnected());
    EXPECT_LE(objects::GroundDistance(ship->GetPosition(), point), kArrival + 2.0f);
    ship->Deactivate();
}

// A ship that puts its passengers on a shore only, sent to a point in deep water, sails there and
// stops: no shore is ever under it. Its unload fails where it lies, the passengers aboard,
// instead of waiting there for good.
TEST_F(ShipLoading, AnUnloadToAPointOffAnyShoreFailsOnceTheShipLiesThere) {
    ShipDesc().UnloadType = 1;
    const math::vec3 point{-60, 0, 20};
    const auto ship = ShipAt({-60, 0, -60});
    Load(*ship, UnitOf(UnitWorld::kRifleman));
    ASSERT_EQ(ship->Passengers.GetCount(), 1);
    const auto order =
        Give(*ship, new objects::UnloadToCommand(37, {point}, 1), objects::AddMode::Replace);
    std::int32_t ticks = 0;
    for (; ticks < 1500 && !Ended(*order); ++ticks)
        driver_.Step();
    EXPECT_EQ(order->GetState(), State::Failed) << ticks;
    EXPECT_EQ(ship->Passengers.GetCount(), 1);
    EXPECT_FALSE(ship->IsConnected());
    EXPECT_LE(objects::GroundDistance(ship->GetPosition(), point), kArrival + 2.0f);
    ship->Deactivate();
}

// A ship sailing along a shore whose shallows lie under its bow's probe stops in every moving
// tick: its move order gives up where it lies once it has got no farther for the bound, instead
// of starting the same movement again for ever. In open water it sails there.
TEST_F(ShipLoading, AShipStoppedByTheShallowsUnderItsBowGivesUpItsMoveOrder) {
    const struct {
        const char* name;
        bool shallows;
        State ends;
    } cases[] = {
        {"open water", false, State::Done},
        {"shallows along the way", true, State::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int column = 0; column < 6; ++column)
            CellAt(column, 3).WaterDepth = c.shallows ? 99 : 500;
        // Heading along +x 2 short of row 3, the bow's probe (28 ahead, 3 aside) in row 3;
        // the way along row 2 is deep all through.
        const auto ship = ShipAt({-60, 0, -2});
        const math::vec3 goal{100, 0, -2};
        const auto order = Give(*ship, new objects::ChangeDislocationCommand(11, {goal, 0.0f}, 1),
                                objects::AddMode::Replace);
        std::int32_t ticks = 0;
        for (; ticks < 2000 && !Ended(*order); ++ticks)
            driver_.Step();
        EXPECT_EQ(order->GetState(), c.ends) << ticks;
        EXPECT_LT(ticks, objects::Unit::kHemmedInBound + 200);
        EXPECT_FALSE(ship->MovingFlags & objects::moving_flags::kMoving);
        if (c.ends == State::Failed)
            EXPECT_LT(objects::GroundDistance(ship->Dislocation, ship->GetPosition()), 1.0f)
                << "it records where it gave up";
        else
            EXPECT_LE(objects::GroundDistance(ship->GetPosition(), goal), kArrival + 2.0f);
        map_.UnregisterObject(*ship);
        ship->Deactivate();
    }
}

// A ship that unloads anywhere, sent along a shore whose shallows lie under its bow's probe to
// unload at a point beyond, stops in every moving tick: its unload fails where it lies, the
// passenger aboard, once it has got no farther for the bound, instead of starting the same
// movement again for ever. In open water it gets there and puts him out.
TEST_F(ShipLoading, AnUnloadToStoppedByTheShallowsUnderTheBowFailsWhereTheShipLies) {
    ShipDesc().UnloadType = 0;
    const struct {
        const char* name;
        bool shallows;
        State ends;
        std::int32_t aboard;
    } cases[] = {
        {"open water", false, State::Done, 0},
        {"shallows along the way", true, State::Failed, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int column = 0; column < 6; ++column)
            CellAt(column, 3).WaterDepth = c.shallows ? 99 : 500;
        // As for the move order: along +x 2 short of row 3, the bow's probe in row 3.
        const auto ship = ShipAt({-60, 0, -2});
        Load(*ship, UnitOf(UnitWorld::kRifleman));
        ASSERT_EQ(ship->Passengers.GetCount(), 1);
        const math::vec3 point{100, 0, -2};
        const auto order =
            Give(*ship, new objects::UnloadToCommand(37, {point}, 1), objects::AddMode::Replace);
        std::int32_t ticks = 0;
        for (; ticks < 2000 && !Ended(*order); ++ticks)
            driver_.Step();
        EXPECT_EQ(order->GetState(), c.ends) << ticks;
        EXPECT_LT(ticks, objects::Unit::kHemmedInBound + 300);
        EXPECT_EQ(ship->Passengers.GetCount(), c.aboard);
        EXPECT_FALSE(ship->MovingFlags & objects::moving_flags::kMoving);
        EXPECT_FALSE(ship->IsConnected());
        if (c.ends == State::Done) {
            EXPECT_LE(objects::GroundDistance(ship->GetPosition(), point), kArrival + 2.0f);
        }
        map_.UnregisterObject(*ship);
        ship->Deactivate();
    }
}

TEST_F(ShipLoading, ADockedShipPutsItsPassengersOnTheHarborsFreePlacesElseBesideItself) {
    const auto harbor = PlaceHarborWithNearPlaces();
    const auto ship = ShipAt({20, 0, -20});
    harbor->SetChild(ship);
    ship->SetParent(harbor);
    const math::vec3 first = kHarborAt + math::vec3(2, 0, 0);
    const math::vec3 second = kHarborAt - math::vec3(2, 0, 0);
    struct Case {
        const char* what;
        std::vector<math::vec3> standers;
        bool docked;
        bool bareHarbor;
        math::vec3 expected; // y -1: beside the ship
    };
    const Case cases[] = {
        {"both places free", {}, true, false, first},
        {"one standing 0.9 off the first", {first + math::vec3(0.9f, 0, 0)}, true, false, second},
        {"one standing 1.0 off the first", {first + math::vec3(1.0f, 0, 0)}, true, false, first},
        {"both taken: the first all the same", {first, second}, true, false, first},
        {"a harbor without places", {}, true, true, {0, -1, 0}},
        {"not docked", {}, false, false, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bareHarbor) SeaAirWorld::GiveModel(SeaAirWorld::kHarbor, {});
        static_cast<objects::ShipState&>(ship->NextStateRef()).ShipHarborState =
            c.docked ? objects::SHS_Docked : objects::SHS_Free;
        std::vector<objects::GameObjectPtr> standers;
        for (const math::vec3& at : c.standers) {
            standers.push_back(object_testing::ObjectWorld::MakeUnit(at));
            map_.RegisterObject(standers.back());
        }
        const UnitPtr soldier = UnitOf(UnitWorld::kRifleman);
        Load(*ship, soldier);
        ASSERT_TRUE(Aboard(*ship, *soldier));
        ship->Passengers.Remove(soldier.get());
        ship->UnloadUnit(soldier, objects::GameObject::UnloadHealth::Intact,
                         objects::GameObject::UnloadSide::Beside, {},
                         objects::GameObject::UnloadTarget::Point);
        EXPECT_TRUE(soldier->IsOutside());
        const math::vec3 at = soldier->GetPosition();
        if (c.expected.y < 0.0f) {
            const math::vec3 off = at - ship->GetPosition();
            EXPECT_GT(math::vec2(off.x, off.z).Length(), 25.0f) << "beside the hull";
        } else {
            EXPECT_NEAR(at.x, c.expected.x, 1e-3f);
            EXPECT_NEAR(at.z, c.expected.z, 1e-3f);
        }
        for (const objects::GameObjectPtr& stander : standers)
            map_.UnregisterObject(*stander);
        soldier->Deactivate();
    }
}

// A ship that leaves its berth after it was told to unload, as its passenger is due to step off,
// is docked no more: the passenger goes out beside the hull, wherever it now lies.
TEST_F(ShipLoading, APassengerDueAsTheShipLeavesItsBerthIsPutBesideTheHullNotOnTheHarbor) {
    const auto harbor = PlaceHarbor();
    const auto ship = ShipAt(kHarborAt);
    harbor->SetChild(ship);
    ship->SetParent(harbor);
    ship->SetHarborState(objects::SHS_Docked);
    ASSERT_TRUE(ship->IsAtBerth());
    const UnitPtr soldier = UnitOf(UnitWorld::kRifleman);
    Load(*ship, soldier);
    ASSERT_TRUE(Aboard(*ship, *soldier));
    Give(*ship, new objects::UnloadToCommand(37, {{-60, 0, 20}}, 1), objects::AddMode::Replace);
    // Hooked to the trap, the passenger leaves in the tick his delay runs out.
    for (int tick = 0; tick < 20 && (ship->GetTowed() != soldier || ship->UnloadTimer > 1); ++tick)
        driver_.Step();
    ASSERT_EQ(ship->GetTowed(), soldier);
    ASSERT_EQ(ship->UnloadTimer, 1);
    ASSERT_TRUE(Aboard(*ship, *soldier));

    objects::Transformation& place = ship->NextStateRef().Transformation;
    place.MoveTo({-60, 0, 60});
    ship->MarkTransformChanged();
    driver_.Step();
    ASSERT_TRUE(soldier->IsOutside());
    const math::vec3 at = soldier->GetPosition();
    for (const math::vec3& harborPlace : {math::vec3(60, 0, 10), math::vec3(66, 0, 10)})
        EXPECT_GT(objects::GroundDistance(at, harborPlace), 1.0f) << "on a harbor's place";
    const float reach = soldier->GetBoundingBox().Size.x + ship->GetBoundingBox().Size.x;
    const float off = objects::GroundDistance(at, ship->GetPosition());
    EXPECT_GE(off, 1.5f * reach - 1e-3f) << "beside the hull";
    EXPECT_LE(off, 2.1f * reach + 1e-3f) << "beside the hull";
    EXPECT_FALSE(ship->IsDocked());
    EXPECT_FALSE(harbor->Child);
}

TEST_F(ShipLoading, BesideTheHullTheGameGeneratorPlacesAndHurtsTheUnit) {
    const auto ship = ShipAt({-20, 0, -20});
    const UnitPtr soldier = UnitOf(UnitWorld::kRifleman);
    Load(*ship, soldier);
    const float health = soldier->Health;
    const float reach = soldier->GetBoundingBox().Size.x + ship->GetBoundingBox().Size.x;
    const float heading = ship->NextState().Transformation.GetHeading();

    testing_support::TickDriver::SetRandomState(77);
    math::RandomGenerator draws;
    draws.SetState(77);
    const float spread = static_cast<float>(draws.Next(32767)) * 2.0f / 32767.0f - 1.0f;
    const float angle = heading + math::HALF_PI - spread * math::PI / 6.0f;
    const float distance = reach * (1.5f + static_cast<float>(draws.Next(32767)) * 0.6f / 32767.0f);
    draws.Next(UnitWorld::RiflemanDesc().MicroAIMaxTimeout); // the soldier's fresh timers
    const float hurt = 0.5f + static_cast<float>(draws.Next(32767)) * 0.5f / 32767.0f;

    ship->Passengers.Remove(soldier.get());
    ship->UnloadUnit(soldier, objects::GameObject::UnloadHealth::Damaged,
                     objects::GameObject::UnloadSide::Beside, {},
                     objects::GameObject::UnloadTarget::Point);
    const math::vec3 expected =
        ship->GetPosition() + math::vec3(std::sin(angle), 0, std::cos(angle)) * distance;
    EXPECT_NEAR(soldier->GetPosition().x, expected.x, 1e-3f);
    EXPECT_NEAR(soldier->GetPosition().z, expected.z, 1e-3f);
    EXPECT_FLOAT_EQ(soldier->Health, health * hurt);
    EXPECT_GE(soldier->Health, 0.5f * health);
    EXPECT_TRUE(soldier->GameObjectFlags & objects::object_flags::kValuesChanged);
    EXPECT_EQ(math::GetGameRandom().GetState(), draws.GetState()) << "three draws, no more";
    EXPECT_TRUE(ship->GameObjectFlags & objects::object_flags::kContentsChanged);
}

TEST_F(ShipLoading, HookingAPassengerToLeaveOpensTheTrapAndStandsASoldierUp) {
    boost::intrusive_ptr<objects::SoldierDesc> desc(new objects::SoldierDesc);
    desc->Name = L"Sailor";
    desc->Health = 10.0f;
    desc->ModelFile = L"sailor.xmdl";
    world_.WriteDesc(L"Units/sailor.dsc", desc);
    desc_testing::ModelShape body;
    body.damageZones = {L"damagezone_stand", L"damagezone_crouch", L"damagezone_prone"};
    SeaAirWorld::GiveModel(L"Units/sailor.dsc", body);
    const auto ship = ShipAt({-60, 0, -60});
    // The soldier kind itself, whatever creator the test world has for the type.
    objects::Transformation place;
    place.SetPosition({-100, 0, 100});
    const boost::intrusive_ptr<objects::Soldier> sailor(dynamic_cast<objects::Soldier*>(
        objects::Soldier::Create(L"Units/sailor.dsc",
                                 ++managers::ObjectManager::Instance().ObjectIds, place)
            .get()));
    ASSERT_TRUE(sailor);
    placed_.push_back(sailor);
    sailor->SetPlayer(owner_);
    ship->InsertPassenger(sailor);
    sailor->EnterContainer(ship->GetPassengerSeatTransform(0), ship);
    ASSERT_NE(sailor->ActionState, objects::Soldier::SAS_Move);
    ASSERT_FALSE(ship->TrapOpened);
    ship->Connect(sailor);
    EXPECT_TRUE(ship->TrapOpened);
    EXPECT_EQ(ship->UnloadTimer, ShipDesc().UnloadDelay);
    EXPECT_EQ(sailor->ActionState, objects::Soldier::SAS_Move);
    ship->Disconnect();
    EXPECT_FALSE(ship->IsConnected());
    EXPECT_TRUE(ship->TrapOpened) << "the trap stays open until the ship sails";
}

} // namespace
