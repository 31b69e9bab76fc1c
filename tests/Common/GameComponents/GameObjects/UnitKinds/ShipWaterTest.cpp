/*
 * Drives single movement steps of a ship on a grid whose water depths the tests rewrite cell by
 * cell. The first tests ask for passability, step costs and estimates; the next ones set paths and
 * look at the points that remain. The later ones put the ship into a moving state, call the
 * matching ProcessMoving method once per step and read speed, way point and state from the next
 * state. Depths, descriptors and nearby units are shared within a test, so helpers and cases put
 * back or overwrite what they change before the following case runs.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/ShipDesc.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Harbor.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/Units/PathWorld.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/MapTestSupport.h"
#include "Common/GameComponents/Map/Path.h"
#include "Common/GameComponents/Models/Model.h"
#include "SeaAirWorld.h"
#include "ShipWaterWorld.h"

#include <gtest/gtest.h>

// A ship on a small water grid: what it answers the path search, the paths it keeps, and the
// water under its bow.
namespace {

using objects::Ship;
using sea_air_testing::SeaAirWorld;

class ShipWater : public ship_testing::ShipWaterWorld {};

TEST_F(ShipWater, OnlyTheDepthDecidesWhereAShipMayGo) {
    const auto ship = PlaceShip(2, 2);
    CellAt(3, 2).WaterDepth = 200; // as deep as the ship draws: too shallow
    CellAt(4, 2).WaterDepth = 201;
    CellAt(4, 4).VehiclePassability = 100;
    // The comparison is strict: at a draught of 200 a depth of 200 is refused and 201 is enough.
    EXPECT_FALSE(ship->IsCellAccessible(CellAt(3, 2)));
    EXPECT_TRUE(ship->IsCellAccessible(CellAt(4, 2)));
    EXPECT_TRUE(ship->IsCellPassable(CellAt(4, 4)));
    // Passability ignores the depth: the cell refused as inaccessible above still counts as
    // passable, and so does the one with a changed VehiclePassability.
    EXPECT_TRUE(ship->IsCellPassable(CellAt(3, 2)));

    // One step from cell (0, 0) to (1, 0) with the given depths; "first" marks the step that
    // leaves the start of the search.
    struct Case {
        const char* what;
        int startDepth, targetDepth;
        bool first, passes;
    };
    // Past the start only the target's depth counts, so 100 to 300 passes and 500 to 150 does not.
    // On the first step a stranded ship may go wherever it gets no shallower (100 to 100 passes,
    // 100 to 50 fails), while a ship starting in deep water passes even into a depth of 50.
    const Case cases[] = {
        {"deep water", 500, 500, false, true},
        {"into water too shallow", 500, 150, false, false},
        {"stranded, not from the start", 100, 300, false, true},
        {"stranded start, shallower", 100, 50, true, false},
        {"stranded start, as deep", 100, 100, true, true},
        {"stranded start, deeper", 100, 300, true, true},
        {"deep start, into the shallows", 500, 50, true, true},
    };
    for (const Case& c : cases) {
        CellAt(0, 0).WaterDepth = c.startDepth;
        CellAt(1, 0).WaterDepth = c.targetDepth;
        EXPECT_EQ(Passes(*ship, 0, 0, 1, 0, c.first), c.passes) << c.what;
    }
}

// The cost is a function and not a number, so the changes a case makes to the world happen only
// when its turn comes.
struct CostCase {
    const char* what;
    std::function<std::int32_t()> cost;
    std::int32_t expected;
};

TEST_F(ShipWater, OneTableOfStepCostsAndEstimates) {
    // The ship stands at (2, 2), its bow along +x; 5 radii reach the side cells (2, 1) and
    // (2, 3), 10 radii the diagonal ones for estimates. Cells are 40 apart.
    const auto ship = PlaceShip(2, 2);
    const auto other = PlaceShip(4, 0);
    // The first two players share the second number, 3, and the third has 4; this is what
    // separates the ally's path from the enemy's in the cases below.
    const auto ally = object_testing::ObjectWorld::AddPlayer(1, 3);
    const auto friendOf = object_testing::ObjectWorld::AddPlayer(2, 3);
    const auto enemy = object_testing::ObjectWorld::AddPlayer(3, 4);
    ship->SetPlayer(ally);
    // Costs the step from (4, 1) into (4, 0), the cell where the other ship stands. NearbyUnits is
    // filled just for this one call, so the other ship does not weigh on the cases that follow.
    const auto withOther = [&](std::int32_t state) {
        other->NextUnitStateRef().MovingState = state;
        ship->NearbyUnits = {other};
        const std::int32_t cost = Step(*ship, 4, 1, 4, 0);
        ship->NearbyUnits.clear();
        return cost;
    };
    // The other ship stays at (4, 0) while its path ends in (5, 4), the cell being entered, so a
    // surcharge here comes from the path and not from the hull. The path is dropped again
    // afterwards.
    const auto onPathOf = [&](const boost::intrusive_ptr<objects::Player>& owner) {
        other->SetPlayer(owner);
        other->NextUnitStateRef().MovingState = objects::UMS_Moving;
        other->SetPath(path_testing::PathThrough({CellPoint(5, 0), CellPoint(5, 4)}));
        ship->NearbyUnits = {other};
        const std::int32_t cost = Step(*ship, 5, 5, 5, 4);
        ship->NearbyUnits.clear();
        other->SetPath(nullptr);
        return cost;
    };
    // A straight step costs 10 and a diagonal one 14, with surcharges on top: 500 beside the hull
    // or in the unfavoured first direction, 2000 for a halted or braking ship, 1000 for a moving
    // one, 50 for an ally's path. The estimate for one cell is 400; beside the hull it is 100
    // times that, 40000, astern twice as much again, 80000, and after three retries three times
    // that, 240000.
    const std::vector<CostCase> cases = {
        {"straight, far from the hull", [&] { return Step(*ship, 4, 4, 5, 4); }, 10},
        {"diagonal", [&] { return Step(*ship, 4, 4, 5, 5); }, 14},
        {"ahead of the hull", [&] { return Step(*ship, 4, 2, 3, 2); }, 10},
        {"beside the hull", [&] { return Step(*ship, 2, 4, 2, 3); }, 510},
        {"first step ahead", [&] { return FirstStep(*ship, 2, 2, 3, 2); }, 10},
        {"first step astern", [&] { return FirstStep(*ship, 2, 2, 1, 2); }, 510},
        {"first step ahead from shallows",
         [&] {
             // Shallows under the start turn the preference round: ahead now costs 10 + 500 and
             // astern just 10. The depth is put back because later cases use the same cell.
             CellAt(2, 2).WaterDepth = 50;
             const std::int32_t cost = FirstStep(*ship, 2, 2, 3, 2);
             CellAt(2, 2).WaterDepth = 500;
             return cost;
         },
         510},
        {"first step astern from shallows",
         [&] {
             CellAt(2, 2).WaterDepth = 50;
             const std::int32_t cost = FirstStep(*ship, 2, 2, 1, 2);
             CellAt(2, 2).WaterDepth = 500;
             return cost;
         },
         10},
        {"first step ahead for a fast reverser",
         [&] {
             // The descriptor belongs to the ship kind and not to this ship, so the coefficient
             // has to be written back before the next case.
             auto& desc = dynamic_cast<objects::ShipDesc&>(SeaAirWorld::Desc(SeaAirWorld::kShip));
             desc.BackMovingSpeedCoef = -0.7f;
             const std::int32_t cost = FirstStep(*ship, 2, 2, 3, 2);
             desc.BackMovingSpeedCoef = 0.8f;
             return cost;
         },
         510},
        {"into a halted ship", [&] { return withOther(objects::UMS_Stopped); }, 2010},
        {"into a braking ship", [&] { return withOther(objects::UMS_Braking); }, 2010},
        {"into a ship under way", [&] { return withOther(objects::UMS_Moving); }, 1010},
        {"onto an ally's path", [&] { return onPathOf(friendOf); }, 60},
        {"onto an enemy's path", [&] { return onPathOf(enemy); }, 10},
        {"estimate far from the hull", [&] { return Estimate(*ship, 4, 5, 5, 5); }, 400},
        {"estimate beside the hull", [&] { return Estimate(*ship, 2, 4, 2, 3); }, 40000},
        {"estimate astern beside the hull", [&] { return Estimate(*ship, 1, 4, 1, 3); }, 80000},
        {"estimate astern after three retries",
         [&] {
             ship->PathRetryCount = 3;
             const std::int32_t cost = Estimate(*ship, 1, 4, 1, 3);
             ship->PathRetryCount = 0;
             return cost;
         },
         240000},
    };
    for (const CostCase& c : cases)
        EXPECT_EQ(c.cost(), c.expected) << c.what;
}

TEST_F(ShipWater, PathsAreThinnedByThePathStepAndCloseTheTrap) {
    const auto ship = PlaceShip(2, 2);
    ASSERT_EQ(ship->PathStep, 2) << "a radius under a cell still steps by 2";
    const objects::ShipDesc& desc = ship->GetShipDesc();
    const std::vector<math::vec3> six = {CellPoint(0, 0), CellPoint(1, 0), CellPoint(2, 0),
                                         CellPoint(3, 0), CellPoint(4, 0), CellPoint(5, 0)};
    // Reads the path through the pointer without a check, so it may be called only while the ship
    // has a path.
    const auto positions = [&] {
        std::vector<math::vec3> kept;
        for (const map::PathPoint& point : ship->GetPathRef()->GetPoints())
            kept.push_back(point.Position);
        return kept;
    };

    // Opening shows Trap02Group; the SetPath call below has to swap it for Trap01Group without any
    // explicit closing.
    ship->SetTrapOpened(true);
    EXPECT_TRUE(ship->GetModel().IsGroupVisible(desc.Trap02Group));
    // A step of 2 over the indices 0 to 5 keeps 0, 2 and 4; the end, 5, then takes the place of 4.
    ship->SetPath(path_testing::PathThrough(six));
    EXPECT_EQ(positions(), (std::vector<math::vec3>{six[0], six[2], six[5]}))
        << "the last kept point becomes the path's end";
    EXPECT_FALSE(ship->TrapOpened);
    EXPECT_TRUE(ship->GetModel().IsGroupVisible(desc.Trap01Group));
    EXPECT_FALSE(ship->GetModel().IsGroupVisible(desc.Trap02Group));

    // With five points the step lands on the end by itself, so 0, 2 and 4 stay as they are.
    ship->SetPath(path_testing::PathThrough({six[0], six[1], six[2], six[3], six[4]}));
    EXPECT_EQ(positions(), (std::vector<math::vec3>{six[0], six[2], six[4]}));
    ship->SetPath(path_testing::PathThrough({six[0]}));
    EXPECT_EQ(positions(), (std::vector<math::vec3>{six[0]}));

    // The harbor state must be set before the path, because the points are thinned while SetPath
    // runs.
    static_cast<objects::ShipState&>(ship->NextStateRef()).ShipHarborState =
        objects::SHS_DockingWaypoints;
    ship->SetPath(path_testing::PathThrough(six));
    EXPECT_EQ(positions(), six) << "a docking path is kept whole";
}

TEST_F(ShipWater, ShallowsUnderTheBowHalveTheSpeedsAndStopAMovingShip) {
    // The bow probe of the ship at (2, 2) falls into (3, 2), reversing into (1, 2).
    const auto ship = PlaceShip(2, 2);
    // Runs one braking step with the given column of row 2 made shallow and returns the speed and
    // turn speed afterwards. Both speeds are reset on each call, so halvings do not add up from
    // one call to the next.
    const auto braking = [&](int shallowColumn, bool reversing) {
        CellAt(shallowColumn, 2).WaterDepth = 99; // under half the draught
        objects::UnitState& next = ship->NextUnitStateRef();
        next.MovingState = objects::UMS_Braking;
        next.CurrentSpeed = 1.0f;
        next.CurrentTurnSpeed = 0.2f;
        ship->MovingFlags = reversing ? objects::moving_flags::kAlternativeTraces : 0u;
        // Cleared beforehand, so that finding the flag set after the call shows that this step
        // raised it.
        ship->GameObjectFlags &= ~objects::object_flags::kStateChanged;
        ship->ProcessMovingBraking(0.0f, 0.0f);
        CellAt(shallowColumn, 2).WaterDepth = 500;
        return std::make_pair(next.CurrentSpeed, next.CurrentTurnSpeed);
    };
    EXPECT_EQ(braking(3, false), std::make_pair(0.5f, 0.1f));
    // Has to be read before the next call of the helper, which clears the flag again.
    EXPECT_TRUE(ship->GameObjectFlags & objects::object_flags::kStateChanged);
    EXPECT_EQ(braking(3, true), std::make_pair(1.0f, 0.2f)) << "the stern looks behind";
    EXPECT_EQ(braking(1, true), std::make_pair(0.5f, 0.1f));
    // Column 4 lies beyond the probe, so shallows there leave both speeds alone.
    EXPECT_EQ(braking(4, false), std::make_pair(1.0f, 0.2f));

    // Under way the ship stops, unless it follows a harbor's way points.
    CellAt(3, 2).WaterDepth = 99;
    // The speed is halved in both rounds; just the state that follows differs, braking for a free
    // ship and a new path search for one on way points.
    for (const std::int32_t harborState : {objects::SHS_Free, objects::SHS_DockingWaypoints}) {
        static_cast<objects::ShipState&>(ship->NextStateRef()).ShipHarborState = harborState;
        objects::UnitState& next = ship->NextUnitStateRef();
        next.MovingState = objects::UMS_Moving;
        next.CurrentSpeed = 1.0f;
        ship->MovingFlags = objects::moving_flags::kMoving;
        ship->ProcessMovingMoving(0.0f, 30.0f);
        EXPECT_EQ(next.CurrentSpeed, 0.5f) << harborState;
        EXPECT_EQ(next.MovingState, harborState == objects::SHS_Free ? objects::UMS_Braking
                                                                     : objects::UMS_Pathfinding)
            << harborState;
    }
}

TEST_F(ShipWater, AHarborsWayPointsAreTakenInTurnWithAShrinkingTolerance) {
    // Two way points: with three points left the tolerance is 4 x 3 / 2 = 6, with one 2.
    const auto ship = PlaceShip(2, 2);
    const auto harbor = SeaAirWorld::Make<objects::Harbor>(SeaAirWorld::kHarbor, CellPoint(5, 5));
    placed_.push_back(harbor);
    ASSERT_EQ(harbor->GetHarborDesc().WaypointCount, 2);
    ship->SetParent(harbor);
    // A missing path counts as 0 points, so the last check holds also when the path has been
    // dropped.
    const auto points = [&] { return ship->GetPathRef() ? ship->GetPathRef()->GetCount() : 0; };
    // Without this state the three points would be thinned to two, and the tolerances below would
    // not match.
    static_cast<objects::ShipState&>(ship->NextStateRef()).ShipHarborState =
        objects::SHS_DockingWaypoints;
    ship->MovingFlags |= objects::moving_flags::kMoving;
    ship->SetPath(path_testing::PathThrough({CellPoint(3, 2), CellPoint(4, 2), CellPoint(5, 2)}));

    ship->ProcessMovingSlowdown(0.0f, 6.1f);
    EXPECT_EQ(points(), 3);
    // The limit is inclusive: 6.1 left the point in place, 6.0 takes it.
    ship->ProcessMovingSlowdown(0.0f, 6.0f);
    EXPECT_EQ(points(), 2);
    EXPECT_EQ(ship->NextUnitState().Waypoint, CellPoint(4, 2));
    // Two points are left, so the tolerance is now 4 x 2 / 2 = 4.
    ship->ProcessMovingSlowdown(0.0f, 4.0f);
    EXPECT_EQ(points(), 1);
    EXPECT_EQ(ship->NextUnitState().Waypoint, CellPoint(5, 2));
    ship->ProcessMovingSlowdown(0.0f, 2.1f);
    EXPECT_EQ(points(), 1);
    ship->ProcessMovingSlowdown(0.0f, 2.0f);
    EXPECT_EQ(points(), 0) << "the last way point reached, the ship stops";
    EXPECT_EQ(ship->NextUnitState().MovingState, objects::UMS_Braking);
    ship->SetParent(nullptr);
}

TEST_F(ShipWater, AnAcceleratingShipFollowsItsPathByTheArrivalDistance) {
    const auto ship = PlaceShip(2, 2);
    ship->MovingFlags |= objects::moving_flags::kMoving;
    static_cast<objects::ShipState&>(ship->NextStateRef()).ShipHarborState =
        objects::SHS_DockingWaypoints; // kept whole
    ship->SetPath(path_testing::PathThrough({CellPoint(3, 2), CellPoint(4, 2)}));
    ship->ProcessMovingAccelerating(0.0f, 4.1f);
    ASSERT_EQ(ship->GetPathRef()->GetCount(), 2);
    // Arrival counts from a distance of exactly 4; at 4.1 both points were still there.
    ship->ProcessMovingAccelerating(0.0f, 4.0f);
    EXPECT_EQ(ship->GetPathRef()->GetCount(), 1);
    EXPECT_EQ(ship->NextUnitState().Waypoint, CellPoint(4, 2));
    // Reaching the last point removes the path altogether, so the pointer is null and not an empty
    // path.
    ship->ProcessMovingAccelerating(0.0f, 1.0f);
    EXPECT_FALSE(ship->GetPathRef());
    EXPECT_EQ(ship->NextUnitState().MovingState, objects::UMS_Braking);
}

TEST_F(ShipWater, PathfindingStopsNearTheGoalAndWaitsTheDelayWithoutAPath) {
    const auto ship = PlaceShip(2, 2);
    objects::UnitState& next = ship->NextUnitStateRef();
    ship->MovingFlags |= objects::moving_flags::kMoving;
    next.MovingState = objects::UMS_Pathfinding;
    // The goal lies 9.9 from the ship's centre, which is close enough to end the trip at once.
    next.RouteDestination = CellPoint(2, 2) + math::vec3(9.9f, 0.0f, 0.0f);
    ship->ProcessMovingPathfinding(0.0f, 0.0f);
    EXPECT_EQ(next.MovingState, objects::UMS_Braking) << "within the bounding radius";

    // Stranded in a pool with dry land around: no path, a wait of "PathfindDelay" + 0..3 ticks.
    for (int column = 0; column < 6; ++column)
        for (int row = 0; row < 6; ++row)
            CellAt(column, row).WaterDepth = column == 2 && row == 2 ? 100 : 0;
    ship->MovingFlags |= objects::moving_flags::kMoving;
    next.MovingState = objects::UMS_Pathfinding;
    // The far corner is out of reach: the pool is 100 deep and its neighbours 0, and a stranded
    // ship cannot take its first step into shallower water.
    next.RouteDestination = CellPoint(5, 5);
    // Remembered so that the check below measures the increase from this one attempt, whatever the
    // count was before.
    const std::int32_t retries = ship->PathRetryCount;
    ship->ProcessMovingPathfinding(0.0f, 0.0f);
    EXPECT_EQ(ship->PathRetryCount, retries + 1);
    EXPECT_FALSE(ship->GetPathRef());
    EXPECT_EQ(next.MovingState, objects::UMS_PathfindingFailed);
    // PathRetryTick is an absolute tick; taking off the current epoch gives the length of the
    // wait. Its random part, 0 to 3, is why a range is checked and not one value.
    const std::int32_t wait = ship->PathRetryTick - next.Epoch;
    const std::int32_t delay = ship->GetUnitDesc().PathfindDelay;
    EXPECT_GE(wait, delay);
    EXPECT_LE(wait, delay + 3);
}

TEST_F(ShipWater, WhileDockingAShipRamsSmallerShipsInItsWay) {
    const auto ship = PlaceShip(2, 2);
    auto& truck = unit_testing::UnitWorld::TruckDesc();
    truck.BoundingBox = math::box({}, {2.0f, 1.0f, 1.0f});
    objects::Transformation place;
    place.SetPosition(CellPoint(2, 2) + math::vec3(20.0f, 0.0f, 0.0f));
    // Create returns a pointer to a base type, hence the cast. The new intrusive_ptr takes its own
    // reference before the temporary result goes away at the end of the statement, so the boat
    // stays alive.
    const auto boat = boost::intrusive_ptr<path_testing::PwShip>(static_cast<path_testing::PwShip*>(
        path_testing::PwShip::Create(unit_testing::UnitWorld::kTruck,
                                     ++managers::ObjectManager::Instance().ObjectIds, place)
            .get()));
    map_.RegisterObject(boat);
    boat->Activate();
    placed_.push_back(boat);

    struct Case {
        const char* what;
        std::int32_t harborState;
        float boatRadius;
        std::size_t hits;
    };
    // The boat is hit only while the ship is docking or undocking, and only if its radius is
    // smaller: 3 gives one hit, an equal 10 gives none.
    const Case cases[] = {
        {"sailing freely", objects::SHS_Free, 3.0f, 0},
        {"docked", objects::SHS_Docked, 3.0f, 0},
        {"docking past a smaller ship", objects::SHS_DockingWaypoints, 3.0f, 1},
        {"undocking past a smaller ship", objects::SHS_Undocking, 3.0f, 1},
        {"docking past one as big: the ramming is the ship's own", objects::SHS_DockingWaypoints,
         10.0f, 0},
    };
    for (const Case& c : cases) {
        // The radius sits in the descriptor, so changing it there resizes the boat that is already
        // on the map.
        truck.BoundingRadius = c.boatRadius;
        boat->HitBy.clear();
        // Reset for each case, so that a tick left by the previous check cannot hold this one
        // back.
        ship->NextObstacleTick = 0;
        static_cast<objects::ShipState&>(ship->NextStateRef()).ShipHarborState = c.harborState;
        ship->CheckCollisions();
        EXPECT_EQ(boat->HitBy.size(), c.hits) << c.what;
    }
}

} // namespace
