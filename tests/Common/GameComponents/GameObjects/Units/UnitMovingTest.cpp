// The moving state machine of a unit driven tick by tick: arrival, failures, reversing,
// turning, suspension, the controllers, fuel, blocking, deep water, the map's edge and a move
// order from where no way leads on or that comes no nearer.
#include <cmath>
#include <vector>

#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Units/PathGeometry.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/Zone.h"
#include "MovingWorld.h"

namespace {

using moving_testing::MovingWorld;
using path_testing::PwVehicle;
namespace ms = objects::moving_flags;

class UnitMoving : public MovingWorld {};

TEST_F(UnitMoving, ArrivalDistancesAndTheWidenedCircle) {
    const math::vec3 here = CellPoint(1, 1);
    const auto unit = Truck(here);
    unit->StartMoving(here + math::vec3(2.0f, 0, 0), 0.0f, true);
    EXPECT_FLOAT_EQ(unit->DistanceToDest, kArrival) << "the desc's minimum";
    driver_.Step();
    EXPECT_EQ(StateOf(*unit), objects::UMS_Braking) << "stopped in Accelerating at once";
    EXPECT_TRUE(Arrived(*unit));
    EXPECT_FALSE(unit->MovingFlags & ms::kMoving);

    unit->StartMoving(here + math::vec3(100.0f, 0, 0), 45.0f, false);
    EXPECT_FLOAT_EQ(unit->DistanceToDest, 45.0f) << "a longer distance is kept";

    // Each failed attempt widens the circle by one arrival distance.
    objects::UnitState& next = unit->NextUnitStateRef();
    next.RouteDestination = here + math::vec3(100.0f, 0, 0);
    unit->PathRetryCount = 1;
    EXPECT_FALSE(unit->ArrivedNear(next));
    unit->PathRetryCount = 2;
    EXPECT_TRUE(unit->ArrivedNear(next)) << "3 x 45 > 100";
}

TEST_F(UnitMoving, TheFifthFailedPathRequestFailsTheMovement) {
    // Walled in: every cell but its own is closed to vehicles.
    for (int column = 0; column < kDimension; ++column)
        for (int row = 0; row < kDimension; ++row)
            if (column != 1 || row != 1) CellAt(column, row).VehiclePassability = 100;
    const auto unit = Truck(CellPoint(1, 1));
    unit->StartMoving(CellPoint(5, 5), 0.0f, true);
    unit->NextUnitStateRef().MovingState = objects::UMS_Pathfinding;
    for (int attempt = 1; attempt <= 4; ++attempt) {
        unit->ProcessMovingPathfinding(0.0f, 0.0f);
        EXPECT_EQ(StateOf(*unit), objects::UMS_PathfindingFailed) << attempt;
        EXPECT_EQ(unit->PathRetryCount, attempt);
        EXPECT_TRUE(unit->MovingFlags & ms::kMoving);
        unit->NextUnitStateRef().MovingState = objects::UMS_Pathfinding;
    }
    unit->ProcessMovingPathfinding(0.0f, 0.0f);
    EXPECT_EQ(StateOf(*unit), objects::UMS_Braking);
    EXPECT_TRUE(Failed(*unit));
    EXPECT_FALSE(unit->MovingFlags & ms::kMoving);
}

TEST_F(UnitMoving, AUnitReversesToANearDestinationBehindIt) {
    unit_testing::UnitWorld::TruckDesc().BoundingRadius = 5.0f; // near: within 50
    const math::vec3 here = CellPoint(3, 2);
    const auto unit = Truck(here);
    objects::UnitState& next = unit->NextUnitStateRef();
    const math::vec3 behind = here - math::vec3(45.0f, 0, 0);
    unit->StartMoving(behind, 0.0f, false);
    const map::PathPtr path = PathThrough({behind});
    unit->SetPath(path);
    unit->StartAlongPath(next, path, true);
    ASSERT_TRUE(unit->MovingFlags & ms::kAlternativeTraces);
    EXPECT_EQ(StateOf(*unit), objects::UMS_Moving);

    driver_.Step();
    EXPECT_FLOAT_EQ(unit->NextUnitState().RequiredSpeed, -0.4f) << "0.8 x the terrain's 0.5";
    EXPECT_FLOAT_EQ(unit->NextUnitState().CurrentSpeed, -0.1f);
    driver_.Step();
    EXPECT_FLOAT_EQ(unit->NextUnitState().CurrentSpeed, -0.18f) << "backing accelerates at 0.8";
    EXPECT_LT(PositionOf(*unit).x, here.x) << "it moved backward";
    EXPECT_NEAR(unit->NextState().Transformation.GetHeading(), 0.0f, 1e-5f) << "without turning";
}

struct TurnCase {
    const char* what;
    float degrees; // of the waypoint from the heading, toward -z
    bool allRound;
    std::int32_t state;
};

TEST_F(UnitMoving, StartingTurnsFirstBeyondTheDescsAngle) {
    const std::vector<TurnCase> cases = {
        {"30 degrees", 30.0f, false, objects::UMS_Moving},
        {"70 degrees", 70.0f, false, objects::UMS_Turning},
        {"all-round, 70 degrees", 70.0f, true, objects::UMS_Moving},
        {"all-round, 75 degrees", 75.0f, true, objects::UMS_Turning},
    };
    objects::VehicleDesc& desc = unit_testing::UnitWorld::TruckDesc();
    for (const TurnCase& test : cases) {
        SCOPED_TRACE(test.what);
        desc.FullTurn = test.allRound;
        desc.AngleToDestination = test.allRound ? math::PI : 0.35f * math::PI;
        const math::vec3 here = CellPoint(2, 3);
        const auto unit = Truck(here);
        const float radians = test.degrees * math::PI / 180.0f;
        const math::vec3 goal = here + math::vec3(std::cos(radians), 0, -std::sin(radians)) * 60.f;
        unit->StartMoving(goal, 0.0f, false);
        unit->NextUnitStateRef().MovingState = objects::UMS_Accelerating;
        unit->ProcessMovingAccelerating(0.0f, 0.0f);
        EXPECT_EQ(StateOf(*unit), test.state);
        Remove(unit);
    }
}

TEST_F(UnitMoving, OnlyAWaypointToThePositiveSideStopsADrivingUnitToTurn) {
    const math::vec3 here = CellPoint(2, 2);
    for (const float sign : {1.0f, -1.0f}) {
        const auto unit = Truck(here);
        objects::UnitState& next = unit->NextUnitStateRef();
        const map::PathPtr path = PathThrough({here + math::vec3(50.0f, 0, 0)});
        unit->SetPath(path);
        unit->StartMoving(here + math::vec3(50.0f, 0, 0), 0.0f, false);
        unit->StartAlongPath(next, path, true);
        ASSERT_EQ(StateOf(*unit), objects::UMS_Moving);
        unit->ProcessMovingMoving(sign * 0.4f * math::PI, 50.0f);
        EXPECT_EQ(StateOf(*unit), sign > 0 ? objects::UMS_Turning : objects::UMS_Moving) << sign;
        Remove(unit);
    }
}

TEST_F(UnitMoving, SuspensionNestsAndReportsAtOnce) {
    const math::vec3 here = CellPoint(1, 1);
    const auto unit = Truck(here);
    unit->StartMoving(CellPoint(4, 1), 0.0f, true);
    driver_.Step();
    ASSERT_TRUE(unit->MovingFlags & ms::kMoving);

    unit->Suspend();
    EXPECT_TRUE(Failed(*unit)) << "result 5 before the unit has stopped";
    EXPECT_FALSE(unit->Callbacks & objects::callback_kinds::kMoving);
    unit->Suspend();
    driver_.Run(20);
    EXPECT_TRUE(unit->MovingFlags & ms::kSuspended);
    EXPECT_FLOAT_EQ(unit->NextUnitState().CurrentSpeed, 0.0f);

    unit->Resume();
    driver_.Run(3);
    EXPECT_TRUE(unit->MovingFlags & ms::kSuspended) << "one resume of two";
    unit->Resume();
    driver_.Step();
    EXPECT_FALSE(unit->MovingFlags & (ms::kSuspended | ms::kResuming));
    EXPECT_NE(StateOf(*unit), objects::UMS_Stopped) << "looks for its path again";
    EXPECT_TRUE(unit->MovingFlags & ms::kMoving);
}

TEST_F(UnitMoving, TheControllers) {
    const math::vec3 here = CellPoint(2, 2);
    const auto unit = Truck(here);
    objects::UnitState& next = unit->NextUnitStateRef();
    next.CurrentSpeed = 0.3f;
    next.CurrentTurnSpeed = 0.02f;
    next.SetWaypoint(here);
    EXPECT_FLOAT_EQ(unit->UpdateSpeed(next), 0.0f);
    EXPECT_FLOAT_EQ(next.CurrentSpeed, 0.3f) << "at the waypoint nothing changes";
    EXPECT_EQ(PositionOf(*unit), here);

    // The dead zone: a driving unit leaves a small angle be, a standing one turns.
    const objects::UnitDesc& desc = unit->GetUnitDesc();
    const float small = 0.4f * desc.TurnAcceleration;
    const math::vec3 target = here + math::vec3(std::cos(small), 0, -std::sin(small)) * 10.0f;
    next.SetWaypoint(target);
    next.MaxTurnSpeed = desc.MaxTurnSpeed;
    next.CurrentTurnSpeed = 0.0f;
    unit->MovingFlags &= ~ms::kTurnStop;
    EXPECT_NEAR(unit->UpdateTurn(next), small, 1e-5f);
    EXPECT_FLOAT_EQ(next.RequiredTurnSpeed, 0.0f);
    next.CurrentSpeed = 0.0f;
    unit->UpdateTurn(next);
    EXPECT_NEAR(next.RequiredTurnSpeed, 0.3f * small, 1e-6f);

    // A turn that would pass its target lands on it.
    next.CurrentTurnSpeed = 0.05f;
    unit->MovingFlags |= ms::kSteering;
    unit->UpdateTurn(next);
    EXPECT_NEAR(objects::Unit::GetAngleTo(next, target, 0.5f), 0.0f, 1e-5f);
    EXPECT_TRUE(unit->MovingFlags & ms::kTurnedThisTick);
}

TEST_F(UnitMoving, WithoutTurnOrAccelerationTheUnitMakesNoProgress) {
    objects::VehicleDesc& desc = unit_testing::UnitWorld::TruckDesc();
    desc.TurnAcceleration = 0.0f;
    desc.MaxTurnSpeed = 0.0f;
    desc.TerrainDescriptors[0].MaxAcceleration = 0.0f;
    const math::vec3 here = CellPoint(1, 1);
    const auto unit = Truck(here);
    unit->StartMoving(CellPoint(4, 4), 0.0f, true);
    driver_.Run(40);
    const objects::UnitState& next = unit->NextUnitState();
    EXPECT_TRUE(std::isfinite(next.CurrentSpeed) && std::isfinite(next.CurrentTurnSpeed));
    EXPECT_EQ(PositionOf(*unit), here);
    EXPECT_TRUE(unit->MovingFlags & ms::kMoving) << "still ordered to move";
}

TEST_F(UnitMoving, FuelIsTakenEveryTenthTickAndLowFuelIsReportedOnce) {
    objects::VehicleDesc& desc = unit_testing::UnitWorld::TruckDesc();
    desc.Fuel = 0;
    const auto unit = Truck(CellPoint(1, 1));
    unit->Fuel = 0.0f;
    unit->SetTracksFlag();
    EXPECT_TRUE(unit->UpdateFuelConsumption()) << "a desc without fuel";
    EXPECT_FALSE(unit->FireFlags & objects::fire_flags::kLowFuelReported);

    desc.Fuel = 100;
    desc.FuelRate = 2.0f;
    desc.CriticalSupplying = 5;
    unit->Fuel = 7.0f;
    unit->SetTracksFlag();
    unit->FuelCountdown = 1;
    EXPECT_TRUE(unit->UpdateFuelConsumption());
    EXPECT_FLOAT_EQ(unit->Fuel, 5.0f);
    EXPECT_TRUE(unit->FireFlags & objects::fire_flags::kLowFuelReported);
    for (int tick = 0; tick < 9; ++tick)
        unit->UpdateFuelConsumption();
    EXPECT_FLOAT_EQ(unit->Fuel, 5.0f) << "nine ticks take nothing";
    unit->UpdateFuelConsumption();
    EXPECT_FLOAT_EQ(unit->Fuel, 3.0f);
}

TEST_F(UnitMoving, RunningDryStopsTheUnitOnce) {
    objects::VehicleDesc& desc = unit_testing::UnitWorld::TruckDesc();
    desc.Fuel = 100;
    const auto unit = Truck(CellPoint(1, 1));
    unit->Fuel = 1.0f;
    unit->AbilityFlags |= objects::ability_flags::kCanMove | objects::ability_flags::kCanRotate;
    unit->StartMoving(CellPoint(4, 1), 0.0f, true);
    EXPECT_FALSE(unit->ConsumeFuel(5.0f));
    EXPECT_FALSE(unit->MovingFlags & ms::kMoving);
    EXPECT_FALSE(unit->AbilityFlags & objects::ability_flags::kCanMove);
    EXPECT_TRUE(unit->FireFlags & objects::fire_flags::kOutOfFuelHandled);
    // Dry again: handled already, the unit is not stopped a second time.
    unit->AbilityFlags |= objects::ability_flags::kCanMove;
    EXPECT_FALSE(unit->ConsumeFuel(1.0f));
    EXPECT_TRUE(unit->AbilityFlags & objects::ability_flags::kCanMove);
}

TEST_F(UnitMoving, ABlockedUnitRechecksOnItsTicksAndGivesUp) {
    // No way round the truck in the way: every other cell is closed to vehicles.
    for (int column = 0; column < kDimension; ++column)
        for (int row = 0; row < kDimension; ++row)
            if (column != 1 || row != 2) CellAt(column, row).VehiclePassability = 100;
    const math::vec3 here = CellPoint(1, 2);
    const auto unit = Truck(here);
    const auto blocker = Truck(here + math::vec3(12.0f, 0, 0));
    objects::UnitState& next = unit->NextUnitStateRef();
    unit->StartMoving(CellPoint(5, 2), 0.0f, true);
    const map::PathPtr path = PathThrough({here + math::vec3(12.0f, 0, 0), CellPoint(3, 2)});
    unit->SetPath(path);
    next.SetWaypoint(path->GetPoints().front().Position);
    next.MovingState = objects::UMS_PathBlocked;
    unit->MovingFlags |= ms::kSpeedStop | ms::kTurnStop;
    const std::int32_t start = next.Epoch;
    unit->BlockedUntilTick = start + 25;

    // Only on ticks where tick + id is a multiple of ten.
    int rechecks = 0;
    int firstRecheck = -1;
    for (std::int32_t tick = start + 1; tick <= start + 40; ++tick) {
        next.Epoch = tick;
        const std::int32_t before = unit->PathRetryCount;
        unit->ProcessMovingPathBlocked(0.0f, 0.0f);
        if (unit->PathRetryCount != before) {
            ++rechecks;
            EXPECT_EQ((tick + unit->Id) % 10, 0) << tick;
            if (firstRecheck < 0) firstRecheck = tick;
        }
        if (!(unit->MovingFlags & ms::kMoving)) {
            EXPECT_GT(tick, unit->BlockedUntilTick) << "gave up once past BlockedUntilTick";
            break;
        }
    }
    EXPECT_GE(rechecks, 2);
    EXPECT_TRUE(Failed(*unit));
    EXPECT_EQ(StateOf(*unit), objects::UMS_Braking);

    // Free again: the recheck drives on.
    Remove(blocker);
    unit->StartMoving(CellPoint(4, 2), 0.0f, true);
    unit->SetPath(PathThrough({CellPoint(2, 2), CellPoint(3, 2)}));
    next.MovingState = objects::UMS_PathBlocked;
    next.Epoch = firstRecheck + 10;
    unit->NextObstacleTick = 0;
    unit->ProcessMovingPathBlocked(0.0f, 0.0f);
    EXPECT_EQ(StateOf(*unit), objects::UMS_Moving);
}

TEST_F(UnitMoving, DeepWaterAndTheEdgeOfTheMap) {
    CellAt(2, 2).WaterDepth = 300; // 3 units: deeper than 0.5 + 1
    const auto soldier = PlaceSoldier(CellPoint(2, 2));
    const auto truck = Truck(CellPoint(2, 2) + math::vec3(5.0f, 0, 5.0f));
    truck->AbilityFlags |= objects::ability_flags::kCanMove;
    const auto crew = unit_testing::UnitWorld::MakeSoldier();
    truck->InsertCrewMember(crew);
    ASSERT_EQ(truck->GetCrewCount(), 1);
    driver_.Step();
    EXPECT_TRUE(soldier->IsDyingOrDead()) << "infantry drowns";
    EXPECT_FALSE(truck->IsDyingOrDead());
    EXPECT_EQ(truck->GetCrewCount(), 0) << "a vehicle loses its crew";

    // A step that would leave the map ends the movement.
    const math::vec3 edge(118.0f, 0.0f, 0.0f);
    const auto runner = Truck(edge);
    objects::UnitState& next = runner->NextUnitStateRef();
    runner->StartMoving(edge + math::vec3(30.0f, 0, 0), 0.0f, true);
    next.SetWaypoint(edge + math::vec3(30.0f, 0, 0));
    next.CurrentSpeed = 5.0f;
    runner->UpdateSpeed(next);
    EXPECT_EQ(PositionOf(*runner), edge);
    EXPECT_FALSE(runner->MovingFlags & ms::kMoving);
    EXPECT_TRUE(Failed(*runner));
}

// A move order toward a point far off the map: the unit drives to the edge, its path requests
// fail there, and the order fails where it stands instead of starting the movement again for
// ever. The same for a vehicle and for infantry.
TEST_F(UnitMoving, AMoveOrderOffTheMapFailsOnceItsMovementFails) {
    const math::vec3 offMap(500.0f, 0.0f, 0.0f);
    ASSERT_FALSE(map::GameMap::Instance().IsInside(offMap));
    const struct {
        const char* name;
        bool soldier;
        int row;
    } cases[] = {{"truck", false, 1}, {"rifleman", true, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const math::vec3 start = CellPoint(2, c.row);
        objects::UnitPtr unit;
        if (c.soldier)
            unit = PlaceSoldier(start);
        else
            unit = Truck(start);
        unit->AbilityFlags |= objects::ability_flags::kCanMove | objects::ability_flags::kCanRotate;
        const objects::GameObjectCommandPtr order(
            new objects::ChangeDislocationCommand(11, {offMap, 0.0f}, 1));
        order->Add(*unit, objects::AddMode::Replace);
        std::int32_t ticks = 0;
        while (ticks < 1000 && order->GetState() != objects::GameObjectCommand::State::Failed) {
            driver_.Step();
            ++ticks;
        }
        EXPECT_EQ(order->GetState(), objects::GameObjectCommand::State::Failed) << ticks;
        EXPECT_LT(ticks, 1000);
        EXPECT_GT(PositionOf(*unit).x, start.x) << "it drove toward the edge first";
        EXPECT_TRUE(map::GameMap::Instance().IsInside(unit->GetPosition()));
        EXPECT_EQ(unit->Dislocation, unit->GetPosition());
        EXPECT_FALSE(unit->MovingFlags & ms::kMoving);
    }
}

// A move order from where no way leads on toward its point. Walled in by the ground (cells
// closed to vehicles, as houses and obstacles close them; steep ground; deep water at the
// map's corner) or
// by wrecks, its path requests find nothing, the movement fails where the unit stands, and the
// order fails there at once instead of starting the same movement again for ever. Hemmed in by
// halted trucks, which may yet drive off, it starts its movement again and again: it gets to
// its point once the truck ahead drives off, and fails where it stands only once the trucks
// have held it for the bound. With a way round the wall the unit drives round it and arrives.
TEST_F(UnitMoving, AMoveOrderFromWhereNoWayLeadsOnFailsOnceItsMovementFails) {
    using State = objects::GameObjectCommand::State;
    enum class Ring { Impassable, Steep, DeepWater, Wrecks, Trucks };
    constexpr std::int32_t kNever = -1;
    constexpr std::int32_t kBound = objects::Unit::kHemmedInBound;
    const struct {
        const char* name;
        Ring ring; // on the cells beside it; the diagonals closed where trucks stand beside it
        bool gap;  // the wall has a way round it
        std::int32_t origin;
        std::int32_t drivesOffAt; // the truck ahead drives off at this tick of the order
        State ends;
        bool afterTheBound; // fails only once the trucks have held it for the bound
    } cases[] = {
        {"walled in", Ring::Impassable, false, 1, kNever, State::Failed, false},
        {"walled in by steep ground", Ring::Steep, false, 1, kNever, State::Failed, false},
        {"walled in by deep water at the map's corner", Ring::DeepWater, false, 1, kNever,
         State::Failed, false},
        {"hemmed in by wrecks", Ring::Wrecks, false, 1, kNever, State::Failed, false},
        {"hemmed in by halted trucks", Ring::Trucks, false, 1, kNever, State::Failed, true},
        {"hemmed in by halted trucks, the player's order", Ring::Trucks, false, 0, kNever,
         State::Failed, true},
        {"the truck ahead drives off at tick 50", Ring::Trucks, false, 1, 50, State::Done, false},
        {"the truck ahead drives off at tick 50, the player's order", Ring::Trucks, false, 0, 50,
         State::Done, false},
        {"the truck ahead drives off at tick 150", Ring::Trucks, false, 1, 150, State::Done, false},
        {"a way round the wall", Ring::Impassable, true, 1, kNever, State::Done, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Water deep enough to wall a truck in lies along the map's edge: the unit stands in
        // the corner.
        const int centre = c.ring == Ring::DeepWater ? 0 : 1;
        const math::vec3 start = CellPoint(centre, centre);
        // Beyond the circle that five failed path requests widen the arrival distance to.
        const math::vec3 goal = CellPoint(5, 5);
        std::vector<objects::UnitPtr> around;
        objects::UnitPtr ahead;
        for (int column = centre - 1; column <= centre + 1; ++column) {
            for (int row = centre - 1; row <= centre + 1; ++row) {
                if (column < 0 || row < 0 || (column == centre && row == centre)) continue;
                map::Cell& cell = CellAt(column, row);
                const bool beside = column == centre || row == centre;
                if ((c.ring == Ring::Trucks || c.ring == Ring::Wrecks) && beside) {
                    around.push_back(Truck(CellPoint(column, row)));
                    if (c.ring == Ring::Wrecks)
                        around.back()->GameObjectFlags |= objects::object_flags::kDead;
                    if (column == centre + 1) ahead = around.back();
                } else if (c.gap && column == centre + 1 && row == centre + 1) {
                    continue;
                } else if (c.ring == Ring::Steep) {
                    cell.Normal = math::vec3(0.6f, 0.8f, 0.0f);
                } else if (c.ring == Ring::DeepWater) {
                    cell.WaterDepth = 300;
                } else {
                    cell.VehiclePassability = 100;
                }
            }
        }
        const auto unit = Truck(start);
        // The trucks round it take their places on the map.
        driver_.Step();
        unit->AbilityFlags |= objects::ability_flags::kCanMove | objects::ability_flags::kCanRotate;
        const objects::GameObjectCommandPtr order(
            new objects::ChangeDislocationCommand(11, {goal, 0.0f}, c.origin));
        order->Add(*unit, objects::AddMode::Replace);
        std::int32_t ticks = 0;
        while (ticks < 2000 &&
               (order->GetState() == State::New || order->GetState() == State::Running)) {
            if (ticks == c.drivesOffAt) {
                ahead->AbilityFlags |=
                    objects::ability_flags::kCanMove | objects::ability_flags::kCanRotate;
                const objects::GameObjectCommandPtr off(
                    new objects::ChangeDislocationCommand(11, {CellPoint(5, 0), 0.0f}, 1));
                off->Add(*ahead, objects::AddMode::Replace);
            }
            driver_.Step();
            ++ticks;
        }
        EXPECT_EQ(order->GetState(), c.ends) << ticks;
        EXPECT_FALSE(unit->MovingFlags & ms::kMoving);
        if (c.ends == State::Failed) {
            EXPECT_EQ(PositionOf(*unit), start) << "it never moved";
            EXPECT_EQ(unit->Dislocation, start);
            if (c.afterTheBound) {
                EXPECT_GE(ticks, kBound) << "the trucks held it for the bound";
                EXPECT_LT(ticks, kBound + 100) << "and it gave up soon after";
            } else {
                EXPECT_LT(ticks, 100) << "given up at its first failed movement";
            }
        } else {
            EXPECT_GT(ticks, c.drivesOffAt);
            EXPECT_LT(math::Distance(PositionOf(*unit), goal), kArrival);
        }
        Remove(unit);
        for (const objects::UnitPtr& truck : around)
            Remove(truck);
        for (int column = 0; column < kDimension; ++column) {
            for (int row = 0; row < kDimension; ++row) {
                map::Cell& cell = CellAt(column, row);
                cell.VehiclePassability = 10;
                cell.Normal = math::vec3::UNIT_Y;
                cell.WaterDepth = 0;
            }
        }
    }
}

// A move to a zone from where the unit gets no nearer to it: walled in by the ground or hemmed
// in by halted trucks, its movement toward each point drawn from the zone fails where it stands
// and it sets out for another from the same place. It fails there once it has done so for the
// hemmed-in bound, instead of drawing points for good. With a way round the wall it drives into
// the zone.
TEST_F(UnitMoving, AMoveToAZoneGivesUpWhereItGetsNoNearer) {
    using State = objects::GameObjectCommand::State;
    constexpr std::int32_t kZoneId = 3;
    constexpr std::int32_t kBound = objects::Unit::kHemmedInBound;
    const math::vec3 start = CellPoint(1, 1);
    const math::vec3 centre = CellPoint(5, 5);
    map::Zone zone(kZoneId);
    zone.Name = L"Depot";
    zone.Leaves = {map_.FindObjectLeafIndex(centre.x, centre.z)};
    map_.GetZones().Insert(zone, map::GameMap::GetObjectLeafCount());
    const struct {
        const char* name;
        bool trucks; // halted trucks beside it, else cells closed to vehicles all round
        bool gap;    // the wall has a way round it
        State ends;
    } cases[] = {
        {"walled in", false, false, State::Failed},
        {"hemmed in by halted trucks", true, false, State::Failed},
        {"a way round the wall", false, true, State::Done},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<objects::UnitPtr> around;
        for (int column = 0; column <= 2; ++column) {
            for (int row = 0; row <= 2; ++row) {
                if (column == 1 && row == 1) continue;
                if (c.trucks && (column == 1 || row == 1))
                    around.push_back(Truck(CellPoint(column, row)));
                else if (!c.gap || column != 2 || row != 2)
                    CellAt(column, row).VehiclePassability = 100;
            }
        }
        const auto unit = Truck(start);
        driver_.Step();
        unit->AbilityFlags |= objects::ability_flags::kCanMove | objects::ability_flags::kCanRotate;
        const objects::GameObjectCommandPtr order(
            new objects::MoveToZoneCommand(42, {kZoneId, 0.0f}, 1));
        order->Add(*unit, objects::AddMode::Replace);
        std::int32_t ticks = 0;
        while (ticks < 2000 &&
               (order->GetState() == State::New || order->GetState() == State::Running)) {
            driver_.Step();
            ++ticks;
        }
        EXPECT_EQ(order->GetState(), c.ends) << ticks;
        EXPECT_FALSE(unit->MovingFlags & ms::kMoving);
        if (c.ends == State::Failed) {
            EXPECT_EQ(PositionOf(*unit), start) << "it never moved";
            EXPECT_EQ(unit->Dislocation, start);
            EXPECT_GE(ticks, kBound) << "it set out again and again for the bound";
            EXPECT_LT(ticks, kBound + 100) << "and gave up soon after";
        } else {
            EXPECT_LT(math::Distance(PositionOf(*unit), centre), 16.0f * 1.5f + kArrival);
        }
        Remove(unit);
        for (const objects::UnitPtr& truck : around)
            Remove(truck);
        for (int column = 0; column < kDimension; ++column)
            for (int row = 0; row < kDimension; ++row)
                CellAt(column, row).VehiclePassability = 10;
    }
    map_.GetZones().Clear();
}

// A move order under way, another pushed in front of it that ends at once (a move to where the
// unit stands): the order under way starts its movement again once it is at the front, as the
// unit's order, so the micro-AI does not take the unit over with a move of its own that would
// leave the order unanswered; the unit arrives and the order ends.
TEST_F(UnitMoving, AMoveOrderStartedAgainAfterAnOrderPushedInFrontEnds) {
    using State = objects::GameObjectCommand::State;
    const math::vec3 goal = CellPoint(5, 1);
    const auto unit = Truck(CellPoint(1, 1));
    unit->AbilityFlags |= objects::ability_flags::kCanMove | objects::ability_flags::kCanRotate;
    const objects::GameObjectCommandPtr order(
        new objects::ChangeDislocationCommand(11, {goal, 0.0f}, 0));
    order->Add(*unit, objects::AddMode::Replace);
    driver_.Run(10);
    ASSERT_EQ(order->GetState(), State::Running);
    ASSERT_TRUE(unit->MovingFlags & ms::kMoving);
    const objects::GameObjectCommandPtr here(
        new objects::ChangeDislocationCommand(11, {PositionOf(*unit), 0.0f}, 0));
    here->Add(*unit, objects::AddMode::PushFront);
    std::int32_t ticks = 0;
    while (ticks < 2000 && order->GetState() == State::Running) {
        driver_.Step();
        ++ticks;
        if (here->GetState() == State::Done && order->GetState() == State::Running &&
            (unit->MovingFlags & ms::kMoving)) {
            EXPECT_EQ(unit->MicroAIState, objects::Unit::MAS_MoveByOrder) << ticks;
        }
    }
    EXPECT_EQ(here->GetState(), State::Done);
    EXPECT_EQ(order->GetState(), State::Done) << ticks;
    EXPECT_LT(math::Distance(PositionOf(*unit), goal), kArrival);
}

// A move order whose unit comes no nearer to its point: halted behind a truck on its way with
// no way round (every other cell closed to vehicles), it rechecks its way every tenth tick. Far
// from its point, it would wait so for the blocked wait of its squared distance, thousands of
// ticks, before its movement gives up; the order gives up where the unit stands once it has come
// no nearer for the hemmed-in bound. The truck gone and the way open within the bound, it drives
// on and arrives, within the circle its rechecks widened.
TEST_F(UnitMoving, AMoveOrderGivesUpWhereItComesNoNearer) {
    using State = objects::GameObjectCommand::State;
    constexpr std::int32_t kNever = -1;
    constexpr std::int32_t kBound = objects::Unit::kHemmedInBound;
    // A blocked unit waits 0.1 tick per square unit of its way left.
    constexpr float kBlockedWaitPerSquareUnit = 0.1f;
    const struct {
        const char* name;
        std::int32_t clearsAt; // the truck ahead is gone and the way open at this tick
        State ends;
    } cases[] = {
        {"the truck ahead stays", kNever, State::Failed},
        {"the truck ahead is gone at tick 150", 150, State::Done},
    };
    constexpr int kLane = 2;
    const math::vec3 start = CellPoint(1, kLane);
    const math::vec3 goal = CellPoint(5, kLane);
    const auto setWalls = [this](std::int32_t passability) {
        for (int column = 0; column < kDimension; ++column)
            for (int row = 0; row < kDimension; ++row)
                if (column != 1 || row != kLane)
                    CellAt(column, row).VehiclePassability = passability;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setWalls(100);
        const math::vec3 blocking = start + math::vec3(12.0f, 0, 0);
        const auto ahead = Truck(blocking);
        const auto unit = Truck(start);
        driver_.Step();
        unit->AbilityFlags |= objects::ability_flags::kCanMove | objects::ability_flags::kCanRotate;
        const objects::GameObjectCommandPtr order(
            new objects::ChangeDislocationCommand(11, {goal, 0.0f}, 1));
        order->Add(*unit, objects::AddMode::Replace);
        driver_.Step();
        ASSERT_EQ(order->GetState(), State::Running);
        // Halted behind the truck on its way, as the look along its path halts it.
        objects::UnitState& next = unit->NextUnitStateRef();
        unit->SetPath(PathThrough({blocking, CellPoint(3, kLane), goal}));
        next.SetWaypoint(blocking);
        next.MovingState = objects::UMS_PathBlocked;
        unit->MovingFlags &= ~(ms::kDriving | ms::kSteering);
        unit->MovingFlags |= ms::kSpeedStop | ms::kTurnStop;
        unit->BlockedUntilTick =
            next.Epoch + static_cast<std::int32_t>(kBlockedWaitPerSquareUnit *
                                                   math::DistanceSquared(start, goal));
        ASSERT_GT(unit->BlockedUntilTick, next.Epoch + 2000) << "the wait outlasts the test";
        std::int32_t ticks = 0;
        while (ticks < 2000 && order->GetState() == State::Running) {
            if (ticks == c.clearsAt) {
                Remove(ahead);
                setWalls(10);
            }
            driver_.Step();
            ++ticks;
        }
        EXPECT_EQ(order->GetState(), c.ends) << ticks;
        EXPECT_FALSE(unit->MovingFlags & ms::kMoving);
        if (c.ends == State::Failed) {
            EXPECT_LT(math::Distance(PositionOf(*unit), start), unit->ObstacleRadius)
                << "it stands where it halted";
            EXPECT_EQ(unit->Dislocation, unit->GetPosition());
            EXPECT_GE(ticks, kBound) << "it came no nearer for the bound";
            EXPECT_LT(ticks, kBound + 20) << "and gave up then";
            Remove(ahead);
        } else {
            EXPECT_GT(ticks, c.clearsAt);
            EXPECT_GT(PositionOf(*unit).x, blocking.x) << "it drove on past where the truck stood";
        }
        Remove(unit);
        setWalls(10);
    }
}

struct FactorCase {
    std::int32_t state;
    bool turn;     // MaxTurnSpeed and TurnAcceleration set
    bool accel;    // Acceleration set
    bool maxSpeed; // MaxSpeed and RequiredSpeed set
};

TEST_F(UnitMoving, SpeedFactorsTakeEffectByTheMovingState) {
    const std::vector<FactorCase> cases = {
        {objects::UMS_ReachedGoal, true, true, true},
        {objects::UMS_Turning, true, true, false},
        {objects::UMS_Moving, true, true, true},
        {objects::UMS_TurningOnPlace, true, false, false},
        {objects::UMS_Stopped, false, false, false},
        {objects::UMS_Braking, false, false, false},
        {objects::UMS_PathBlocked, false, false, false},
    };
    const auto unit = Truck(CellPoint(1, 1));
    const objects::UnitDesc& desc = unit->GetUnitDesc();
    for (const FactorCase& test : cases) {
        SCOPED_TRACE(test.state);
        objects::UnitState& next = unit->NextUnitStateRef();
        next.MovingState = test.state;
        next.MaxTurnSpeed = next.TurnAcceleration = next.Acceleration = -1.0f;
        next.MaxSpeed = next.RequiredSpeed = -1.0f;
        unit->SetSpeedFactors(0.5f, 0.1f);
        EXPECT_FLOAT_EQ(unit->SpeedFactor, 0.5f);
        EXPECT_FLOAT_EQ(unit->TurnFactor, 0.05f) << "speed x turn";
        EXPECT_FLOAT_EQ(next.MaxTurnSpeed, test.turn ? desc.MaxTurnSpeed * 0.05f : -1.0f);
        EXPECT_FLOAT_EQ(next.TurnAcceleration, test.turn ? desc.TurnAcceleration * 0.05f : -1.0f);
        EXPECT_FLOAT_EQ(next.Acceleration, test.accel ? 0.05f : -1.0f);
        EXPECT_FLOAT_EQ(next.MaxSpeed, test.maxSpeed ? 0.25f : -1.0f);
        EXPECT_FLOAT_EQ(next.RequiredSpeed, test.maxSpeed ? 0.25f : -1.0f);
    }
}

} // namespace
