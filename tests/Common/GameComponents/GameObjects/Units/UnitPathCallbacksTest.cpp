// What a unit answers the path search on a hand-made grid: the estimate and the cost of a step
// with the units around and its heading, the factor a request sets, and which steps it takes.
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Common/GameComponents/GameObjects/Units/PathGeometry.h"
#include "PathWorld.h"

namespace {

using path_testing::PathWorld;
using path_testing::PwCannon;
using path_testing::PwVehicle;
using path_testing::SearchStart;
namespace ms = objects::moving_flags;

// The answer for a step or estimate the unit has no speed for. It is the largest int32, so adding
// anything to it would overflow.
constexpr std::int32_t kNoWay = std::numeric_limits<std::int32_t>::max();

// The grid: (1,1) a slope of flatness 0.7 between a gentler (2,1) of 0.8 and a steeper (1,2) of
// 0.6; (0,4) closed; (4,4) impassable; a pond of 80 cm at (4,1) deepening to 100 cm at (5,1);
// (5,5) of terrain 3, where the units have no speed; (0,3) of passability 11.
class PathCallbacks : public PathWorld {
protected:
    // Cells are 40 wide and the grid is 6 by 6 about the origin, so it runs from -120 to 120 and
    // (0,0) has its centre at (-100, -100). The odd cells are spread out so that a table row can
    // meet one rule at a time.
    PathCallbacks() {
        CellAt(1, 1).Normal.y = 0.7f;
        CellAt(2, 1).Normal.y = 0.8f;
        CellAt(1, 2).Normal.y = 0.6f;
        CellAt(0, 4).Flags = 0x2;
        // Both kinds of passability are raised, so the cell is closed to soldiers as well as to
        // vehicles.
        CellAt(4, 4).VehiclePassability = 100;
        CellAt(4, 4).HumanPassability = 100;
        CellAt(4, 1).WaterDepth = 80;
        CellAt(5, 1).WaterDepth = 100;
        CellAt(5, 5).TerrainTypeDecalCount = 3;
        CellAt(0, 3).VehiclePassability = 11;
    }

    // A vehicle planning at the cost factor 0.2.
    boost::intrusive_ptr<PwVehicle> Planner(const math::vec3& at, float heading = 0.0f) {
        // The factor is set by hand because the tests ask for costs directly. In a real request
        // FindPath sets it, as the test of the request shows.
        const auto unit = Place<PwVehicle>(at, heading);
        unit->PathCostFactor = 0.2f;
        return unit;
    }
    std::int32_t Estimate(objects::Unit& unit, int c0, int r0, int c1, int r1) {
        return unit.EstimatePathCost(CellAt(c0, r0), CellAt(c1, r1), map_.GetGridMap());
    }
    std::int32_t Step(objects::Unit& unit, int c0, int r0, int c1, int r1) {
        return unit.GetPathStepCost(CellAt(c0, r0), CellAt(c1, r1), map_.GetGridMap());
    }
    // Without a SearchStart in scope the step counts as a later one of the search, which is judged
    // by stricter slope rules and looser rules about moving units than the first.
    bool Passes(objects::Unit& unit, int c0, int r0, int c1, int r1) {
        return unit.CheckPathStep(CellAt(c0, r0), CellAt(c1, r1), map_, map_.GetGridMap());
    }
    // The SearchStart object marks the from cell as the start of a search for as long as it lives,
    // so it must stay a named local that outlasts the call. A temporary would be gone before the
    // step is tested.
    bool PassesFirst(objects::Unit& unit, int c0, int r0, int c1, int r1) {
        const SearchStart start(CellAt(c0, r0));
        return Passes(unit, c0, r0, c1, r1);
    }
    // A vehicle of another unit with its moving state.
    boost::intrusive_ptr<PwVehicle> Other(const math::vec3& at, std::int32_t state,
                                          float heading = 0.0f) {
        const auto other = Place<PwVehicle>(at, heading);
        // The state goes into the next unit state. A test that also calls Drive passes the state
        // again there.
        other->NextUnitStateRef().MovingState = state;
        return other;
    }
    // Soldiers and vehicles all over the grid at random headings, a third of them driving
    // random paths, and mines among them.
    std::vector<objects::GameObjectPtr> RandomCrowd(std::mt19937& random) {
        std::uniform_real_distribution<float> onGrid(-115.0f, 115.0f);
        std::uniform_real_distribution<float> heading(-3.2f, 3.2f);
        std::uniform_int_distribution<int> points(1, 6);
        std::vector<objects::GameObjectPtr> nearby;
        // Sixty units: every fifth a soldier (12), every third given a path (20), and a mine at
        // every seventh (9), which makes 69 entries.
        for (int i = 0; i < 60; ++i) {
            const math::vec3 at{onGrid(random), 0.0f, onGrid(random)};
            const float turn = heading(random);
            const objects::UnitPtr unit =
                i % 5 == 0 ? objects::UnitPtr(PlaceSoldier(at, turn)) : Place<PwVehicle>(at, turn);
            if (i % 3 == 0) {
                std::vector<math::vec3> path;
                // The count of points is drawn once, at the start of the loop, so a path has one
                // to six points.
                for (int n = points(random); n > 0; --n)
                    path.push_back({onGrid(random), 0.0f, onGrid(random)});
                Drive(*unit, objects::UMS_Moving, path);
            }
            // The mine goes in before the unit at the same place, so entry 0 is a mine and entry 1
            // the first unit. A test below relies on that order, and the mines make the indices of
            // entries and units differ.
            if (i % 7 == 0) nearby.push_back(PlaceThing<path_testing::PwMine>(at));
            nearby.push_back(unit);
        }
        return nearby;
    }
    // The desc of every truck turns all round for the test.
    struct AllRound {
        AllRound() { unit_testing::UnitWorld::TruckDesc().FullTurn = true; }
        ~AllRound() { unit_testing::UnitWorld::TruckDesc().FullTurn = false; }
    };
};

// The cost is a function and not a value, so each case builds its units only when its turn comes
// and under its own trace.
struct CostCase {
    const char* what;
    std::function<std::int32_t()> cost;
    std::int32_t expected;
};

TEST_F(PathCallbacks, OneTableOfEstimatesAndStepCosts) {
    // Speed 0.5 at factor 0.2: 20 / 0.1 = 200 the straight ground part, 100 per map unit the
    // estimate's; passability 10 adds 5 and the rounding 0.5. Beyond 50 of the unit (x plus z)
    // the step into (2,0), 80 ahead of a unit at (0,0), meets the units around.
    const math::vec3 nearPoint{-80.0f, 0.0f, -80.0f};
    // The unit stands 80 from the target cell, past the 50 within which the units around are not
    // weighed. From nearPoint the cell (1,0) is 20 + 20 = 40 away, so those cases show the bare
    // cost of the ground.
    const math::vec3 farPoint = CellPoint(0, 0);
    const math::vec3 target = CellPoint(2, 0);
    // The cost is a ground part plus half the passability, rounded by adding 0.5 and cutting off.
    // Passability 10 gives 5.5, so 5; passability 11 gives 6.0, so 6. One cell on is 40 units at
    // 100, so 4000 + 5 = 4005. A diagonal step is 200 times the root of two, 282.8, and with 5.5
    // added comes to 288.
    const std::vector<CostCase> cases = {
        {"estimate of equal cells", [&] { return Estimate(*Planner(nearPoint), 0, 0, 0, 0); }, 5},
        {"estimate of equal cells of passability 11",
         [&] { return Estimate(*Planner(nearPoint), 0, 3, 0, 3); }, 6},
        {"estimate one cell on", [&] { return Estimate(*Planner(nearPoint), 0, 0, 1, 0); }, 4005},
        {"estimate after three failed attempts",
         [&] {
             const auto unit = Planner(nearPoint);
             // Three failed attempts triple the distance part only: 3 * 4000 + 5 = 12005, with the
             // passability share as before.
             unit->PathRetryCount = 3;
             return Estimate(*unit, 0, 0, 1, 0);
         },
         12005},
        {"estimate between cells without speed",
         [&] { return Estimate(*Planner(nearPoint), 5, 5, 5, 5); }, kNoWay},
        {"straight step within 50", [&] { return Step(*Planner(nearPoint), 0, 0, 1, 0); }, 205},
        {"diagonal step within 50", [&] { return Step(*Planner(nearPoint), 0, 0, 1, 1); }, 288},
        {"straight step of MovingStyle 1",
         [&] {
             const auto unit = Planner(nearPoint);
             // This style pays ten times the ground part, 2000 + 5, and the later cases show that
             // driving units add nothing on top of it.
             unit->MovingStyle = 1;
             return Step(*unit, 0, 0, 1, 0);
         },
         2005},
        {"step onto terrain without speed", [&] { return Step(*Planner(nearPoint), 4, 5, 5, 5); },
         kNoWay},
        {"straight step on a grid without a cell size",
         [&] {
             const auto unit = Planner(nearPoint);
             // With a cell size of 0 a straight step is charged like a diagonal one, 288. The size
             // is put back before returning because the following cases use the same grid.
             map_.GetGridMap().GetGrid().CellSize = 0;
             const std::int32_t cost = Step(*unit, 0, 0, 1, 0);
             map_.GetGridMap().GetGrid().CellSize = kCellSize;
             return cost;
         },
         288},
        {"far step, nobody around", [&] { return Step(*Planner(farPoint), 1, 0, 2, 0); }, 205},
        {"far step beside a stopped vehicle",
         [&] {
             const auto unit = Planner(farPoint);
             // A unit standing on the target adds 2000 to the plain 205.
             unit->NearbyUnits = {Other(target, objects::UMS_Stopped)};
             return Step(*unit, 1, 0, 2, 0);
         },
         2205},
        {"far step beside a vehicle driving the same way",
         [&] {
             const auto unit = Planner(farPoint);
             // A unit that drives the same way will be gone by the time this one comes, so it adds
             // only 100.
             unit->NearbyUnits = {Other(target, objects::UMS_Moving)};
             return Step(*unit, 1, 0, 2, 0);
         },
         305},
        {"far step beside a vehicle coming head-on",
         [&] {
             const auto unit = Planner(farPoint);
             // The other is turned by half a circle against the planner's heading of 0, which
             // doubles the addition to 200.
             unit->NearbyUnits = {Other(target, objects::UMS_Moving, math::PI)};
             return Step(*unit, 1, 0, 2, 0);
         },
         405},
        {"far step of MovingStyle 1 beside a driving vehicle",
         [&] {
             const auto unit = Planner(farPoint);
             unit->MovingStyle = 1;
             unit->NearbyUnits = {Other(target, objects::UMS_Moving)};
             return Step(*unit, 1, 0, 2, 0);
         },
         2005},
        {"far step beside an obstacle of the path, head-on",
         [&] {
             const auto unit = Planner(farPoint);
             const auto other = Other(target, objects::UMS_Moving, math::PI);
             unit->NearbyUnits = {other};
             // Being listed among the path obstacles outweighs the moving state: the same head-on
             // vehicle now costs the 2000 of a standing one instead of 200.
             unit->PathObstacles = {other};
             return Step(*unit, 1, 0, 2, 0);
         },
         2205},
        {"far step 7 from a stopped vehicle",
         [&] {
             const auto unit = Planner(farPoint);
             // Both radii are 3, so at 7 apart the two do not touch. The full 2000 shows that the
             // cost keeps a margin beyond the sum of the radii, here 6.
             unit->NearbyUnits = {Other(target + math::vec3(0, 0, 7), objects::UMS_Stopped)};
             return Step(*unit, 1, 0, 2, 0);
         },
         2205},
        {"far step 7 from a stopped cannon",
         [&] {
             const auto unit = Planner(farPoint);
             // At the same distance of 7 the cannon adds nothing, so the kind of neighbour matters
             // and not just how far off it stands.
             unit->NearbyUnits = {Place<PwCannon>(target + math::vec3(0, 0, 7))};
             return Step(*unit, 1, 0, 2, 0);
         },
         205},
        {"far step of a vehicle onto a soldier",
         [&] {
             const auto unit = Planner(farPoint);
             // A vehicle does not weigh soldiers at all, even one standing on the very target.
             unit->NearbyUnits = {PlaceSoldier(target)};
             return Step(*unit, 1, 0, 2, 0);
         },
         205},
        {"far step of a soldier onto a soldier",
         [&] {
             const auto unit = PlaceSoldier(farPoint);
             unit->PathCostFactor = 0.2f;
             // Between soldiers the neighbour does count, but adds only 25.
             unit->NearbyUnits = {PlaceSoldier(target)};
             return Step(*unit, 1, 0, 2, 0);
         },
         230},
        {"far step across a friend's path",
         [&] {
             const auto unit = Planner(farPoint);
             const auto friendly = Other(CellPoint(5, 4), objects::UMS_Moving);
             // The friend itself stands far away at (5,4); only its path matters. The last point
             // lies 5 and 5 off the centre of (2,0), still well inside the cell, and adds 100.
             Drive(*friendly, objects::UMS_Moving, {CellPoint(3, 1), target + math::vec3(5, 0, 5)});
             unit->NearbyUnits = {friendly};
             return Step(*unit, 1, 0, 2, 0);
         },
         305},
        {"far step of MovingStyle 1 across a friend's path",
         [&] {
             const auto unit = Planner(farPoint);
             unit->MovingStyle = 1;
             const auto friendly = Other(CellPoint(5, 4), objects::UMS_Moving);
             // The path ends on the very target, and still the cost stays 2005: this style takes
             // no addition for a friend's path.
             Drive(*friendly, objects::UMS_Moving, {target});
             unit->NearbyUnits = {friendly};
             return Step(*unit, 1, 0, 2, 0);
         },
         2005},
    };
    // EXPECT lets the rest of the table run after a miss, and the trace names the case that
    // failed.
    for (const CostCase& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(test.cost(), test.expected);
    }
}

TEST_F(PathCallbacks, AnAllRoundUnitPaysForCellsBehindAndBesideIt) {
    // At (-100, -115) facing +x: (0,1) lies 55 to its side, (1,0) ahead and to the right. The
    // side term is 200 within two cells (|u . F| below min(1 - s, 0.9)); the first step of a
    // search to a cell behind the unit's front costs 5000 when it tows or is towed or its
    // destination is ten radii away or more.
    const AllRound allRound;
    // Chosen so that both neighbour cells are 55 away by x plus z, 0 + 55 and 40 + 15, just past
    // the 50 below which the turn would not be looked at.
    const math::vec3 here{-100.0f, 0.0f, -115.0f};
    // The sums are 205 for the ground, 200 for the side and 5000 for the turn at the start. For
    // (0,1) the direction is square to the heading, so u . F is 0 and the side term applies. For
    // (1,0) it is 40 / 42.7, about 0.94, above the 0.9 limit, so that step stays at 205.
    const std::vector<CostCase> cases = {
        {"side cell, first step, destination far",
         [&] {
             const auto unit = Planner(here);
             // The destination is (100, 100), hundreds of units off and far past ten radii, which
             // is 30 for a radius of 3.
             unit->NextUnitStateRef().RouteDestination = CellPoint(5, 5);
             const SearchStart start(CellAt(0, 0));
             return Step(*unit, 0, 0, 0, 1);
         },
         5405},
        {"side cell, first step, destination near",
         [&] {
             const auto unit = Planner(here);
             // The destination is the unit's own place, at distance 0, so the 5000 is dropped and
             // 205 + 200 remain.
             unit->NextUnitStateRef().RouteDestination = here;
             const SearchStart start(CellAt(0, 0));
             return Step(*unit, 0, 0, 0, 1);
         },
         405},
        {"side cell, first step, towing",
         [&] {
             const auto unit = Planner(here);
             // The destination is near again, so only the towed child can bring the 5000 back.
             unit->NextUnitStateRef().RouteDestination = here;
             unit->Child = Place<PwVehicle>(CellPoint(3, 3));
             const SearchStart start(CellAt(0, 0));
             const std::int32_t cost = Step(*unit, 0, 0, 0, 1);
             // The link is undone before the unit goes out of scope, so the cost is kept in a
             // local first.
             unit->Child.reset();
             return cost;
         },
         5405},
        {"side cell, later step, destination far",
         [&] {
             const auto unit = Planner(here);
             unit->NextUnitStateRef().RouteDestination = CellPoint(5, 5);
             // There is no SearchStart here: the far destination alone does not bring the 5000 on
             // a later step.
             return Step(*unit, 0, 0, 0, 1);
         },
         405},
        {"cell ahead, first step, destination far",
         [&] {
             const auto unit = Planner(here);
             unit->NextUnitStateRef().RouteDestination = CellPoint(5, 5);
             const SearchStart start(CellAt(0, 0));
             return Step(*unit, 0, 0, 1, 0);
         },
         205},
    };
    for (const CostCase& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(test.cost(), test.expected);
    }
}

TEST_F(PathCallbacks, ARequestSetsTheCostFactorAndTheRetryTickBeforeTheSearch) {
    // Each case is a route of a given length, with the two states that override the length. The
    // factor grows with the route: below 100 it is the plain 0.2, 150 gives 1.5, and 215 gives
    // 2.0, where the length over 100 would be 2.15. Assault or a visible enemy brings the same 215
    // back to 0.2.
    struct FactorCase {
        const char* what;
        float length;
        bool assault;
        std::int32_t enemies;
        float factor;
    };
    const std::vector<FactorCase> cases = {
        {"route of 99", 99.0f, false, 0, 0.2f},       {"route of 150", 150.0f, false, 0, 1.5f},
        {"route of 215", 215.0f, false, 0, 2.0f},     {"assault", 215.0f, true, 0, 0.2f},
        {"enemies in sight", 215.0f, false, 1, 0.2f},
    };
    for (const FactorCase& test : cases) {
        SCOPED_TRACE(test.what);
        const auto unit = Place<PwVehicle>(CellPoint(0, 3));
        // The tick is set before the request because the retry tick is counted from it: 7 + 10 =
        // 17.
        SetTick(*unit, 7);
        if (test.assault) unit->RuntimeFlags |= objects::runtime_flags::kAssault;
        unit->VisibleEnemyCount = test.enemies;
        // The start is at x = -100, so even the longest route ends at x = 115, still inside the
        // grid's edge at 120.
        const math::vec3 to = CellPoint(0, 3) + math::vec3(test.length, 0.0f, 0.0f);
        const map::PathPtr path = unit->FindPath(CellPoint(0, 3), to, false);
        EXPECT_FLOAT_EQ(unit->PathCostFactor, test.factor);
        EXPECT_EQ(unit->PathRetryTick, 17) << "the tick and the desc's PathfindDelay of 10";
        // An ASSERT, since the next line reads through the path.
        ASSERT_TRUE(path);
        // The end is the exact point asked for and not a cell centre: for 99 it is x = -1, while
        // the centre of that cell is at -20.
        EXPECT_EQ(path->GetPoints().back().Position, to) << "the flat row leads straight there";
    }
}

// As with the costs, the test is deferred so that each case sets up its own unit and desc at its
// turn.
struct StepCase {
    const char* what;
    std::function<bool()> passes;
    bool expected;
};

TEST_F(PathCallbacks, OneTableOfStepTests) {
    // The unit stands away from the cells it is asked about and has no units around set, so the
    // ground, the water and the leader alone decide the answers.
    const math::vec3 away = CellPoint(5, 3);
    // The desc is raised to 1.0 so that the truck itself could wade the 80 cm. Whatever still
    // refuses the step must then be the child with its 0.5.
    const auto soldierChild = [&](objects::Unit& unit) {
        unit.Child = PlaceSoldier(CellPoint(3, 3));
        unit_testing::UnitWorld::TruckDesc().WaterDepth = 1.0f;
    };
    // Undoes both changes. The desc is shared, so a depth left at 1.0 would let the trucks of the
    // following cases through the pond.
    const auto dryAgain = [&](objects::Unit& unit) {
        unit.Child.reset();
        unit_testing::UnitWorld::TruckDesc().WaterDepth = 0.5f;
    };
    // A first step may leave a bad cell for a better one, 0.7 to 0.8 or 100 cm to 80 cm, so that a
    // unit standing badly can get out; a later step has no such leave. One closed side cell is
    // enough to refuse a diagonal: from (0,3) to (1,4) the sides are (0,4), closed, and (1,3),
    // open.
    const std::vector<StepCase> cases = {
        {"from a bad start to a better cell",
         [&] { return PassesFirst(*Place<PwVehicle>(away), 1, 1, 2, 1); }, true},
        {"from a bad start to a worse cell",
         [&] { return PassesFirst(*Place<PwVehicle>(away), 1, 1, 1, 2); }, false},
        {"a later step onto the better cell, still below 0.9",
         [&] { return Passes(*Place<PwVehicle>(away), 1, 1, 2, 1); }, false},
        {"a vehicle's first step onto 0.6",
         [&] { return PassesFirst(*Place<PwVehicle>(away), 0, 2, 1, 2); }, false},
        {"a soldier's first step onto 0.6",
         [&] { return PassesFirst(*PlaceSoldier(away), 0, 2, 1, 2); }, true},
        {"a first step into a closed cell",
         [&] { return PassesFirst(*Place<PwVehicle>(away), 0, 3, 0, 4); }, false},
        {"a diagonal between a closed side cell and an open one",
         [&] { return Passes(*Place<PwVehicle>(away), 0, 3, 1, 4); }, false},
        {"a diagonal between open side cells",
         [&] { return Passes(*Place<PwVehicle>(away), 1, 3, 2, 4); }, true},
        {"a first step into deep water",
         [&] { return PassesFirst(*Place<PwVehicle>(away), 3, 1, 4, 1); }, false},
        {"a later step into deep water",
         [&] { return Passes(*Place<PwVehicle>(away), 3, 1, 4, 1); }, false},
        {"a first step out of deeper water",
         [&] { return PassesFirst(*Place<PwVehicle>(away), 5, 1, 4, 1); }, true},
        {"wading 80 cm with a WaterDepth of 1",
         [&] {
             const auto unit = Place<PwVehicle>(away);
             // The cell's depth is in centimetres and the desc's in metres: 1.0 stands for 100 cm,
             // enough for the 80 of this cell, while the usual 0.5 is not.
             unit_testing::UnitWorld::TruckDesc().WaterDepth = 1.0f;
             const bool passes = Passes(*unit, 3, 1, 4, 1);
             unit_testing::UnitWorld::TruckDesc().WaterDepth = 0.5f;
             return passes;
         },
         true},
        {"wading 80 cm towing a child of 0.5, later step",
         [&] {
             const auto unit = Place<PwVehicle>(away);
             soldierChild(*unit);
             // The answer is taken before the desc is put back, since the test reads the depth at
             // the moment of the call.
             const bool passes = Passes(*unit, 3, 1, 4, 1);
             dryAgain(*unit);
             return passes;
         },
         false},
        {"wading 80 cm towing a child of 0.5, first step",
         [&] {
             const auto unit = Place<PwVehicle>(away);
             soldierChild(*unit);
             // Being the first step does not help here: the move goes from dry ground into the
             // water, not out of it.
             const bool passes = PassesFirst(*unit, 3, 1, 4, 1);
             dryAgain(*unit);
             return passes;
         },
         false},
        {"onto an impassable cell", [&] { return Passes(*Place<PwVehicle>(away), 4, 3, 4, 4); },
         false},
        {"a follower onto an impassable cell by its leader",
         [&] {
             const auto unit = Place<PwVehicle>(away);
             // The leader stands on the very cell, within the 5 of the follow distance, and that
             // waives the passability of 100.
             unit->SetFollowUnit(Place<PwVehicle>(CellPoint(4, 4)), 5.0f);
             return Passes(*unit, 4, 3, 4, 4);
         },
         true},
        {"a follower into deep water by its leader",
         [&] {
             const auto unit = Place<PwVehicle>(away);
             // The leader waives only the passability: the water is as deep for the follower as
             // for anyone else.
             unit->SetFollowUnit(Place<PwVehicle>(CellPoint(4, 1)), 5.0f);
             return Passes(*unit, 4, 2, 4, 1);
         },
         false},
        {"onto terrain without speed",
         [&] { return PassesFirst(*Place<PwVehicle>(away), 4, 5, 5, 5); }, false},
    };
    // Each case runs even if one before it failed, with its name in the trace.
    for (const StepCase& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(test.passes(), test.expected);
    }
}

TEST_F(PathCallbacks, OnlyUnitsStandingNearTheUnitBlockItsLaterSteps) {
    // The unit at (0,5), the other on the next cell (1,5), both of radius 3.
    const auto blocked = [&](std::int32_t state, bool first, bool ignored,
                             const objects::UnitPtr& other) {
        // The other is 40 away, inside the 50 within which units are looked at, and stands right
        // on the target cell. The ground of both cells is plain, so a refusal can only come from
        // the other unit.
        const auto unit = Place<PwVehicle>(CellPoint(0, 5));
        other->NextUnitStateRef().MovingState = state;
        unit->NearbyUnits = {other};
        if (ignored) unit->IgnoredUnits = {other};
        // The answer is turned round: true means that the step was refused.
        return !(first ? PassesFirst(*unit, 0, 5, 1, 5) : Passes(*unit, 0, 5, 1, 5));
    };
    const math::vec3 next = CellPoint(1, 5);
    // The list goes through the moving state, the first or later step and the kind of the other.
    // Standing and braking units block both early and late, while a moving one blocks the first
    // step only.
    EXPECT_TRUE(blocked(objects::UMS_Stopped, true, false, Place<PwVehicle>(next)));
    EXPECT_TRUE(blocked(objects::UMS_Stopped, false, false, Place<PwVehicle>(next)));
    EXPECT_TRUE(blocked(objects::UMS_Braking, false, false, Place<PwVehicle>(next)));
    EXPECT_TRUE(blocked(objects::UMS_Moving, true, false, Place<PwVehicle>(next)))
        << "the first step meets whoever is there";
    EXPECT_FALSE(blocked(objects::UMS_Moving, false, false, Place<PwVehicle>(next)))
        << "it moves on before the unit comes";
    EXPECT_TRUE(blocked(objects::UMS_Moving, false, false, Place<PwCannon>(next)))
        << "a gun never moves off";
    const auto suspended = Place<PwVehicle>(next);
    // A suspended unit blocks like a standing one although its moving state says it drives, so the
    // state alone is not enough to judge by.
    suspended->MovingFlags |= ms::kSuspended;
    EXPECT_TRUE(blocked(objects::UMS_Moving, false, false, suspended));
    EXPECT_FALSE(blocked(objects::UMS_Stopped, false, true, Place<PwVehicle>(next)))
        << "an ignored unit never blocks";
    EXPECT_FALSE(blocked(objects::UMS_Stopped, true, false, PlaceSoldier(next)))
        << "a vehicle drives through soldiers";
    // Beyond 50 of the unit nobody is looked at.
    const auto unit = Place<PwVehicle>(CellPoint(0, 5));
    // The other stands on the target cell, but that is 80 from the unit. So far ahead it may well
    // have gone by the time the unit arrives, and the step passes.
    unit->NearbyUnits = {Place<PwVehicle>(CellPoint(2, 5))};
    EXPECT_TRUE(Passes(*unit, 1, 5, 2, 5));
}

// A search reads the units around once and skips a friend's path by the span of its cells: the
// skip must never hide a point the walk of the path finds.
TEST_F(PathCallbacks, TheSpanOfAFriendsPathHidesNoPointTheWalkFinds) {
    // One point, a short walk, long legs that cross the grid, a path that leaves the grid and
    // comes back, and an empty one. The long legs make a wide span in which many cells hold no
    // point.
    const std::vector<std::vector<math::vec3>> paths = {
        {CellPoint(0, 0)},
        {CellPoint(1, 1), CellPoint(2, 1), CellPoint(3, 2)},
        {CellPoint(5, 5), CellPoint(5, 0), CellPoint(0, 0), CellPoint(2, 3)},
        {CellPoint(4, 2), {1000.0f, 0.0f, 1000.0f}, CellPoint(4, 3)},
        {}};
    std::vector<objects::GameObjectPtr> nearby;
    for (const auto& points : paths) {
        const auto friendly = Other(CellPoint(3, 3), objects::UMS_Moving);
        Drive(*friendly, objects::UMS_Moving, points);
        nearby.push_back(friendly);
    }
    // The mine comes last and is no unit. It still takes an entry, with a null Other, so that the
    // indices of the list and of the reading stay the same.
    nearby.push_back(PlaceThing<path_testing::PwMine>(CellPoint(1, 4)));
    // Whole paths, and paths read for a search of a range: no farther than any walk goes.
    const std::vector<std::int32_t> ranges = {-1, 0, 1, 2, 3, 40};
    std::vector<std::pair<std::string, objects::PathNeighbours>> reads(1);
    reads[0].first = "whole paths";
    reads[0].second.Read(nearby);
    for (const std::int32_t range : ranges) {
        // Each reading is later asked about every range, larger ones than it was read for
        // included. A reading cut for 0 must therefore still answer rightly for 40.
        reads.emplace_back("read for range " + std::to_string(range), objects::PathNeighbours());
        reads.back().second.Read(nearby, range);
    }
    for (const auto& [read, neighbours] : reads) {
        ASSERT_EQ(neighbours.Get().size(), nearby.size());
        EXPECT_EQ(neighbours.Get().back().Other, nullptr);
        // Stops one short of the end to leave out the mine, which also makes the cast to Unit
        // valid.
        for (std::size_t i = 0; i + 1 < nearby.size(); ++i) {
            const auto& unit = static_cast<const objects::Unit&>(*nearby[i]);
            const objects::PathNeighbour& near = neighbours.Get()[i];
            EXPECT_EQ(near.Other, &unit);
            for (int column = 0; column < 6; ++column)
                for (int row = 0; row < 6; ++row)
                    for (const std::int32_t range : ranges) {
                        const bool found = unit.GetPathRef() &&
                                           objects::Unit::FindPathNodeWithin(
                                               *unit.GetPathRef(), CellAt(column, row), range);
                        // Checked one way only: the span may say yes where the walk finds nothing,
                        // which costs time, but a no where the walk finds a point would change the
                        // cost of a path.
                        if (found) {
                            EXPECT_TRUE(near.PathMayReach(CellAt(column, row), range))
                                << read << ": path " << i << " cell " << column << "," << row
                                << " range " << range;
                        }
                    }
        }
        EXPECT_FALSE(neighbours.Get()[4].PathMayReach(CellAt(0, 0), 5))
            << read << ": an empty path";
    }
}

// The box test on what the search read answers as the test on the unit itself, wherever the
// unit is turned and however large the sphere.
TEST_F(PathCallbacks, TheBoxTestOnWhatASearchReadAnswersAsTheUnit) {
    std::vector<objects::GameObjectPtr> nearby;
    // Five headings, each also shifted along x by its own value so that the boxes do not all lie
    // on one place. The turned ones show a mix-up of world and unit axes that heading 0 would
    // hide.
    for (const float heading : {0.0f, 0.3f, 1.0f, 2.5f, -2.0f})
        nearby.push_back(
            Place<PwVehicle>(CellPoint(2, 3) + math::vec3(heading, 0.0f, 0.0f), heading));
    objects::PathNeighbours neighbours;
    neighbours.Read(nearby);
    // A fixed seed, so that a failing sphere comes back when the test is run again with the same
    // library.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> around(-40.0f, 40.0f);
    std::uniform_real_distribution<float> radius(0.0f, 12.0f);
    int met = 0;
    int missed = 0;
    for (std::size_t i = 0; i < nearby.size(); ++i) {
        const auto& unit = static_cast<const objects::Unit&>(*nearby[i]);
        for (int n = 0; n < 2000; ++n) {
            const math::vec3 centre =
                unit.GetPosition() +
                math::vec3(around(random), around(random) * 0.1f, around(random));
            // Every tenth sphere has no size, which leaves the bare question of whether the point
            // lies in the box.
            const float r = n % 10 == 0 ? 0.0f : radius(random);
            // The reference answer: the centre is brought into the unit's own space by the inverse
            // of its transform, where the box is aligned with the axes. Both must agree exactly,
            // hits and misses alike, unlike the path span.
            const bool live = unit.GetBoundingBox().OverlapsSphere(
                centre.Transformed(unit.GetCurrentInverse()), r);
            EXPECT_EQ(neighbours.Get()[i].BoxMeets(centre, r), live)
                << "unit " << i << " at " << centre.x << "," << centre.y << "," << centre.z
                << " radius " << r;
            (live ? met : missed) += 1;
        }
    }
    // Guards the test itself: if the spheres all hit or all missed, the comparison would say
    // little.
    EXPECT_GT(met, 100);
    EXPECT_GT(missed, 100);
}

// A search reads the paths of the units around no farther than a walk goes, and skips the units
// on the cells their bound leaves out: none of them may add to the cost of a step to such a
// cell, whatever they are, wherever they stand and drive.
TEST_F(PathCallbacks, TheBoundOfTheUnitsAroundLeavesOutNoCellTheyWeighOn) {
    // 60 cells of 4 cover the same 240 as the 6 cells of 40. With fine cells a path point or a
    // unit touches few cells, so the bound has many it can leave out.
    constexpr int kFineCell = 4;
    constexpr int kFineCells = 60;
    map::GridMap& grid = map_.GetGridMap();
    // The cells share one passability, so differences in cost come from the units and not from the
    // ground.
    map_test::BuildGrid(grid, kFineCells, kFineCell, 0.0f,
                        [](map::Cell& cell, std::int32_t, std::int32_t) {
                            cell.VehiclePassability = 10;
                            cell.HumanPassability = 10;
                        });
    std::mt19937 random(9);
    std::uniform_real_distribution<float> anywhere(-110.0f, 110.0f);
    std::uniform_real_distribution<float> turn(-3.0f, 3.0f);
    std::uniform_real_distribution<float> stride(-6.0f, 6.0f);
    const auto point = [&] { return math::vec3(anywhere(random), 0.0f, anywhere(random)); };
    int weighed = 0;
    int skipped = 0;
    for (int trial = 0; trial < 6; ++trial) {
        // Vehicles and soldiers plan, from a corner or the middle.
        const math::vec3 from = trial % 2 == 0 ? math::vec3(-115.0f, 0.0f, -115.0f) : point();
        objects::UnitPtr unit;
        if (trial % 3 == 2) {
            unit = PlaceSoldier(from);
        } else {
            unit = Planner(from);
        }
        // Planner has set this for vehicles already; the soldier needs it too, so that both plan
        // at the same factor.
        unit->PathCostFactor = 0.2f;
        std::vector<objects::GameObjectPtr> nearby;
        for (int i = 0; i < 10; ++i) {
            const auto other = Other(
                point(), i % 2 == 0 ? objects::UMS_Moving : objects::UMS_Stopped, turn(random));
            // Seven of the ten get a path, and the other three weigh only by where they stand.
            if (i % 3 != 2) {
                // A friend on its way: a winding path from where it stands.
                std::vector<math::vec3> points = {other->GetPosition()};
                // Eight strides of up to 6 on each axis, longer than a cell of 4, so a path both
                // turns within neighbouring cells and jumps over some.
                for (int step = 0; step < 8; ++step)
                    points.push_back(points.back() +
                                     math::vec3(stride(random), 0.0f, stride(random)));
                Drive(*other, objects::UMS_Moving, points);
            }
            nearby.push_back(other);
        }
        nearby.push_back(PlaceSoldier(point()));
        nearby.push_back(Place<PwCannon>(point()));
        nearby.push_back(PlaceThing<path_testing::PwMine>(point()));
        // As a search reads them: the paths no farther than any walk goes.
        objects::PathNeighbours neighbours;
        neighbours.Read(nearby, kFineCell);
        // The bound is worked out from the units just read and from the planner's own size, so it
        // comes after Read and before the first MayWeighOn.
        unit->BoundNearbyUnitsCost(neighbours, kFineCell);
        for (int column = 0; column < kFineCells; ++column)
            for (int row = 0; row < kFineCells; ++row) {
                map::Cell& cell = map_test::GridCell(grid, column, row);
                for (std::size_t i = 0; i < nearby.size(); ++i) {
                    const objects::Unit* other = objects::AsUnit(nearby[i].get());
                    // The walk over the real path is the measure here as well: where it finds a
                    // point within range, the reading must not rule the path out.
                    if (other && other->GetPathRef() &&
                        objects::Unit::FindPathNodeWithin(*other->GetPathRef(), cell, kFineCell)) {
                        EXPECT_TRUE(neighbours.Get()[i].PathMayReach(cell, kFineCell))
                            << "trial " << trial << " path " << i << " cell " << column << ","
                            << row;
                    }
                }
                unit->NearbyUnits.clear();
                // The same step is costed without and with the units around, from a cell to
                // itself, so the difference is exactly what the units add.
                const std::int32_t alone = unit->GetPathStepCost(cell, cell, grid);
                unit->NearbyUnits = nearby;
                const std::int32_t among = unit->GetPathStepCost(cell, cell, grid);
                const bool may =
                    neighbours.MayWeighOn(cell, objects::CellGroundPlace(cell, grid), kFineCell);
                // Only a real difference demands a yes. The bound may say yes for a cell nobody
                // weighs on, but a no there would leave a cost out.
                if (among != alone) {
                    ++weighed;
                    EXPECT_TRUE(may) << "trial " << trial << " cell " << column << "," << row;
                }
                skipped += may ? 0 : 1;
            }
    }
    // The units weighed on many cells, and the bound left out many more.
    EXPECT_GT(weighed, 100);
    EXPECT_GT(skipped, 1000);
}

// A step looks only at the units around its cell: over many random spheres, cells and ranges,
// every unit whose box meets the sphere or whose path comes within range is among them, and they
// come in their order.
TEST_F(PathCallbacks, TheUnitsAroundACellHoldEveryUnitAWalkFinds) {
    std::mt19937 random(7);
    const std::vector<objects::GameObjectPtr> nearby = RandomCrowd(random);
    // The centres reach past the grid's edge at 120, so spheres outside the grid are asked about
    // too.
    std::uniform_real_distribution<float> around(-140.0f, 140.0f);
    std::uniform_real_distribution<float> radius(0.0f, 30.0f);
    std::uniform_int_distribution<int> cellIndex(0, kDimension - 1);
    // The values stand at and around the cuts used below, 39 and 40 on either side of a step, with
    // 80 and 200 beyond both.
    const std::int32_t ranges[] = {-1, 0, 39, 40, 80, 200};
    int boxes = 0;
    int paths = 0;
    // Read whole, and cut for a search whose walks stay in the very cell or within 40 cells: a
    // larger range then looks at every path.
    for (const std::int32_t cut : {-1, 0, 40}) {
        objects::PathNeighbours neighbours;
        // A cut below zero stands for a Read without a range, that is, one of whole paths.
        if (cut < 0)
            neighbours.Read(nearby);
        else
            neighbours.Read(nearby, cut);
        for (int n = 0; n < 20000; ++n) {
            const math::vec3 centre{around(random), around(random) * 0.05f, around(random)};
            // One sphere in ten has no size and one in ten a negative radius. The lookup has to
            // cover whatever the box test makes of such a radius.
            const float r = n % 10 == 0 ? 0.0f : n % 10 == 1 ? -radius(random) : radius(random);
            const map::Cell& cell = CellAt(cellIndex(random), cellIndex(random));
            const std::int32_t range = ranges[std::size_t(n) % std::size(ranges)];
            const std::vector<std::uint32_t>& found = neighbours.Around(centre, r, cell, range);
            // Looks for a pair in which the first is not smaller than the second. Finding none
            // means strictly rising indices, so there are no duplicates and the binary search
            // below is valid.
            ASSERT_TRUE(std::adjacent_find(found.begin(), found.end(), std::greater_equal<>()) ==
                        found.end())
                << "in order, each once";
            for (std::size_t i = 0; i < nearby.size(); ++i) {
                const objects::PathNeighbour& near = neighbours.Get()[i];
                // Mines have an entry but no unit behind it, so there is no box or path to
                // compare.
                if (near.Other == nullptr) continue;
                const bool meets = near.BoxMeets(centre, r);
                const bool onPath =
                    near.Other->GetPathRef() &&
                    objects::Unit::FindPathNodeWithin(*near.Other->GetPathRef(), cell, range);
                boxes += meets;
                paths += onPath;
                // The lookup may hold units that neither meet the sphere nor drive near the cell;
                // it only must not miss one that does.
                if (meets || onPath) {
                    ASSERT_TRUE(std::binary_search(found.begin(), found.end(), std::uint32_t(i)))
                        << "unit " << i << " at " << centre.x << "," << centre.z << " radius " << r
                        << " cell " << cell.X << "," << cell.Y << " range " << range;
                }
            }
        }
    }
    EXPECT_GT(boxes, 100);
    EXPECT_GT(paths, 100);
}

// A step's cost and test look only at the units near its place or driving near its cell: over
// many random places, cells and reaches, every unit within the reach and both radii of the place
// (in floats, as a step weighs it) or with a path point within range is among them, in order.
TEST_F(PathCallbacks, TheUnitsNearAPlaceHoldEveryUnitAStepWeighs) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kEndless = std::numeric_limits<float>::infinity();
    struct Scene {
        const char* what;
        // The radii of the units in turn.
        std::vector<float> radii;
        // A unit standing at no number.
        bool lost = false;
    };
    // The odd radii test the arithmetic of the lookup. No distance is less than a sum that is not
    // a number, so such a unit weighs nowhere, while an endless radius weighs at every place where
    // the distance is a number.
    const Scene scenes[] = {
        {"ordinary radii", {0.5f, 3.0f, 6.0f, 12.0f}},
        {"a negative radius and one of no size", {3.0f, -9.0f, 0.0f, 2.0f}},
        {"a radius of no number", {3.0f, kNaN, 4.0f}},
        {"an endless radius", {3.0f, 6.0f, 5.0f, 2.0f, kEndless}},
        {"a unit standing at no number", {3.0f, 6.0f}, true},
    };
    std::mt19937 random(8);
    std::uniform_real_distribution<float> around(-140.0f, 140.0f);
    std::uniform_real_distribution<float> ownRadius(-8.0f, 8.0f);
    std::uniform_int_distribution<int> cellIndex(0, kDimension - 1);
    const std::int32_t ranges[] = {-1, 0, 8, 80};
    int weighed = 0;
    int skipped = 0;
    for (const Scene& scene : scenes) {
        const std::vector<objects::GameObjectPtr> nearby = RandomCrowd(random);
        // The radii are dealt out by the index in the list, mines counted, and before the reading
        // that takes them over.
        for (std::size_t i = 0; i < nearby.size(); ++i)
            if (auto* unit = objects::AsUnit(nearby[i].get()))
                unit->ObstacleRadius = scene.radii[i % scene.radii.size()];
        // Entry 1 is the first unit of the crowd, as entry 0 is a mine, so the cast is valid.
        if (scene.lost) static_cast<objects::Unit&>(*nearby[1]).LastPosition.x = kNaN;
        for (const std::int32_t cut : {-1, 8}) {
            objects::PathNeighbours neighbours;
            if (cut < 0)
                neighbours.Read(nearby);
            else
                neighbours.Read(nearby, cut);
            for (int n = 0; n < 3000; ++n) {
                const math::vec2 place{around(random), around(random)};
                const float own = n % 10 == 0 ? 0.0f : ownRadius(random);
                const map::Cell& cell = CellAt(cellIndex(random), cellIndex(random));
                const std::int32_t range = ranges[std::size_t(n) % std::size(ranges)];
                const bool withCell = n % 2 == 0;
                // The 2 is the largest gap tried below. Taking the size of the own radius keeps
                // negative ones covered: with radii of -9 and -8 and no gap the sum is -17,
                // squared 289, while the lookup's reach of 10 plus 9 is 19, squared 361.
                const float reach = std::fabs(own) + 2.0f;
                // Kept as a copy, as both forms of the lookup share this one variable. Every
                // second question goes without a cell, which leaves the paths out and asks about
                // places alone.
                const std::vector<std::uint32_t> found =
                    withCell ? neighbours.Near(place, reach, &cell, range)
                             : neighbours.Near(place, reach);
                ASSERT_TRUE(std::adjacent_find(found.begin(), found.end(),
                                               std::greater_equal<>()) == found.end())
                    << scene.what << ": in order, each once";
                // Counts the entries the lookup spared the caller, mines among them.
                skipped += int(neighbours.Get().size() - found.size());
                for (std::size_t i = 0; i < nearby.size(); ++i) {
                    const objects::PathNeighbour& near = neighbours.Get()[i];
                    if (near.Other == nullptr) continue;
                    const float distance =
                        math::vec2(near.LastPosition.x - place.x, near.LastPosition.z - place.y)
                            .LengthSquared();
                    // Worked out in floats and by squares, so that the rounding at the very edge
                    // of the reach is part of what the lookup has to cover.
                    bool weighs = false;
                    // No gap (a step's test), a soldier's gap and a vehicle's.
                    for (const float gap : {0.0f, 1.0f, 2.0f}) {
                        const float sum = near.ObstacleRadius + own + gap;
                        weighs = weighs || distance < sum * sum;
                    }
                    const bool onPath =
                        withCell && near.Other->GetPathRef() &&
                        objects::Unit::FindPathNodeWithin(*near.Other->GetPathRef(), cell, range);
                    weighed += weighs;
                    // Again one way only: extra entries are allowed, a missing one is a failure.
                    if (weighs || onPath) {
                        ASSERT_TRUE(
                            std::binary_search(found.begin(), found.end(), std::uint32_t(i)))
                            << scene.what << ": unit " << i << " at place " << place.x << ","
                            << place.y << " own radius " << own << " cell " << cell.X << ","
                            << cell.Y << " range " << range;
                    }
                }
            }
        }
    }
    // Many units weighed, and the lookups left out many more.
    EXPECT_GT(weighed, 1000);
    // Five scenes, two readings and 3000 questions each make 30000 lookups over 69 entries, about
    // two million in all, so this asks for only a small share to be left out.
    EXPECT_GT(skipped, 100000);
}

// A search reads the units' places at once and the rest of each unit (its kind, its box, its
// path) at the first question that needs it: whatever it is asked first, and in whatever order,
// it answers as a reading of everything before any question. One reading serves every crowd in
// turn, as a unit's does from search to search.
TEST_F(PathCallbacks, WhatASearchReadsLateAnswersAsAReadingOfEverythingAtOnce) {
    constexpr std::int32_t kBound = 8;
    // The last name is the count of the kinds before it. It sizes the two arrays and bounds the
    // random draw.
    enum Question { kKind, kPath, kBox, kNear, kAround, kWeighOn, kQuestions };
    std::mt19937 random(12);
    std::uniform_real_distribution<float> around(-140.0f, 140.0f);
    std::uniform_real_distribution<float> radius(-4.0f, 30.0f);
    std::uniform_int_distribution<int> cellIndex(0, kDimension - 1);
    std::uniform_int_distribution<int> asked(0, kQuestions - 1);
    const std::int32_t ranges[] = {-1, 0, kBound, 40, 200};
    // Declared outside the loop on purpose: each Read has to drop what was read late for the crowd
    // before, or old answers would show up in a later trial.
    objects::PathNeighbours late;
    // How often each question was answered yes, and no.
    int yes[kQuestions] = {};
    int no[kQuestions] = {};
    for (int trial = 0; trial < 12; ++trial) {
        // A crowd all over the grid with guns among it, or a few units that leave room beyond
        // the places and paths they weigh on.
        std::vector<objects::GameObjectPtr> nearby = RandomCrowd(random);
        if (trial % 2 == 0) {
            for (int gun = 0; gun < 4; ++gun)
                nearby.push_back(Place<PwCannon>({around(random), 0.0f, around(random)}));
        } else {
            // Keeps entry 0, a mine, and the first five units, so that questions with the answer
            // no come up often enough.
            nearby.resize(6);
        }
        // Read whole, and cut for searches of two ranges.
        const std::int32_t cut = trial % 3 == 0 ? -1 : trial % 3 == 1 ? kBound : 40;
        const auto read = [cut, &nearby](objects::PathNeighbours& neighbours) {
            if (cut < 0) {
                neighbours.Read(nearby);
            } else {
                neighbours.Read(nearby, cut);
            }
        };
        objects::PathNeighbours early;
        read(early);
        // Taking the whole list before any question is what makes this the early reading: each
        // entry is complete from here on. The reference stays usable because early is not read
        // again within the trial.
        const std::vector<objects::PathNeighbour>& whole = early.Get();
        read(late);
        const float ownReach = 2.0f + float(trial % 4);
        // Both readings get the same bound after Read and before the questions, since MayWeighOn
        // answers from it.
        early.Bound(ownReach, kBound);
        late.Bound(ownReach, kBound);
        // The range includes the mines, so their entries are compared as well.
        std::uniform_int_distribution<std::uint32_t> unitIndex(
            0, static_cast<std::uint32_t>(nearby.size() - 1));
        for (int n = 0; n < 600; ++n) {
            const std::uint32_t i = unitIndex(random);
            const map::Cell& cell = CellAt(cellIndex(random), cellIndex(random));
            const math::vec3 centre{around(random), 0.0f, around(random)};
            const math::vec2 place{centre.x, centre.z};
            const float r = radius(random);
            const std::int32_t range = ranges[std::size_t(n) % std::size(ranges)];
            const Question question = Question(asked(random));
            // About the unit, where spheres meet it.
            const math::vec3 at = whole[i].LastPosition + centre * 0.1f;
            const auto onPath = [&cell](const objects::Unit& unit, std::int32_t within) {
                return unit.GetPathRef() &&
                       objects::Unit::FindPathNodeWithin(*unit.GetPathRef(), cell, within);
            };
            const std::string what = "trial " + std::to_string(trial) + ", question " +
                                     std::to_string(n) + " of kind " + std::to_string(question) +
                                     ", unit " + std::to_string(i);
            // The reading carried on from question to question and crowd to crowd, and one read
            // for this question alone.
            objects::PathNeighbours alone;
            read(alone);
            alone.Bound(ownReach, kBound);
            bool answer = false;
            for (objects::PathNeighbours* reading : {&late, &alone}) {
                objects::PathNeighbours& asking = *reading;
                const std::string where = what + (reading == &late ? " (carried on)" : " (alone)");
                switch (question) {
                    // Each field is compared on its own, so a failure names the one that was read
                    // wrongly.
                    case kKind: {
                        const objects::PathNeighbour& near = asking.At(i);
                        const objects::PathNeighbour& expected = whole[i];
                        EXPECT_EQ(near.Other, expected.Other) << where;
                        EXPECT_EQ(near.LastPosition, expected.LastPosition) << where;
                        EXPECT_EQ(near.ObstacleRadius, expected.ObstacleRadius) << where;
                        EXPECT_EQ(near.Infantry, expected.Infantry) << where;
                        EXPECT_EQ(near.Cannon, expected.Cannon) << where;
                        EXPECT_EQ(near.Standing, expected.Standing) << where;
                        EXPECT_EQ(near.Afloat, expected.Afloat) << where;
                        answer = expected.Standing;
                        break;
                    }
                    case kPath:
                        answer = whole[i].PathMayReach(cell, range);
                        EXPECT_EQ(asking.PathMayReach(i, cell, range), answer) << where;
                        break;
                    case kBox: {
                        answer = whole[i].BoxMeets(at, r);
                        EXPECT_EQ(asking.BoxMeets(i, at, r), answer) << where;
                        break;
                    }
                    case kNear: {
                        // The drawn radius can be as low as -4, so its size is used as the reach.
                        const float reach = std::fabs(r);
                        const bool withCell = n % 2 == 0;
                        const std::vector<std::uint32_t> expected =
                            withCell ? early.Near(place, reach, &cell, range)
                                     : early.Near(place, reach);
                        EXPECT_EQ(withCell ? asking.Near(place, reach, &cell, range)
                                           : asking.Near(place, reach),
                                  expected)
                            << where;
                        answer = !expected.empty();
                        break;
                    }
                    case kAround: {
                        // The lists must be equal, extra entries included: reading late may not
                        // even change how coarse the lookup is.
                        const std::vector<std::uint32_t> expected =
                            early.Around(at, r, cell, range);
                        EXPECT_EQ(asking.Around(at, r, cell, range), expected) << where;
                        // Both hold every unit the walk finds.
                        for (std::size_t u = 0; u < nearby.size(); ++u) {
                            const objects::Unit* unit = objects::AsUnit(nearby[u].get());
                            // Checks the early reading too, against the live units, so that two
                            // readings that are wrong in the same way do not pass.
                            if (unit != nullptr &&
                                (unit->GetBoundingBox().OverlapsSphere(
                                     at.Transformed(unit->GetCurrentInverse()), r) ||
                                 onPath(*unit, range))) {
                                EXPECT_TRUE(std::binary_search(expected.begin(), expected.end(),
                                                               std::uint32_t(u)))
                                    << where << ": unit " << u << " left out";
                            }
                        }
                        answer = !expected.empty();
                        break;
                    }
                    case kWeighOn: {
                        answer = early.MayWeighOn(cell, place, kBound);
                        EXPECT_EQ(asking.MayWeighOn(cell, place, kBound), answer) << where;
                        // Every unit near the place or with a path near the cell weighs on it.
                        for (const objects::GameObjectPtr& listed : nearby) {
                            const objects::Unit* unit = objects::AsUnit(listed.get());
                            if (unit == nullptr) continue;
                            const float within = std::fabs(unit->ObstacleRadius) + ownReach;
                            const math::vec2 apart(unit->LastPosition.x - place.x,
                                                   unit->LastPosition.z - place.y);
                            if (apart.LengthSquared() < within * within || onPath(*unit, kBound)) {
                                EXPECT_TRUE(answer) << where;
                            }
                        }
                        break;
                    }
                    // Not drawn, as the draw ends one below it; it is here so that the switch
                    // names every value.
                    case kQuestions:
                        break;
                }
            }
            (answer ? yes : no)[question] += 1;
        }
    }
    // 7200 questions over six kinds give about 1200 of each. Each kind must have had both answers
    // more than 20 times, or the agreement would be empty.
    for (int question = 0; question < kQuestions; ++question) {
        EXPECT_GT(yes[question], 20) << "question " << question;
        EXPECT_GT(no[question], 20) << "question " << question;
    }
}

TEST_F(PathCallbacks, AFollowerOnAOneCellBlockIsJudgedAtThePlaceItAsksAbout) {
    // The grid stored as one block of one cell, too rough for vehicles, whose own centre is the
    // map's corner: each place's cell is a copy of it centred on the place.
    map::Cell shared = CellAt(0, 0);
    // At 100 the block is impassable for vehicles, so only the leader's nearness can make a place
    // on it passable.
    shared.VehiclePassability = 100;
    shared.X = shared.Y = 0;
    // Replaces the whole grid by one block holding one cell, so both places asked about below
    // share the same stored data and differ only in where they lie.
    map_.GetGridMap().GetGrid().Cells.assign(1, std::vector<map::Cell>{shared});
    const auto follower = Place<PwVehicle>(CellPoint(0, 5));
    follower->SetFollowUnit(Place<PwVehicle>(CellPoint(4, 4)), 5.0f);
    // The leader stands at this very point, while (1,1) is 120 away from it on each axis. Judged
    // by the stored cell's own centre, the two would get the same answer.
    EXPECT_TRUE(follower->IsPointPassable(CellPoint(4, 4))) << "by its leader";
    EXPECT_FALSE(follower->IsPointPassable(CellPoint(1, 1))) << "away from its leader";
}

TEST_F(PathCallbacks, APointOffTheGridIsNotPassable) {
    const auto unit = Place<PwVehicle>(CellPoint(2, 2));
    EXPECT_TRUE(unit->IsPointPassable(CellPoint(2, 2)));
    // The grid runs from -120 up to but not including 120: -121 lies below it, and 120 is already
    // outside.
    EXPECT_FALSE(unit->IsPointPassable({-121.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(unit->IsPointPassable({0.0f, 0.0f, 120.0f}));
    // A coordinate that is not a number has no cell and must be refused before it is turned into
    // an index.
    EXPECT_FALSE(unit->IsPointPassable({std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f}));
    // This point is on the grid, so here it is the passability of 100 that refuses it and not the
    // edge.
    EXPECT_FALSE(unit->IsPointPassable(CellPoint(4, 4)));
}

} // namespace
