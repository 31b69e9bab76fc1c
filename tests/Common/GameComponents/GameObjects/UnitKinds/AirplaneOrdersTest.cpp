// An airplane's orders: the four points of an attack pass (a dive, a level bombing run, no pass
// at all), the move at cruising height, and the checks the flight asks of them.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "AirplaneCombatWorld.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/Zone.h"

namespace {

using airplane_testing::AirplaneCombatWorld;

// The horizontal length of a dive from 100 above: tan 25° is about 0.4663, and 100 / 0.4663 is
// about 214.45. The expected approach, dive start and exit are multiples of it.
constexpr float kDiveRun = 214.4507f; // 100 / tan 25°

// The tolerance is 0.01 because the expected points are worked out by hand to three decimals and
// built from multiples, up to four, of a rounded run. The trace puts the point's name in front of
// a failing coordinate, since one case checks four points.
void ExpectPoint(const math::vec3& actual, const math::vec3& expected, const char* which) {
    SCOPED_TRACE(which);
    EXPECT_NEAR(actual.x, expected.x, 1e-2f);
    EXPECT_NEAR(actual.y, expected.y, 1e-2f);
    EXPECT_NEAR(actual.z, expected.z, 1e-2f);
}

class AirplaneOrders : public AirplaneCombatWorld {};

// The target is at the origin and the airplane at height 100, so each point can be read as a
// signed distance along the line of flight. Approach, dive start and exit keep the height of 100;
// in a dive the pull-out alone is lower.
TEST_F(AirplaneOrders, APassDivesOrBombsLevelFromTheFarSide) {
    struct Case {
        const char* what;
        math::vec3 position;
        float ground;
        float minHeight;
        std::int32_t bombs; // Ammo2
        float radius;
        // The pull-out lies on the straight line from the dive start to the centre, minHeight /
        // sin 25° short of the centre. With minimum 20 that is 47.32 along the line. From
        // (-214.45, 100) down to (0, 10) it gives x = -43.637 and y = 10 + 43.637 x 90 / 214.45 =
        // 28.313.
        math::vec3 approach, diveStart, pullOut, exit;
    };
    const float a = kDiveRun;
    // The distance to the target picks the approach. From 1000 away, beyond two runs (428.9), it
    // lies two runs out. From 398.9 or 300 it moves to four runs on the same side. From 100, less
    // than one run, the whole pass is mirrored: approach at +4a, dive start at +a, exit at -3a.
    const Case cases[] = {
        {"a dive from afar, bombs released within twice a run",
         {-1000, 100, 0},
         10,
         20,
         8,
         72,
         {-2 * a, 100, 0},
         {-a, 100, 0},
         {-43.637f, 28.313f, 0},
         {3 * a, 100, 0}},
        {"a dive without bombs",
         {0, 100, -1000},
         10,
         20,
         0,
         0,
         {0, 100, -2 * a},
         {0, 100, -a},
         {0, 28.313f, -43.637f},
         {0, 100, 3 * a}},
        {"close by: flown from the far side, with room to turn back onto the run-in",
         {-100, 100, 0},
         10,
         20,
         8,
         72,
         {4 * a, 100, 0},
         {a, 100, 0},
         {43.637f, 28.313f, 0},
         {-3 * a, 100, 0}},
        {"the approach would be reached at once: pushed out",
         {-2 * a + 30, 100, 0},
         10,
         20,
         8,
         72,
         {-4 * a, 100, 0},
         {-a, 100, 0},
         {-43.637f, 28.313f, 0},
         {3 * a, 100, 0}},
        {"short of twice the run: pushed out too, or it would lie behind",
         {-300, 100, 0},
         10,
         20,
         8,
         72,
         {-4 * a, 100, 0},
         {-a, 100, 0},
         {-43.637f, 28.313f, 0},
         {3 * a, 100, 0}},
        {"a level bomber runs in at least 250",
         {-1000, 100, 0},
         10,
         100,
         8,
         36,
         {-500, 100, 0},
         {-250, 100, 0},
         {0, 100, 0},
         {250, 100, 0}},
        {"a level bomber short of bombs: its run is the release circle",
         {-1000, 100, 0},
         10,
         100,
         2,
         18,
         {-500, 100, 0},
         {-250, 100, 0},
         {0, 100, 0},
         {250, 100, 0}},
        {"over the sea the target lies at sea level",
         {-1000, 100, 0},
         -5,
         20,
         8,
         72,
         {-2 * a, 100, 0},
         {-a, 100, 0},
         {-42.889f, 20.0f, 0},
         {3 * a, 100, 0}},
    };
    // The desc is shared by the airplanes of the fixture, so each case sets the ground and the
    // minimum height before it makes its own fighter.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ground(c.ground);
        Desc().AssaultMinHeight = c.minHeight;
        const auto plane = Fighter(c.position);
        plane->Armament.Ammo2 = c.bombs;
        Airplane::AttackPass pass;
        ASSERT_TRUE(plane->ComputeAttackPass({0, 0, 0}, pass));
        // The target's own y of 0 is replaced by the ground height under it, but never by less
        // than 0: ground 10 gives 10, ground -5 gives 0.
        EXPECT_NEAR(pass.Centre.y, std::max(c.ground, 0.0f), 1e-4f);
        EXPECT_EQ(pass.HasBombs, c.bombs > 0);
        EXPECT_NEAR(pass.ReleaseRadius, c.radius, 1e-3f);
        ExpectPoint(pass.Approach, c.approach, "approach");
        ExpectPoint(pass.DiveStart, c.diveStart, "dive start");
        ExpectPoint(pass.PullOut, c.pullOut, "pull-out");
        ExpectPoint(pass.Exit, c.exit, "exit");
    }
}

// With no horizontal offset from the target there is no line of flight to follow, so the direction
// is drawn at random. It must come from the game generator, whose state has to stay the same from
// run to run.
TEST_F(AirplaneOrders, RightAboveTheTargetTheGameGeneratorPicksTheDirection) {
    const auto plane = Fighter({0, 100, 0});
    // Seeded after the fighter is made, so that nothing drawn while making it can shift the
    // sequence.
    math::GetGameRandom().SetState(4242);
    math::RandomGenerator expected(4242);
    // The order of the draws matters: x first, then z. Swapping them would turn the expected
    // direction while still using two draws.
    const float x = expected.NextSignedFloat(1.0f);
    const float z = expected.NextSignedFloat(1.0f);
    const math::vec3 u = math::Normalized({x, 0.0f, z});

    Airplane::AttackPass pass;
    ASSERT_TRUE(plane->ComputeAttackPass({0, 0, 0}, pass));
    ExpectPoint(pass.DiveStart, {-u.x * kDiveRun, 100, -u.z * kDiveRun}, "dive start");
    ExpectPoint(pass.Exit, {3 * u.x * kDiveRun, 100, 3 * u.z * kDiveRun}, "exit");
    // Equal states show that the pass drew as often as the replay above; an extra draw would shift
    // each later random choice in the game.
    EXPECT_EQ(math::GetGameRandom().GetState(), expected.GetState()) << "two draws";
}

// A pass needs either room to dive or bombs to drop in level flight. The airplane flies at 100, so
// a minimum of 100 or 140 leaves no room, and without bombs nothing remains.
TEST_F(AirplaneOrders, NoPassWithoutBombsAndRoomToDiveOrAtAFlatDive) {
    struct Case {
        const char* what;
        float minHeight;
        float angle;
        std::int32_t bombs;
    };
    // Bombs do not rescue a flat dive: at minimum 20 there is room, so a dive is chosen and its
    // angle has to be usable. Pi as a float is not exactly pi, so its tangent is tiny but not
    // zero, and a test for exact zero would let 180 degrees through.
    const Case cases[] = {
        {"neither bombs nor room to dive", 100, kAssaultAngle, 0},
        {"minimum above the cruising height, no bombs", 140, kAssaultAngle, 0},
        {"a dive at 0 degrees", 20, 0.0f, 8},
        {"a dive at 180 degrees", 20, 3.14159265f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Desc().AssaultMinHeight = c.minHeight;
        Desc().AssaultAngle = c.angle;
        const auto plane = Fighter({-1000, 100, 0});
        plane->Armament.Ammo2 = c.bombs;
        Airplane::AttackPass pass;
        EXPECT_FALSE(plane->ComputeAttackPass({0, 0, 0}, pass));
    }
    // A level bomber does not dive: its angle does not matter.
    Desc().AssaultMinHeight = 100;
    // The same angle of 0 that refused the dive above. The pass now succeeds only because the
    // fighter starts with bombs; with none, this minimum height is refused, as in the first case.
    Desc().AssaultAngle = 0.0f;
    Airplane::AttackPass pass;
    EXPECT_TRUE(Fighter({-1000, 100, 0})->ComputeAttackPass({0, 0, 0}, pass));
}

// The flight state decides what becomes of the order when it is first processed: it stays New to
// be tried again later, starts running, or fails at once.
TEST_F(AirplaneOrders, TheMoveOrderFliesAtCruisingHeightAndEndsFailedOnceThePathIsFlown) {
    struct Case {
        const char* what;
        std::int32_t actionState;
        State afterStart;
    };
    const Case cases[] = {
        {"taking off: it waits", objects::AAS_Climbing, State::New},
        {"cruising: it flies", objects::AAS_Cruising, State::Running},
        {"returning: not now", objects::AAS_Returning, State::Failed},
        {"landing: not now", objects::AAS_LandingRun, State::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto plane = Fighter({0, 100, 0});
        Flight(*plane).ActionState = c.actionState;
        // The destination is given at height 0, so the 100 expected in the route below can come
        // only from the cruising height.
        const objects::GameObjectCommandPtr order(new objects::ChangeDislocationCommand(
            11, {{300, 0, 200}, 0.0f}, objects::order_types::kScript));
        order->Add(*plane, objects::AddMode::Replace);
        order->Process(*plane);
        EXPECT_EQ(order->GetState(), c.afterStart);
        if (c.afterStart != State::Running) continue;
        const objects::AirplaneState& next = plane->LeafNextState();
        EXPECT_EQ(next.RouteDestination, math::vec3(300, 100, 200));
        EXPECT_EQ(next.MovingState, objects::UMS_Pathfinding);
        EXPECT_TRUE(plane->MovingFlags & objects::moving_flags::kMoving);

        // A path of one point stands in for a flight still under way; taking the path away below
        // is what tells the order that the flight is over.
        GivePath(*plane, 1);
        order->Process(*plane);
        EXPECT_EQ(order->GetState(), State::Running) << "on the way";
        plane->SetPath(nullptr);
        order->Process(*plane);
        EXPECT_EQ(order->GetState(), State::Failed) << "arrived, and over as failed";
    }
}

// A group's move and a zone's move, driven tick by tick, fly as the move does: at the cruising
// height to the point, or to a point drawn within 16 of the zone's leaf, and end once the path
// is flown. Sent along the ground to a point on it, the airplane flew on past it for good.
TEST_F(AirplaneOrders, AGroupOrZoneMoveFliesToItsPointAndEndsAsTheMoveDoes) {
    constexpr std::int32_t kZoneId = 9;
    constexpr std::int32_t kByScript = objects::order_types::kScript;
    // The height of 10 differs from the cruising height, so a route that kept the goal's own y
    // would be caught.
    const math::vec3 goal(300, 10, 200);
    map::GameMap& gameMap = map::GameMap::Instance();
    map::Zone zone(kZoneId);
    zone.Name = L"Target";
    // The zone is the single leaf that holds the goal, so both moves head for the same area and
    // the drawn point can be checked against one leaf's origin.
    zone.Leaves = {gameMap.FindObjectLeafIndex(goal.x, goal.z)};
    ASSERT_TRUE(gameMap.GetZones().Insert(zone, map::GameMap::GetObjectLeafCount()));
    const math::vec3 leaf = gameMap.GetObjectLeaf(zone.Leaves.front()).Box.Origin;
    const struct {
        const char* what;
        bool toZone;
    } cases[] = {{"a group move", false}, {"a zone move", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TickDriver driver;
        // The zone move draws its point from the generator; a fixed state makes each run fly to
        // the same one.
        testing_support::TickDriver::SetRandomState(1);
        const auto plane = FlyingFighter({-600, 100, 0});
        Flight(*plane).ActionState = objects::AAS_Cruising;
        GameObjectCommandPtr order;
        if (c.toZone)
            order = new objects::MoveToZoneCommand(42, {kZoneId, 0.0f}, kByScript);
        else
            order = new objects::GroupMoveCommand(11, {goal, 0.0f}, kByScript);
        order->Add(*plane, objects::AddMode::Replace);
        driver.Step();
        ASSERT_EQ(order->GetState(), State::Running);
        // Taken once, after the first step, because the zone's point is known only when the order
        // has drawn it. The flight below is measured against this point, not against the goal.
        const math::vec3 point = plane->LeafNextState().RouteDestination;
        EXPECT_FLOAT_EQ(point.y, Desc().FlyingHeight) << "at the cruising height";
        const math::vec3 centre = c.toZone ? leaf : goal;
        // A group move must keep x and z exactly, hence the tolerance of 0; a zone move may be up
        // to 16 off along each axis.
        EXPECT_LE(std::fabs(point.x - centre.x), c.toZone ? 16.0f : 0.0f);
        EXPECT_LE(std::fabs(point.z - centre.z), c.toZone ? 16.0f : 0.0f);
        float nearest = 1e9f;
        std::int32_t tick = 1;
        // The limit on ticks turns an airplane that never arrives into a failed check instead of
        // an endless loop.
        for (; tick <= 2000 && order->GetState() == State::Running; ++tick) {
            driver.Step();
            const math::vec3 at = At(*plane);
            nearest = std::min(nearest, std::hypot(at.x - point.x, at.z - point.z));
        }
        EXPECT_EQ(order->GetState(), State::Failed) << "over once the path is flown, " << tick;
        // The order ending is not enough, as it could also end far away. The nearest horizontal
        // distance over the whole flight shows that the airplane really came to the point.
        EXPECT_LE(nearest, 2.0f * Desc().DistanceToDestination) << "it came over the point";
        EXPECT_FALSE(plane->IsDyingOrDead());
    }
    // The map is a single shared instance, so the zone has to be removed or it would still be
    // there for later tests.
    gameMap.GetZones().Clear();
}

TEST_F(AirplaneOrders, FollowPatrolAndPathChecks) {
    const auto plane = Fighter({0, 100, 0});
    const auto truck = Keep(unit_testing::UnitWorld::MakeTruck({500, 0, 0}));
    EXPECT_TRUE(plane->IsFollowTargetNear()) << "nothing followed";
    plane->SetFollowUnit(truck, 0.0f);
    objects::AirplaneState& next = Flight(*plane);
    const float d = Desc().DistanceToDestination;
    // The airplane is at height 100 and the truck 500 away, yet the answer is yes: the distance
    // that counts is to the end of the route. The offset is purely vertical, so a horizontal
    // measure would wrongly accept the next check too.
    next.RouteDestination = {0, 100 + d, 0};
    EXPECT_TRUE(plane->IsFollowTargetNear()) << "the route's end within D, in 3D";
    next.RouteDestination = {0, 100 + d + 0.1f, 0};
    EXPECT_FALSE(plane->IsFollowTargetNear());

    // Offsets 30 and 40 make exactly 50, so a radius of 50 tests that the edge counts as inside,
    // and 49.9 that just beyond it does not. The centre's height of -500 would spoil the result if
    // y were counted.
    plane->PatrolCentre = {30, -500, 40};
    plane->PatrolRadius = 50;
    EXPECT_TRUE(plane->IsInsidePatrolCircle()) << "horizontally 50 away, at any height";
    plane->PatrolRadius = 49.9f;
    EXPECT_FALSE(plane->IsInsidePatrolCircle());

    struct Case {
        std::int32_t actionState;
        std::int32_t points;
        bool longPath;
    };
    // While cruising a path is long from three points on; two are too few. In the attack and
    // returning cases the answer is yes even with no point or a single one.
    const Case cases[] = {{objects::AAS_Cruising, 3, true},
                          {objects::AAS_Cruising, 2, false},
                          {objects::AAS_Cruising, 0, false},
                          {objects::AAS_Attack, 0, true},
                          {objects::AAS_Returning, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.actionState << ", " << c.points);
        next.ActionState = c.actionState;
        GivePath(*plane, c.points);
        EXPECT_EQ(plane->HasLongPath(), c.longPath);
    }
}

} // namespace
