// The units and objects around a moving unit: whom it collects and ignores, what it may run
// into and does, the look along its path that replans or halts it, soldiers sent aside, and
// the straightening of its path.
#include <algorithm>
#include <random>

#include "Common/GameComponents/GameObjects/Units/PathObstacleCheck.h"
#include "PathWorld.h"

namespace {

using path_testing::PathWorld;
using path_testing::PwAirfield;
using path_testing::PwBridge;
using path_testing::PwMine;
using path_testing::PwShip;
using path_testing::PwSupply;
using path_testing::PwTrain;
using path_testing::PwTree;
using path_testing::PwVehicle;

// The ids of a list, in its order.
std::vector<std::int32_t> NhIds(const std::vector<objects::GameObjectPtr>& list) {
    // Callers compare this with == against a written list, so a change in the order of the objects
    // fails a test as surely as a missing one.
    std::vector<std::int32_t> ids;
    for (const objects::GameObjectPtr& object : list)
        ids.push_back(object->Id);
    return ids;
}

// A game generator state whose first Next(2) is positive (halt) or zero (go on).
std::uint32_t NhStateDrawing(bool positive) {
    // The search has no upper end: it relies on some small state giving each outcome. What comes
    // back is the state before the draw, so a generator set to it repeats that first Next(2).
    for (std::uint32_t state = 1;; ++state) {
        // The draw is tried on a generator of its own, which leaves the game's generator where it
        // was.
        math::RandomGenerator probe(state);
        if ((probe.Next(2) > 0) == positive) return state;
    }
}

class Neighbourhood : public PathWorld {};

TEST_F(Neighbourhood, CollectingTheUnitsAroundLeavesOutLinksAndOtherWaters) {
    const math::vec3 here{-100.0f, 0.0f, 0.0f};
    // Self looks 150 plus its radius 3, so 153: the unit at 140 is collected and the one at 155 is
    // not. Those between them are well in reach and can be left out only for what they are or how
    // they are linked to self.
    const auto self = Place<PwVehicle>(here);
    const auto far = Place<PwVehicle>(here + math::vec3(140, 0, 0));
    Place<PwVehicle>(here + math::vec3(155, 0, 0)); // past the cap of 150 with its radius 3
    self->Child = Place<PwVehicle>(here + math::vec3(10, 0, 0));
    self->Parent = Place<PwVehicle>(here + math::vec3(20, 0, 0));
    self->FollowUnit = Place<PwVehicle>(here + math::vec3(30, 0, 0));
    Place<PwAirfield>(here + math::vec3(40, 0, 0));
    // The link counts in both directions: a unit following self is left out just like the one self
    // follows.
    Place<PwVehicle>(here + math::vec3(50, 0, 0))->FollowUnit = self;
    Place<PwShip>(here + math::vec3(60, 0, 0));
    const auto soldier = PlaceSoldier(here + math::vec3(70, 0, 0));
    // Only 2 away from self, so their boxes overlap. Such a unit is still collected, but goes on
    // the ignored list as well.
    const auto overlapping = Place<PwVehicle>(here + math::vec3(2, 0, 0));

    SetTick(*self, 0);
    ASSERT_TRUE(self->CollectObstacles());
    EXPECT_EQ(NhIds(self->NearbyUnits),
              (std::vector<std::int32_t>{far->Id, soldier->Id, overlapping->Id}));
    EXPECT_EQ(NhIds(self->IgnoredUnits), (std::vector<std::int32_t>{overlapping->Id}));
    // Collected at tick 0, so due again at 0 + 4.
    EXPECT_EQ(self->NextObstacleTick, 4);

    // The list is emptied by hand so that a refused call can be told from one that finds the same
    // three units again.
    self->NearbyUnits.clear();
    SetTick(*self, 3);
    EXPECT_FALSE(self->CollectObstacles());
    EXPECT_TRUE(self->NearbyUnits.empty()) << "the map is asked every 4 ticks only";
    SetTick(*self, 4);
    EXPECT_TRUE(self->CollectObstacles());
    EXPECT_EQ(self->NearbyUnits.size(), 3u);
    // The links set above are dropped by hand, so self no longer refers to the three units when
    // the test ends.
    self->Child.reset();
    self->Parent.reset();
    self->FollowUnit.reset();
}

TEST_F(Neighbourhood, NearbyObjectsAreWhatTheUnitMayRunInto) {
    // Things of box 1 at 4.5: a truck (radius 3) looks within 12, a soldier (radius 1) within 4.
    const math::vec3 here{0.0f, 0.0f, 0.0f};
    // The four things lie equally far out, one on each side, so that kind alone decides between
    // them. With box 1 their near side is at 3.5, which brings them within even the soldier's 4.
    // The second depot, at 30, is beyond the truck's 12.
    const auto mine = PlaceThing<PwMine>(here + math::vec3(4.5f, 0, 0));
    const auto tree = PlaceThing<PwTree>(here + math::vec3(0, 0, 4.5f));
    PlaceThing<PwBridge>(here + math::vec3(-4.5f, 0, 0));
    const auto supply = PlaceThing<PwSupply>(here + math::vec3(0, 0, -4.5f));
    PlaceThing<PwSupply>(here + math::vec3(0, 0, 30));
    const auto truck = Place<PwVehicle>(here);
    const auto soldier = PlaceSoldier(here);

    SetTick(*truck, 0);
    ASSERT_TRUE(truck->QueryNearbyObjects());
    EXPECT_EQ(NhIds(truck->NearbyObjects),
              (std::vector<std::int32_t>{mine->Id, tree->Id, supply->Id}))
        << "the fogged mine as well as the tree and the depot in the leaves; no bridge";
    SetTick(*soldier, 0);
    ASSERT_TRUE(soldier->QueryNearbyObjects());
    EXPECT_EQ(NhIds(soldier->NearbyObjects), (std::vector<std::int32_t>{mine->Id, supply->Id}))
        << "infantry meets category 2 only";

    // Objects run on a clock of their own: looked for at tick 0, they are refused at 4 and due at
    // 5, while units are due every 4 ticks.
    truck->NearbyObjects.clear();
    SetTick(*truck, 4);
    EXPECT_FALSE(truck->QueryNearbyObjects());
    EXPECT_TRUE(truck->NearbyObjects.empty());
    SetTick(*truck, 5);
    EXPECT_TRUE(truck->QueryNearbyObjects());
    EXPECT_EQ(truck->NearbyObjects.size(), 3u);
}

TEST_F(Neighbourhood, CollisionsReachMinesForSoldiersSoldiersForVehiclesAndEverythingForTrains) {
    // A vehicle's box is 2 x 1.5 around it, a soldier's 0.5 x 0.5, a thing's 1 x 1.
    const math::vec3 a{-60.0f, 0.0f, -60.0f};
    const auto truck = Place<PwVehicle>(a);
    // The mine reaches from 1.5 to 3.5 along x and the truck's box ends at 2, so they overlap by
    // 0.5. The bridge on the other side overlaps by just as much, so only its kind spares it.
    const auto mine = PlaceThing<PwMine>(a + math::vec3(2.5f, 0, 0));
    const auto tree = PlaceThing<PwTree>(a + math::vec3(0, 0, 2.0f));
    const auto bridge = PlaceThing<PwBridge>(a + math::vec3(-2.5f, 0, 0));
    const auto soldierByTruck = PlaceSoldier(a + math::vec3(0, 0, -2.0f));
    // This box starts at 3.5 - 2 = 1.5 along x, inside the truck's, and overlaps it along z too.
    // The miss therefore comes from the rule for vehicles and not from the distance.
    const auto vehicleByTruck = Place<PwVehicle>(a + math::vec3(3.5f, 0, 1.0f));
    SetTick(*truck, 0);
    // Collecting comes before the collision check in each of the three groups, so that the units
    // standing beside the mover are on its list by then.
    truck->CollectObstacles();
    truck->CheckCollisions();
    EXPECT_EQ(mine->HitBy, std::vector<objects::GameObject*>{truck.get()});
    EXPECT_EQ(tree->HitBy, std::vector<objects::GameObject*>{truck.get()});
    EXPECT_TRUE(bridge->HitBy.empty()) << "a bridge is driven over";
    EXPECT_EQ(soldierByTruck->HitBy, std::vector<objects::GameObject*>{truck.get()});
    EXPECT_TRUE(vehicleByTruck->HitBy.empty()) << "vehicles do not run into vehicles";
    // The objects were looked for at tick 0 and are next due at 5, so at tick 3 the mine, though
    // still overlapped, gets no second hit.
    SetTick(*truck, 3);
    truck->CheckCollisions();
    EXPECT_EQ(mine->HitBy.size(), 1u) << "only on the ticks the objects are looked for";

    // The groups stand at least 120 apart, far more than their boxes reach, so a hit in one cannot
    // come from another.
    const math::vec3 b{60.0f, 0.0f, -60.0f};
    const auto soldier = PlaceSoldier(b);
    const auto soldierMine = PlaceThing<PwMine>(b + math::vec3(1.0f, 0, 0));
    // As close as the mine, and of a kind the soldier does list among its nearby objects. Being
    // listed is thus not enough to be hit.
    const auto depot = PlaceThing<PwSupply>(b + math::vec3(-1.0f, 0, 0));
    const auto vehicleBySoldier = Place<PwVehicle>(b + math::vec3(0, 0, 2.0f));
    SetTick(*soldier, 0);
    soldier->CollectObstacles();
    soldier->CheckCollisions();
    EXPECT_EQ(soldierMine->HitBy, std::vector<objects::GameObject*>{soldier.get()});
    EXPECT_TRUE(depot->HitBy.empty()) << "a soldier meets only mines";
    EXPECT_TRUE(vehicleBySoldier->HitBy.empty());

    const math::vec3 c{0.0f, 0.0f, 60.0f};
    const auto train = Place<PwTrain>(c);
    const auto soldierByTrain = PlaceSoldier(c + math::vec3(0, 0, 2.0f));
    // At 3.5 along x, the same offset at which the truck passed its neighbour by. A train does hit
    // it.
    const auto vehicleByTrain = Place<PwVehicle>(c + math::vec3(3.5f, 0, 0));
    SetTick(*train, 0);
    train->CollectObstacles();
    train->CheckCollisions();
    EXPECT_EQ(soldierByTrain->HitBy, std::vector<objects::GameObject*>{train.get()});
    EXPECT_EQ(vehicleByTrain->HitBy, std::vector<objects::GameObject*>{train.get()});
}

TEST_F(Neighbourhood, AUnitIsOverlappedWithinOneAndAHalfRadiiOfAnother) {
    // The radius is 3, so the sphere is 1.5 x 3 = 4.5. Here the neighbour's box begins 5 - 2 = 3
    // away, inside the sphere; in the second pair it begins 7 - 2 = 5 away, outside it.
    const auto pressed = Place<PwVehicle>({-60.0f, 0.0f, 60.0f});
    Place<PwVehicle>({-55.0f, 0.0f, 60.0f}); // sphere of 4.5 reaching the box at 2
    EXPECT_TRUE(pressed->IsOverlappedByNearbyUnit());
    const auto free = Place<PwVehicle>({60.0f, 0.0f, 60.0f});
    Place<PwVehicle>({53.0f, 0.0f, 60.0f});
    EXPECT_FALSE(free->IsOverlappedByNearbyUnit());
}

// One row of the table: what stands at the first path point, how the path is requested, and what
// must come of it. blocked is the value RequestPath returns; replanned says whether the unit then
// holds another path. Both false means it goes on as before, and no row has both true.
struct RequestCase {
    const char* what;
    enum Obstacle { None, Standing, SameWay } obstacle;
    bool force;
    std::int32_t style;
    std::int32_t state;
    // Picks the generator state set before the request. It matters only where the outcome is
    // drawn.
    bool drawHalt;
    // With 0 the unit finds no way round, which turns a replan into a block.
    float speedFactor;
    bool blocked;
    bool replanned;
};

TEST_F(Neighbourhood, OneTableOfPathRequests) {
    using objects::UMS_Moving;
    using objects::UMS_Turning;
    // Two rows carry a halting draw and still replan: the standing vehicle unforced, and the one
    // ahead the same way while moving. The draw therefore has no say there. Where it does decide,
    // forced or turning, the table holds the same row with both draws.
    const std::vector<RequestCase> cases = {
        {"nothing in the way", RequestCase::None, true, 0, UMS_Moving, true, 1, false, false},
        {"a standing vehicle", RequestCase::Standing, false, 0, UMS_Moving, true, 1, false, true},
        {"a standing vehicle, forced, halting half the time", RequestCase::Standing, true, 0,
         UMS_Moving, true, 1, true, false},
        {"a standing vehicle, forced, replanning the other half", RequestCase::Standing, true, 0,
         UMS_Moving, false, 1, false, true},
        {"a vehicle ahead the same way while moving", RequestCase::SameWay, false, 0, UMS_Moving,
         true, 1, false, true},
        {"a vehicle ahead the same way, MovingStyle 1", RequestCase::SameWay, false, 1, UMS_Moving,
         true, 1, true, false},
        {"a vehicle ahead the same way while turning", RequestCase::SameWay, false, 0, UMS_Turning,
         true, 1, true, false},
        {"a vehicle ahead the same way while turning, replanning", RequestCase::SameWay, false, 0,
         UMS_Turning, false, 1, false, true},
        {"a standing vehicle and no way round", RequestCase::Standing, false, 0, UMS_Moving, true,
         0, true, false},
    };
    const std::uint32_t halt = NhStateDrawing(true);
    const std::uint32_t go = NhStateDrawing(false);
    for (const RequestCase& test : cases) {
        SCOPED_TRACE(test.what);
        const auto self = Place<PwVehicle>(CellPoint(0, 2));
        SetTick(*self, 0);
        self->MovingStyle = test.style;
        self->SpeedFactor = test.speedFactor;
        // The destination lies beyond the end of the path at (2, 2), so a replan has somewhere to
        // lead.
        self->NextUnitStateRef().RouteDestination = CellPoint(4, 2);
        Drive(*self, test.state, {CellPoint(1, 2), CellPoint(2, 2)});
        // Paths are compared by identity: a replan puts another path object in place, even if its
        // points were the same.
        const map::PathPtr before = self->Path;
        boost::intrusive_ptr<PwVehicle> other;
        if (test.obstacle != RequestCase::None) other = Place<PwVehicle>(CellPoint(1, 2));
        if (test.obstacle == RequestCase::SameWay)
            Drive(*other, UMS_Moving, {CellPoint(2, 2), CellPoint(3, 2)});
        // Set last, right before the request, so that no draw made while placing and driving the
        // units can come in between.
        math::GetGameRandom().SetState(test.drawHalt ? halt : go);

        EXPECT_EQ(self->RequestPath(test.force), test.blocked);
        EXPECT_EQ(self->Path != before, test.replanned);
        if (other) {
            // The obstacle is listed whichever way the request ends, halting or replanning.
            EXPECT_EQ(NhIds(self->PathObstacles), std::vector<std::int32_t>{other->Id});
        } else {
            EXPECT_TRUE(self->PathObstacles.empty());
        }
        const std::int32_t state = self->NextUnitState().MovingState;
        // A new path may begin with a turn, so either state will do. Without a replan the state
        // must be untouched, even when blocked: RequestPath reports the block and leaves the
        // halting to its caller.
        if (test.replanned) {
            EXPECT_TRUE(state == UMS_Moving || state == UMS_Turning) << "it drives on";
            EXPECT_TRUE(self->MovingFlags & objects::moving_flags::kTracks);
        } else {
            EXPECT_EQ(state, test.state);
        }
        // Both units go before the next row, which places its own on the same cells.
        if (other) Remove(other);
        Remove(self);
    }
}

TEST_F(Neighbourhood, ARequestLooksOnlyOnTheTicksTheUnitsAreCollectedUnlessForced) {
    const auto self = Place<PwVehicle>(CellPoint(0, 2));
    self->NextUnitStateRef().RouteDestination = CellPoint(4, 2);
    Drive(*self, objects::UMS_Moving, {CellPoint(1, 2), CellPoint(2, 2)});
    SetTick(*self, 0);
    EXPECT_FALSE(self->RequestPath(false));
    // Placed after the look of tick 0, right on the first path point. The units are next collected
    // at tick 4, so until then the mover does not know of it.
    Place<PwVehicle>(CellPoint(1, 2));
    SetTick(*self, 1);
    EXPECT_FALSE(self->RequestPath(false));
    EXPECT_TRUE(self->PathObstacles.empty()) << "nothing was looked at";
    // With a halting draw, seeing the vehicle would make the request return true. The false below
    // thus shows that it was not seen.
    math::GetGameRandom().SetState(NhStateDrawing(true));
    EXPECT_FALSE(self->RequestPath(true))
        << "forced, it looks along the path, but among the units of tick 0";
    EXPECT_TRUE(self->PathObstacles.empty()) << "the stopped vehicle came after that look";
    SetTick(*self, 4);
    // Set again, so the result does not hang on whether the request before it drew a number.
    math::GetGameRandom().SetState(NhStateDrawing(true));
    EXPECT_TRUE(self->RequestPath(true));
    EXPECT_EQ(self->PathObstacles.size(), 1u);
}

TEST_F(Neighbourhood, ASoldierInTheWayIsSentAsideOrOn) {
    // The truck drives along z = -43 toward +x; the soldier stands 1.5 off the line, at the
    // first path point. Aside is 4 (its radius 1 and the truck's 3) off the line, in row 2;
    // on is one step along x, in row 1.
    const math::vec3 start{-100.0f, 0.0f, -43.0f};
    const math::vec3 point{-60.0f, 0.0f, -43.0f};
    const math::vec3 stands{-60.0f, 0.0f, -41.5f};
    for (const bool asideOpen : {true, false}) {
        SCOPED_TRACE(asideOpen ? "aside open" : "aside closed");
        // Flag 0x2 closes the cell holding the spot aside, at z = -43 + 4 = -39. The soldier
        // himself is at z = -41.5, across the border in row 1, so his own cell and the step onward
        // to x = -59 stay open.
        CellAt(1, 2).Flags = asideOpen ? 0 : 0x2;
        const auto truck = Place<PwVehicle>(start);
        Drive(*truck, objects::UMS_Moving, {point, point + math::vec3(40, 0, 0)});
        const auto soldier = PlaceSoldier(stands);
        SetTick(*truck, 0);
        EXPECT_FALSE(truck->RequestPath(false));
        EXPECT_TRUE(truck->PathObstacles.empty()) << "a soldier never blocks a vehicle";
        ASSERT_EQ(soldier->Escapes.size(), 1u);
        const math::vec3 expected =
            asideOpen ? math::vec3(-60.0f, 0.0f, -39.0f) : math::vec3(-59.0f, 0.0f, -41.5f);
        EXPECT_NEAR(soldier->Escapes[0].x, expected.x, 1e-4f);
        EXPECT_NEAR(soldier->Escapes[0].z, expected.z, 1e-4f);
        Remove(soldier);
        Remove(truck);
    }
}

// The look along a path asks the whole check only about the units that may meet the point:
// over many random lookers, points and units (soldiers, halted trucks, trucks on their way,
// turned every way), a unit left out is one the whole check finds nowhere in the way and sends
// nowhere.
TEST_F(Neighbourhood, TheLookAlongAPathLeavesOutOnlyUnitsTheWholeCheckPassesBy) {
    // A constant seed gives the same cases on each run of a build, so the case number in a failure
    // message can be found again.
    std::mt19937 random(4);
    std::uniform_real_distribution<float> around(-90.0f, 90.0f);
    std::uniform_real_distribution<float> offset(-10.0f, 10.0f);
    std::uniform_real_distribution<float> turn(-3.0f, 3.0f);
    // Moves a point by up to 10 along x and z. Chained from looker to point to other unit, it
    // keeps them close enough for many real meetings while leaving many misses.
    const auto near = [&](const math::vec3& point) {
        return point + math::vec3(offset(random), 0.0f, offset(random));
    };
    int found = 0;
    int leftOut = 0;
    for (int n = 0; n < 800; ++n) {
        // A truck, or now and then a soldier, looking at a point of its path.
        const math::vec3 from{around(random), 0.0f, around(random)};
        // Every fifth looker is a soldier, while the other unit changes with n % 3: soldier,
        // halted truck, driving truck. As 5 and 3 share no factor, each pairing comes up within
        // any 15 cases.
        const objects::UnitPtr looker =
            n % 5 == 4 ? objects::UnitPtr(PlaceSoldier(from)) : Place<PwVehicle>(from);
        const math::vec3 point = near(from);
        Drive(*looker, objects::UMS_Moving, {point, near(point)});
        // A soldier, a halted truck or a truck on its way near the point.
        boost::intrusive_ptr<path_testing::PwSoldier> soldier;
        // The soldier is also kept under his own type, since his Escapes are read below; for a
        // truck that pointer stays null.
        objects::UnitPtr other;
        if (n % 3 == 0) {
            soldier = PlaceSoldier(near(point), turn(random));
            other = soldier;
        } else {
            other = Place<PwVehicle>(near(point), turn(random));
            const math::vec3 next = near(other->GetPosition());
            if (n % 3 == 2) Drive(*other, objects::UMS_Moving, {next, near(next)});
        }
        objects::PathObstacleCheck check(*looker, looker->LastPosition, looker->ObstacleRadius);
        check.SetPoint(point);
        // Asked before Check, which can act on the other unit by sending a soldier aside. The
        // quick answer must not depend on that.
        const bool may = check.MayMeet(*other);
        check.Check(*other);
        // The whole check can show a meeting in three ways: an obstacle listed, a hard block, or a
        // soldier sent off. Leaving one out here would let a wrong omission pass unnoticed.
        const bool met = !check.GetObstacles().empty() || check.IsHardBlock() ||
                         (soldier && !soldier->Escapes.empty());
        // The rule runs one way only. A unit let through and then not met costs just a needless
        // check; a unit left out but met would be driven into.
        if (!may) {
            EXPECT_FALSE(met) << "case " << n << ": the unit at " << other->LastPosition.x << ","
                              << other->LastPosition.z << " is in the way at " << point.x << ","
                              << point.z;
        }
        found += met;
        leftOut += !may;
        Remove(other);
        Remove(looker);
    }
    // Guards against an empty success: if MayMeet let every unit through, or the units never met,
    // the loop above would pass without testing anything.
    EXPECT_GT(found, 50);
    EXPECT_GT(leftOut, 50);
}

// One path to straighten: its points, what spoils the projected point, if anything, and where the
// first point must end up. When the projection is refused, that is where it began.
struct SmoothCase {
    const char* what;
    std::vector<math::vec3> points;
    bool closeProjection;
    bool unitNearProjection;
    math::vec3 first;
};

TEST_F(Neighbourhood, SmoothingStraightensThePathWhereTheGroundAndUnitsAllow) {
    // The truck at (-100, -20) came from (-101, -20): its look-ahead point is (-97, -20). The
    // first point (-60, 0) projects to (-60, -20) on the line to (-20, -20).
    const math::vec3 here{-100.0f, 0.0f, -20.0f};
    const math::vec3 second{-20.0f, 0.0f, -20.0f};
    // In the last row the first point lies at x = 60, past the next one at -20, so its projection
    // would lead beyond it and back. It goes midway between the look-ahead point and the next one
    // instead: (-97 - 20) / 2 = -58.5.
    const std::vector<SmoothCase> cases = {
        {"onto the line", {{-60, 0, 0}, second}, false, false, {-60, 0, -20}},
        {"a straight path", {{-60, 0, -20}, second}, false, false, {-60, 0, -20}},
        {"a projection into a closed cell", {{-60, 0, 0}, second}, true, false, {-60, 0, 0}},
        {"a unit by the projection", {{-60, 0, 0}, second}, false, true, {-60, 0, 0}},
        {"a point beyond the next one", {{60, 0, -10}, second}, false, false, {-58.5f, 0, -20}},
    };
    for (const SmoothCase& test : cases) {
        SCOPED_TRACE(test.what);
        // Set on every pass, so the cell closed for one row is open again for the next. It holds
        // the projection (-60, -20) but not the first point (-60, 0), which is in the row above.
        CellAt(1, 2).Flags = test.closeProjection ? 0x2 : 0;
        const auto truck = Place<PwVehicle>(here);
        // The earlier position, one step back along x, gives the truck its heading toward +x; the
        // look-ahead point lies 3 in front of it on that heading.
        truck->CurrentStateRef().Transformation.MoveTo(here - math::vec3(1, 0, 0));
        // The list is filled by hand with a vehicle 5 from the projection, without a call to
        // CollectObstacles.
        if (test.unitNearProjection) truck->NearbyUnits = {Place<PwVehicle>({-60, 0, -25})};
        Drive(*truck, objects::UMS_Moving, test.points);
        SetTick(*truck, 0);
        EXPECT_TRUE(truck->SmoothPath(*truck->Path));
        ASSERT_EQ(truck->Path->GetCount(), 2) << "the look-ahead point is gone again";
        const map::PathPoint& first = truck->Path->GetPoints().front();
        EXPECT_NEAR(first.Position.x, test.first.x, 1e-4f);
        EXPECT_NEAR(first.Position.z, test.first.z, 1e-4f);
        // The cell stored with the point must follow when the point moves: in the first row it
        // crosses from one cell into another.
        EXPECT_EQ(first.Cell, map_.GetGridMap().GetCellAtPoint(test.first));
        truck->NearbyUnits.clear();
    }
    CellAt(1, 2).Flags = 0;
}

TEST_F(Neighbourhood, SmoothingRunsEverySevenTicksOnTheGroundOnly) {
    const auto truck = Place<PwVehicle>({-100.0f, 0.0f, -20.0f});
    Drive(*truck, objects::UMS_Moving, {{-60, 0, 0}, {-20, 0, -20}});
    SetTick(*truck, 0);
    EXPECT_TRUE(truck->SmoothPath(*truck->Path));
    SetTick(*truck, 6);
    EXPECT_FALSE(truck->SmoothPath(*truck->Path));
    SetTick(*truck, 7);
    EXPECT_TRUE(truck->SmoothPath(*truck->Path));
    SetTick(*truck, 14);
    map::Path single;
    single.PushBack({-60, 0, 0}, nullptr);
    EXPECT_FALSE(truck->SmoothPath(single)) << "one point: nothing to straighten";
    // The call with a single point still used up its turn: 14 + 7 = 21.
    EXPECT_EQ(truck->NextSmoothTick, 21);
    // Tick 21 is due and the path has two points, so the air flag is the only reason left for the
    // refusal.
    SetTick(*truck, 21);
    truck->GameObjectFlags |= objects::object_flags::kAir;
    EXPECT_FALSE(truck->SmoothPath(*truck->Path));
    truck->GameObjectFlags &= ~objects::object_flags::kAir;
}

TEST_F(Neighbourhood, APathNodeNearACellIsLookedForUntilThePathGoesTooFar) {
    map::Path path;
    for (const math::vec3& point : {CellPoint(0, 0), CellPoint(3, 3)})
        path.PushBack(point, map_.GetGridMap().GetCellAtPoint(point));
    using objects::Unit;
    EXPECT_TRUE(Unit::FindPathNodeWithin(path, CellAt(3, 3), kCellSize));
    // Cell (4, 4) only touches the last point's cell at a corner and is still near enough; (5, 3),
    // two columns away, is not.
    EXPECT_TRUE(Unit::FindPathNodeWithin(path, CellAt(4, 4), kCellSize));
    EXPECT_FALSE(Unit::FindPathNodeWithin(path, CellAt(5, 3), kCellSize));
    // Along the row to (3,0) the first point lies 120 from it: past 8 x 10 the walk stops
    // there, within 8 x 20 it goes on to the cell itself.
    map::Path row;
    for (const math::vec3& point : {CellPoint(0, 0), CellPoint(3, 0)})
        row.PushBack(point, map_.GetGridMap().GetCellAtPoint(point));
    // The last point lies in the very cell looked for, yet is not reached: the first one, 3 x 40 =
    // 120 away, is past 80 and ends the walk. With 20 the limit is 160 and the walk goes on.
    EXPECT_FALSE(Unit::FindPathNodeWithin(row, CellAt(3, 0), 10));
    EXPECT_TRUE(Unit::FindPathNodeWithin(row, CellAt(3, 0), 20));
}

} // namespace
