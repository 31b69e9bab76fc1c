// A carrier's way to the infantry it fetches and to the place where it puts its passengers
// out, through the tick driver: an order pushed in front of it that takes its movement over,
// and a way that never leads there.
#include <cstdint>

#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "MovingWorld.h"

namespace {

using State = objects::GameObjectCommand::State;
using path_testing::PwSoldier;
using path_testing::PwVehicle;

class CarrierApproach : public moving_testing::MovingWorld {
protected:
    // Far beyond any approach these tests wait for.
    static constexpr std::int32_t kLongWait = 1500;

    CarrierApproach() {
        own_ = object_testing::ObjectWorld::AddPlayer(3, 1);
        // A carrier comes for infantry within one and a half times their two sizes: the truck
        // is made large enough that this is beyond the movement's arrival distance, as the
        // grid's cells are wide.
        unit_testing::UnitWorld::TruckDesc().BoundingBox =
            math::box(math::vec3::ZERO, {20.0f, 1.0f, 15.0f});
    }

    boost::intrusive_ptr<PwVehicle> OwnTruck(const math::vec3& point) {
        auto truck = Truck(point);
        truck->SetPlayer(own_);
        truck->AbilityFlags |=
            objects::ability_flags::kCanMove | objects::ability_flags::kCanRotate;
        Quiet(*truck);
        return truck;
    }
    boost::intrusive_ptr<PwSoldier> OwnSoldier(const math::vec3& point) {
        auto soldier = PlaceSoldier(point);
        soldier->SetPlayer(own_);
        Quiet(*soldier);
        return soldier;
    }
    // The micro-AI leaves the unit to its orders.
    static void Quiet(objects::Unit& unit) {
        unit.CheckMicroAITimeout = 100000;
        unit.CheckGroupMAITimeout = 100000;
        unit.CheckSupplyTimeout = 100000;
    }
    static objects::GameObjectCommandPtr Give(objects::Unit& unit,
                                              objects::GameObjectCommand* order,
                                              objects::AddMode mode = objects::AddMode::Replace) {
        const objects::GameObjectCommandPtr held(order);
        held->Add(unit, mode);
        return held;
    }
    static bool Over(const objects::GameObjectCommandPtr& order) {
        return order->GetState() != State::New && order->GetState() != State::Running;
    }
    // Ticks until the order is over, at most the limit; how many it took.
    std::int32_t RunUntilOver(const objects::GameObjectCommandPtr& order, std::int32_t limit) {
        std::int32_t ticks = 0;
        while (ticks < limit && !Over(order)) {
            driver_.Step();
            ++ticks;
        }
        return ticks;
    }
    // Closes the cells round the cell to vehicles: infantry walks in and out, a truck never
    // gets there.
    void WallInForVehicles(int column, int row) {
        for (int c = column - 1; c <= column + 1; ++c) {
            for (int r = row - 1; r <= row + 1; ++r) {
                if (c != column || r != row) CellAt(c, r).VehiclePassability = 100;
            }
        }
    }

    boost::intrusive_ptr<objects::Player> own_;
};

// The order pushed in front of a load turns the truck or sends it elsewhere, and takes its
// follow link or its movement with it. Once the load is at the front again the truck drives on
// to the rifleman and takes him aboard, instead of standing for good with nothing to follow.
TEST_F(CarrierApproach, ALoadGoesOnToTheInfantryOnceAnOrderPushedInFrontOfItEnds) {
    const struct {
        const char* name;
        bool move; // a move elsewhere, else a turn on the spot
    } cases[] = {{"a turn", false}, {"a move", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto truck = OwnTruck(CellPoint(0, 1 + 3 * c.move));
        const auto rifleman = OwnSoldier(CellPoint(3, 1 + 3 * c.move));
        const auto load = Give(
            *truck, new objects::LoadCommand(23, {rifleman}, objects::order_types::kInterface));
        driver_.Run(20);
        ASSERT_EQ(load->GetState(), State::Running);
        const math::vec3 aside = truck->GetPosition() + math::vec3(0, 0, 40.0f);
        const auto inFront =
            c.move ? Give(*truck, new objects::ChangeDislocationCommand(11, {aside, 0.0f}, 0),
                          objects::AddMode::PushFront)
                   : Give(*truck, new objects::RotateCommand(14, {aside}, 0),
                          objects::AddMode::PushFront);
        RunUntilOver(inFront, kLongWait);
        ASSERT_EQ(inFront->GetState(), State::Done);
        const std::int32_t ticks = RunUntilOver(load, kLongWait);
        EXPECT_EQ(load->GetState(), State::Done) << ticks;
        EXPECT_TRUE(truck->Passengers.Contains(rifleman.get()));
        EXPECT_FALSE(truck->FollowUnit);
    }
}

// The rifleman stands where no truck gets near him. The truck drives as near as it can and
// gives the load up there, instead of setting out again and again for good; one that can get
// to him takes him aboard.
TEST_F(CarrierApproach, ALoadGivesUpInfantryNoWayLeadsTo) {
    const struct {
        const char* name;
        bool walled;
    } cases[] = {{"walled in", true}, {"in the open", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = c.walled ? 1 : 4;
        if (c.walled) WallInForVehicles(3, row);
        const auto truck = OwnTruck(CellPoint(0, row));
        const auto rifleman = OwnSoldier(CellPoint(3, row));
        const auto load = Give(
            *truck, new objects::LoadCommand(23, {rifleman}, objects::order_types::kInterface));
        const std::int32_t ticks = RunUntilOver(load, kLongWait);
        EXPECT_LT(ticks, kLongWait);
        EXPECT_EQ(load->GetState(), c.walled ? State::Failed : State::Done);
        EXPECT_EQ(truck->Passengers.Contains(rifleman.get()), !c.walled);
        EXPECT_FALSE(truck->FollowUnit);
        if (c.walled) {
            EXPECT_FALSE(truck->MovingFlags & objects::moving_flags::kMoving);
            EXPECT_GT(truck->GetPosition().x, CellPoint(0, row).x) << "it drove near first";
            EXPECT_TRUE(rifleman->IsOutside());
        }
    }
}

// The truck has nobody in its crew seats, so it never sets out for the rifleman, who has no
// order to come to it. The load gives up, instead of following him for good from where the
// truck stands.
TEST_F(CarrierApproach, ALoadOfACarrierWithoutCrewGivesUp) {
    const auto truck = OwnTruck(CellPoint(0, 1));
    const auto rifleman = OwnSoldier(CellPoint(4, 1));
    // A crew seat nobody sits in.
    truck->Crew.Capacity = 1;
    truck->Crew.Members.clear();
    ASSERT_TRUE(truck->IsCrewEmpty());
    const auto load =
        Give(*truck, new objects::LoadCommand(23, {rifleman}, objects::order_types::kInterface));
    const std::int32_t ticks = RunUntilOver(load, kLongWait);
    EXPECT_LT(ticks, kLongWait);
    EXPECT_EQ(load->GetState(), State::Failed);
    EXPECT_FALSE(truck->FollowUnit);
    EXPECT_TRUE(rifleman->IsOutside());
}

// The truck stands walled in where no infantry gets near it. The rifleman told to board walks
// as near as he can and gives the order up there, instead of following the truck for good.
TEST_F(CarrierApproach, ABoardGivesUpACarrierNoWayLeadsTo) {
    const int row = 3;
    for (int column = 0; column <= 4; ++column) {
        for (int r = row - 2; r <= row + 2; ++r) {
            if (column != 2 || r != row) CellAt(column, r).HumanPassability = 100;
        }
    }
    const auto truck = OwnTruck(CellPoint(2, row));
    const auto rifleman = OwnSoldier(CellPoint(7, row));
    rifleman->AbilityFlags |= objects::ability_flags::kCanMove | objects::ability_flags::kCanRotate;
    const auto board =
        Give(*rifleman, new objects::BoardCommand(21, {truck}, objects::order_types::kInterface));
    const std::int32_t ticks = RunUntilOver(board, kLongWait);
    EXPECT_LT(ticks, kLongWait);
    EXPECT_EQ(board->GetState(), State::Failed);
    EXPECT_FALSE(truck->Passengers.Contains(rifleman.get()));
    EXPECT_FALSE(rifleman->FollowUnit);
    EXPECT_TRUE(rifleman->IsOutside());
}

// A move pushed in front of an unload takes the truck's movement over and ends elsewhere. Once
// the unload is at the front again the truck drives on to its point and puts its passenger out
// there, instead of standing for good with nobody to answer the movement it waits for.
TEST_F(CarrierApproach, AnUnloadGoesOnToItsPointOnceAMovePushedInFrontOfItEnds) {
    const auto truck = OwnTruck(CellPoint(0, 1));
    const auto rifleman = OwnSoldier(CellPoint(0, 3));
    truck->InsertPassenger(rifleman);
    rifleman->EnterContainer(truck->GetCurrentMatrix(), truck);
    ASSERT_TRUE(truck->Passengers.Contains(rifleman.get()));
    const math::vec3 point = CellPoint(4, 1);
    const auto unload = Give(*truck, new objects::UnloadToCommand(37, {point}, 0));
    driver_.Run(20);
    ASSERT_EQ(unload->GetState(), State::Running);
    const auto inFront = Give(*truck,
                              new objects::ChangeDislocationCommand(
                                  11, {truck->GetPosition() + math::vec3(0, 0, 60.0f), 0.0f}, 0),
                              objects::AddMode::PushFront);
    RunUntilOver(inFront, kLongWait);
    ASSERT_EQ(inFront->GetState(), State::Done);
    const std::int32_t ticks = RunUntilOver(unload, kLongWait);
    EXPECT_EQ(unload->GetState(), State::Done) << ticks;
    EXPECT_EQ(truck->Passengers.GetCount(), 0);
    EXPECT_TRUE(rifleman->IsOutside());
    const math::vec3 left = truck->GetPosition() - point;
    EXPECT_LE(math::vec2(left.x, left.z).Length(), kArrival + math::EPSILON) << "at its point";
}

// The unload's point lies where no truck gets. The truck drives as near as its movement takes
// it and puts its passenger out there, or gives the unload up where it stands, instead of
// waiting for good short of the point.
TEST_F(CarrierApproach, AnUnloadShortOfAPointNoWayLeadsToEnds) {
    WallInForVehicles(3, 2);
    const auto truck = OwnTruck(CellPoint(0, 2));
    const auto rifleman = OwnSoldier(CellPoint(0, 4));
    truck->InsertPassenger(rifleman);
    rifleman->EnterContainer(truck->GetCurrentMatrix(), truck);
    const auto unload = Give(*truck, new objects::UnloadToCommand(37, {CellPoint(3, 2)}, 0));
    const std::int32_t ticks = RunUntilOver(unload, kLongWait);
    EXPECT_LT(ticks, kLongWait);
    EXPECT_GT(truck->GetPosition().x, CellPoint(0, 2).x) << "it drove near first";
    EXPECT_FALSE(truck->MovingFlags & objects::moving_flags::kMoving);
    EXPECT_EQ(unload->GetState(), State::Done);
    EXPECT_TRUE(rifleman->IsOutside());
}

// A repair truck's micro-AI drives it back home once it stands a quarter of its alarm range
// away. The unload's point becomes its home, as a move order's does: the truck drives there and
// puts its passenger out, instead of being driven home again and again on its way.
TEST_F(CarrierApproach, ASupplyTrucksUnloadFarFromItsHomeEndsAtItsPoint) {
    unit_testing::UnitWorld::TruckDesc().SupplyType = 2;
    unit_testing::UnitWorld::TruckDesc().AlarmRange = 40.0f;
    const auto truck = OwnTruck(CellPoint(0, 1));
    truck->SetDislocation(truck->GetPosition());
    truck->CheckSupplyTimeout = 0;
    const auto rifleman = OwnSoldier(CellPoint(0, 3));
    truck->InsertPassenger(rifleman);
    rifleman->EnterContainer(truck->GetCurrentMatrix(), truck);
    const math::vec3 point = CellPoint(4, 1);
    const auto unload = Give(*truck, new objects::UnloadToCommand(37, {point}, 0));
    const std::int32_t ticks = RunUntilOver(unload, kLongWait);
    EXPECT_EQ(unload->GetState(), State::Done) << ticks;
    EXPECT_TRUE(rifleman->IsOutside());
    const math::vec3 left = truck->GetPosition() - point;
    EXPECT_LE(math::vec2(left.x, left.z).Length(), kArrival + math::EPSILON) << "at its point";
}

} // namespace
