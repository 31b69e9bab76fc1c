// An airplane's flight controllers, one step at a time: the point it steers at, its heading,
// pitch and roll, its speed and forward motion, and the path flight its moving states start.
#include <cmath>
#include <cstdint>

#include "AirplaneWorld.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/Path.h"

#include <gtest/gtest.h>

namespace {

using airplane_testing::AirplaneFlightWorld;
namespace moving_flags = objects::moving_flags;

// Fills in an airplane's next state by hand, calls one flight controller on it directly, and
// checks the numbers left in that same state. The steering point, the turn, the speed, the start
// of a path and the moving handler are tried apart from each other, so the expected values follow
// from the desc and the row alone. Airplanes in the air come from the fixture's helpers; for the
// runway the airplane is given an airfield as its container, and its waypoint is then in the
// airfield's frame. Only the last test lets the tick driver run the world, from the hit to the
// wreck.
class AirplaneFlight : public AirplaneFlightWorld {
protected:
    // A free airplane at height 100 heading along the heading, flying toward the waypoint.
    boost::intrusive_ptr<Airplane> Flying(float heading, const math::vec3& waypoint,
                                          std::int32_t action = objects::AAS_Cruising) {
        // The start is the same for every caller, so a waypoint with z = -20 lies straight ahead
        // at heading 0, and one at height 100 is level with the airplane.
        auto plane = FlyingPlane({0.0f, 100.0f, -20.0f}, heading);
        AirplaneState& next = plane->NextAirplaneState();
        next.SetWaypoint(waypoint);
        next.ActionState = action;
        next.MovingState = objects::UMS_Moving;
        // The turn limit is copied from the desc because no path flight is started here to prepare
        // the state.
        next.MaxTurnSpeed = PlaneDesc().MaxTurnSpeed;
        // StartPathFlight would normally set this flag; without a path it has to be set by hand.
        plane->MovingFlags |= moving_flags::kSteering;
        return plane;
    }
};

// The steering point is the waypoint itself unless the airplane is off the line and roughly along
// it; then the point is shifted sideways, across the desired direction.
TEST_F(AirplaneFlight, TheSteeringPointLinesTheAirplaneUpWithTheDesiredDirection) {
    // The airplane at (0, 100, -20); the line runs through the waypoint along +x, 20 off it.
    // A heading of +0.2 points the nose away from the line (toward -z).
    const math::vec3 waypoint{200.0f, 100.0f, 0.0f};
    struct Case {
        const char* what;
        float heading;
        math::vec3 direction;
        math::vec3 waypoint;
        math::vec3 expected;
    };
    // Four times the 20 the airplane is off the line, times the sine of its 0.2 heading error: 80
    // x 0.1987 is about 15.9. The sign follows the heading, so the aim moves to z = +15.9 when
    // turning away and to z = -15.9 when closing in.
    const float shift = 4.0f * 20.0f * std::sin(0.2f);
    // The last three rows each break one condition and get the plain waypoint back: a heading 1.0
    // off the direction, a waypoint 80 aside but only 30 ahead, and one only 35 ahead.
    const Case cases[] = {
        {"no desired direction", 0.2f, {}, waypoint, waypoint},
        {"parallel to the line", 0.0f, {1, 0, 0}, waypoint, waypoint},
        {"turning away: aim beyond the line",
         0.2f,
         {1, 0, 0},
         waypoint,
         waypoint + math::vec3(0, 0, shift)},
        {"closing in: aim short of the line",
         -0.2f,
         {1, 0, 0},
         waypoint,
         waypoint - math::vec3(0, 0, shift)},
        {"too far off the direction", 1.0f, {1, 0, 0}, waypoint, waypoint},
        {"the waypoint too far aside", 0.2f, {1, 0, 0}, {30, 100, 60}, {30, 100, 60}},
        {"within 40 of the waypoint", 0.2f, {1, 0, 0}, {35, 100, -20}, {35, 100, -20}},
    };
    for (const Case& c : cases) {
        const auto plane = Flying(c.heading, c.waypoint);
        AirplaneState& next = plane->NextAirplaneState();
        next.DesiredDirection = c.direction;
        const math::vec3 point = next.GetSteeringPoint();
        EXPECT_NEAR(point.x, c.expected.x, 1e-3f) << c.what;
        EXPECT_NEAR(point.y, c.expected.y, 1e-3f) << c.what;
        EXPECT_NEAR(point.z, c.expected.z, 1e-3f) << c.what;
    }
}

// One call of UpdateTurn is checked for turn, climb and roll together, so a row also proves that
// the values it does not aim at stay at zero.
TEST_F(AirplaneFlight, TurnPitchAndRollFollowTheWaypointAndTheFlightState) {
    // Desc: turn acceleration 0.01, max turn speed 0.06 (1.2 x = 0.072); climb limit
    // l = 0.06 x 10 = 0.6; the climb rate steps by 0.3 x 0.02 up, 1.0 x 0.02 down; the air
    // speed is 3.
    struct Case {
        const char* what;
        std::int32_t action;
        math::vec3 waypoint;
        float turnSpeed; // before the step
        bool dead;
        float required; // RequiredTurnSpeed after
        float turn;     // CurrentTurnSpeed after
        float climb;    // HeightSpeed after
        float side;     // SideSpeed after
        float heading;  // heading after
    };
    // The heading moves by the turn speed held before the step. In the second row the speed goes
    // from 0 to 0.01 and the heading stays 0; in the third it goes from 0.05 to 0.06 and the
    // heading grows by 0.05. The dead row has the same waypoint to the side, yet asks for no turn
    // and only lowers the nose by the full 0.02.
    const Case cases[] = {
        {"straight and level", objects::AAS_Cruising, {300, 100, -20}, 0, false, 0, 0, 0, 0, 0},
        {"waypoint to the left: the turn speed starts",
         objects::AAS_Cruising,
         {0, 100, -320},
         0,
         false,
         0.072f,
         0.01f,
         0,
         0,
         0},
        {"already turning: heading grows, the wings roll",
         objects::AAS_Cruising,
         {0, 100, -320},
         0.05f,
         false,
         0.072f,
         0.06f,
         0,
         -0.02f,
         0.05f},
        {"cruising ignores the waypoint's height",
         objects::AAS_Cruising,
         {300, 200, -20},
         0,
         false,
         0,
         0,
         0,
         0,
         0},
        {"climbing out toward a higher point",
         objects::AAS_Climbing,
         {200, 200, -20},
         0,
         false,
         0,
         0,
         0.006f,
         0,
         0},
        {"attack pass down to a lower point",
         objects::AAS_Attack,
         {200, 0, -20},
         0,
         false,
         0,
         0,
         -0.02f,
         0,
         0},
        {"approach: close to the height the descent eases",
         objects::AAS_Approach,
         {200, 98, -20},
         0,
         false,
         0,
         0,
         -0.006f,
         0,
         0},
        {"dead: nose down, no turn",
         objects::AAS_Cruising,
         {0, 100, -320},
         0,
         true,
         0,
         0,
         -0.02f,
         0,
         0},
    };
    for (const Case& c : cases) {
        const auto plane = Flying(0.0f, c.waypoint, c.action);
        AirplaneState& next = plane->NextAirplaneState();
        next.CurrentTurnSpeed = c.turnSpeed;
        next.CurrentSpeed = 3.0f;
        // Death is a flag of the airplane and not of the state, so it is set apart from the row's
        // other values.
        if (c.dead) plane->GameObjectFlags |= objects::object_flags::kDead;
        plane->UpdateTurn(next);
        EXPECT_NEAR(next.RequiredTurnSpeed, c.required, 1e-5f) << c.what;
        EXPECT_NEAR(next.CurrentTurnSpeed, c.turn, 1e-5f) << c.what;
        EXPECT_NEAR(next.HeightSpeed, c.climb, 1e-5f) << c.what;
        EXPECT_NEAR(next.SideSpeed, c.side, 1e-5f) << c.what;
        EXPECT_NEAR(next.Transformation.GetHeading(), c.heading, 1e-5f) << c.what;
        // The nose rises with a positive climb rate; a roll tilts the up vector sideways.
        const math::vec3 forward = objects::Unit::GetForwardDirection(next);
        // (The placement keeps an up vector this close to the vertical upright.)
        if (c.side == 0.0f && std::fabs(c.climb) >= 0.01f) {
            // After one step the nose is raised by the climb rate taken as an angle: a rate of
            // -0.02 gives forward.y of about -0.02. The 0.006 rows are left out by the condition
            // above.
            EXPECT_NEAR(forward.y, std::sin(c.climb), 1e-4f) << c.what;
        }
        // Only a row with a side speed may tilt the up vector, and such a row must tilt it.
        EXPECT_EQ(std::fabs(next.Transformation.GetUp().z) > 1e-3f, c.side != 0.0f) << c.what;
        // The flag is taken off again before the fixture's teardown deactivates the airplane.
        plane->GameObjectFlags &= ~objects::object_flags::kDead;
    }
}

// The waypoint is 10 toward +z over 300 ahead, which is the negative turning side, while the turn
// speed is +0.05.
TEST_F(AirplaneFlight, ATurnPassingItsTargetLandsHalfWay) {
    // Turning fast one way while the waypoint lies a little the other way.
    const auto plane = Flying(0.0f, {300, 100, -10});
    AirplaneState& next = plane->NextAirplaneState();
    next.CurrentTurnSpeed = 0.05f;
    next.CurrentSpeed = 3.0f;
    // The angle has to be taken before UpdateTurn, which changes the heading it is measured from.
    const float angle = objects::Unit::GetAngleTo(next, next.Waypoint, 0.5f);
    ASSERT_LT(angle, 0.0f);
    plane->UpdateTurn(next);
    // The heading goes to half the remaining angle instead of moving on by the 0.05 of the turn
    // speed, which would take it further away.
    EXPECT_NEAR(next.Transformation.GetHeading(), angle * 0.5f, 1e-5f);
    // The turn speed heads for the new side by one acceleration step.
    EXPECT_NEAR(next.CurrentTurnSpeed, 0.04f, 1e-5f);
}

// One call of UpdateSpeed yields the new speed, the speed wanted, the move and the distance to the
// waypoint; the rows change only what the flight state, the turn or death should affect.
TEST_F(AirplaneFlight, SpeedAndMotionByTheFlightState) {
    struct Case {
        const char* what;
        std::int32_t action;
        math::vec3 waypoint;
        float climb; // pitch of the nose
        float turnSpeed;
        bool dead;
        float speed;    // CurrentSpeed after
        float required; // RequiredSpeed after
        float rise;     // height gained
        float distance; // the result
    };
    const float pitch = 0.2f;
    // The move uses the speed from before the step: climbing gains 2.0 x sin(0.2), about 0.397,
    // though the speed ends at 2.2. The returned distance is also from before the move, 300 and
    // not 298. In the turn row the wanted speed is 3.0 x 0.75 = 2.25. Close to the point it stays
    // at 1.0, so the speed drops to 1.8. The falling row ends at 3.1, above MaxSpeed, and returns
    // 0.
    const Case cases[] = {
        {"cruising keeps level even with the nose up",
         objects::AAS_Cruising,
         {300, 100, -20},
         pitch,
         0,
         false,
         2.2f,
         3.0f,
         0.0f,
         300.0f},
        {"climbing follows the nose",
         objects::AAS_Climbing,
         {300, 100, -20},
         pitch,
         0,
         false,
         2.2f,
         3.0f,
         2.0f * std::sin(pitch),
         300.0f},
        {"a turn costs a quarter of the speed wanted",
         objects::AAS_Cruising,
         {300, 100, -20},
         0,
         0.02f,
         false,
         2.2f,
         2.25f,
         0.0f,
         300.0f},
        {"near the point the wanted speed stays",
         objects::AAS_Cruising,
         {0.5f, 100, -20},
         0,
         0,
         false,
         1.8f,
         1.0f,
         0.0f,
         0.5f},
        {"falling speeds up along the nose",
         objects::AAS_Cruising,
         {300, 100, -20},
         -pitch,
         0,
         true,
         3.1f,
         1.0f,
         3.0f * std::sin(-pitch),
         0.0f},
    };
    for (const Case& c : cases) {
        const auto plane = Flying(0.0f, c.waypoint, c.action);
        AirplaneState& next = plane->NextAirplaneState();
        // The nose pitched up by the climb: the up vector turned back about z.
        next.Transformation.Set(next.Transformation.GetPosition(),
                                {-std::sin(c.climb), std::cos(c.climb), 0.0f}, 0.0f);
        // The speed starts between the wanted 1.0 and the maximum 3.0, so one step of 0.2 shows
        // which of them the controller heads for: 2.2 or 1.8.
        next.CurrentSpeed = 2.0f;
        next.RequiredSpeed = 1.0f;
        next.MaxSpeed = 3.0f;
        next.Acceleration = 0.2f;
        next.CurrentTurnSpeed = c.turnSpeed;
        if (c.dead) plane->GameObjectFlags |= objects::object_flags::kDead;
        const float distance = plane->UpdateSpeed(next);
        EXPECT_NEAR(distance, c.distance, 1e-3f) << c.what;
        EXPECT_NEAR(next.CurrentSpeed, c.speed, 1e-4f) << c.what;
        EXPECT_NEAR(next.RequiredSpeed, c.required, 1e-4f) << c.what;
        EXPECT_NEAR(next.Transformation.GetPosition().y - 100.0f, c.rise, 1e-3f) << c.what;
        // Every row has to mark the move, the falling airplane included.
        EXPECT_TRUE(plane->MovingFlags & moving_flags::kMovedThisTick) << c.what;
        plane->GameObjectFlags &= ~objects::object_flags::kDead;
    }
}

// The airfield is both shifted and turned, so a result left in the wrong frame cannot pass by
// chance.
TEST_F(AirplaneFlight, OnTheRunwayTheAirplaneMovesInTheAirfieldsFrame) {
    // The airfield stands at (100, 0, 50) turned a quarter: the airplane's relative placement
    // moves, and the record comes back into the world.
    const auto field = PlaceAirfield({100, 0, 50}, math::HALF_PI);
    const auto plane = ParkPlane(*field);
    plane->SetContainer(field);
    AirplaneState& next = plane->NextAirplaneState();
    next.ActionState = objects::AAS_TakeOffRun;
    plane->CopyLeafState();
    // An identity placement puts the airplane on the airfield's own origin, facing its +x,
    // whatever seat it was parked on.
    plane->RelativePlacement.SetIdentity();
    // The state takes the same placement, so the position and the waypoint below are both in the
    // airfield's frame when UpdateSpeed begins.
    next.Transformation.SetMatrix(plane->RelativePlacement);
    next.SetWaypoint({50, 0, 0});
    next.CurrentSpeed = 1.0f;
    next.RequiredSpeed = next.MaxSpeed = 1.5f;
    next.Acceleration = 0.1f;
    // The waypoint is 50 ahead in the airfield's frame; the result is the distance before the
    // step.
    EXPECT_NEAR(plane->UpdateSpeed(next), 50.0f, 1e-4f);
    // The airplane rolls by the speed it had, 1.0, and not by the speed after the acceleration.
    EXPECT_NEAR(plane->RelativePlacement.GetTranslation().x, 1.0f, 1e-5f);
    // One unit along the airfield's +x, taken through its quarter turn and its place at (100, 0,
    // 50), comes out at about (100, 0, 49).
    const math::vec3 world = World(*field, {1, 0, 0});
    EXPECT_NEAR(next.Transformation.GetPosition().x, world.x, 1e-4f);
    EXPECT_NEAR(next.Transformation.GetPosition().z, world.z, 1e-4f);
}

// Every row starts a two-point path in another flight state and checks the moving state, the
// limits and the flags that StartPathFlight leaves.
TEST_F(AirplaneFlight, ThePathFlightStartsByTheFlightState) {
    struct Case {
        const char* what;
        std::int32_t action;
        bool onField;
        math::vec3 waypoint; // in the airfield's frame on it
        std::int32_t moving;
        bool spotTurn;
        float maxSpeed;
    };
    // A maximum of 0.5 is the value put in before the call, so those rows show that the start
    // leaves the speed limit alone; the others get the runway's or the air speed.
    const Case cases[] = {
        {"taxiing out",
         objects::AAS_Taxiing,
         true,
         {10, 0, 0},
         objects::UMS_Accelerating,
         false,
         kStripSpeed},
        {"take-off run facing the runway",
         objects::AAS_TakeOffRun,
         true,
         {100, 0, 0},
         objects::UMS_Accelerating,
         false,
         0.5f},
        {"take-off run facing away: turn first",
         objects::AAS_TakeOffRun,
         true,
         {-100, 0, 5},
         objects::UMS_Turning,
         true,
         0.5f},
        {"taxiing to the seat",
         objects::AAS_TaxiingToSeat,
         true,
         {100, 0, 0},
         objects::UMS_Slowdown,
         false,
         0.5f},
        {"climbing out",
         objects::AAS_Climbing,
         false,
         {400, 100, 0},
         objects::UMS_Accelerating,
         false,
         kAirSpeed},
        {"landing run",
         objects::AAS_LandingRun,
         true,
         {100, 0, 0},
         objects::UMS_Slowdown,
         false,
         kStripSpeed},
        {"cruising",
         objects::AAS_Cruising,
         false,
         {400, 100, 0},
         objects::UMS_Moving,
         false,
         kAirSpeed},
    };
    const auto field = PlaceAirfield();
    for (const Case& c : cases) {
        const auto plane = FlyingPlane({0, c.onField ? 0.0f : 100.0f, 0});
        if (c.onField) plane->SetContainer(field);
        // In the airfield's frame the airplane now faces +x, so the runway waypoint at x = 100 is
        // ahead of it and the one at x = -100 behind.
        plane->RelativePlacement.SetIdentity();
        AirplaneState& next = plane->NextAirplaneState();
        next.ActionState = c.action;
        next.MaxSpeed = 0.5f;
        // The turn stop is set beforehand so that the check below proves the start clears it; the
        // assignment also drops all other moving flags.
        plane->MovingFlags = moving_flags::kTurnStop;
        map::PathPtr path(new map::Path(c.waypoint, nullptr));
        // The second point lies 100 toward +z from the first in every row, so the desired
        // direction at the first point is always +z.
        path->PushBack(c.waypoint + math::vec3(0, 0, 100), nullptr);
        plane->SetPath(path);
        plane->StartPathFlight();
        EXPECT_EQ(next.MovingState, c.moving) << c.what;
        EXPECT_EQ(next.Waypoint, c.waypoint) << c.what;
        EXPECT_NEAR(next.DesiredDirection.z, 1.0f, 1e-5f) << c.what;
        EXPECT_NEAR(next.MaxSpeed, c.maxSpeed, 1e-5f) << c.what;
        EXPECT_TRUE(plane->MovingFlags & moving_flags::kSteering) << c.what;
        EXPECT_FALSE(plane->MovingFlags & moving_flags::kTurnStop) << c.what;
        // The speed is held only while the airplane turns on the spot.
        EXPECT_EQ((plane->MovingFlags & moving_flags::kSpeedStop) != 0, c.spotTurn) << c.what;
        // Off the airfield the traces run and fuel is used.
        EXPECT_EQ((plane->MovingFlags & moving_flags::kTracks) != 0, !c.onField) << c.what;
        if (c.spotTurn) {
            // The turn limit on the spot is a third of the desc's: 0.06 / 3 = 0.02.
            EXPECT_NEAR(next.MaxTurnSpeed, PlaneDesc().MaxTurnSpeed / 3.0f, 1e-6f);
            // The runway's acceleration is 0.1, so five times that is 0.5.
            EXPECT_NEAR(next.Acceleration, 0.5f, 1e-6f) << "five times the runway's";
        }
        // The rows share one airfield, so each airplane leaves it before the next one comes.
        plane->ClearContainer();
    }
}

// The steps run on one airplane in order, each starting from the moving state and path the step
// before left.
TEST_F(AirplaneFlight, PathPointsAreFlownThroughOneAfterTheOther) {
    const auto plane = Flying(0.0f, {300, 100, -20}, objects::AAS_Attack);
    map::PathPtr path(new map::Path({100, 100, -20}, nullptr));
    path->PushBack({200, 100, 80}, nullptr);
    plane->SetPath(path);
    plane->StartPathFlight();
    AirplaneState& next = plane->NextAirplaneState();
    struct Step {
        const char* what;
        float distance;
        std::int32_t moving;
        std::int32_t points;
        std::int32_t action;
    };
    // Arrival distance 8: within 16 the point counts as reached, but between 8 and 16 the
    // airplane flies on to pass it closer.
    const Step steps[] = {
        {"far", 100.0f, objects::UMS_Moving, 2, objects::AAS_Attack},
        {"within twice the arrival", 15.0f, objects::UMS_ReachedGoal, 2, objects::AAS_Attack},
        {"flying on", 12.0f, objects::UMS_ReachedGoal, 2, objects::AAS_Attack},
        {"passed: the next point", 7.0f, objects::UMS_Moving, 1, objects::AAS_Attack},
        {"last point reached: cruising", 3.0f, objects::UMS_Moving, 0, objects::AAS_Cruising},
    };
    // The distances are fed in by hand and the airplane itself does not move, so only the
    // handler's decisions are tested.
    for (const Step& s : steps) {
        plane->RunMovingHandler(0.0f, s.distance);
        // Passing a point can take two calls, one to enter UMS_ReachedGoal and one to go on to the
        // next point. The second call is made only where the row expects to be moving again, so
        // the rows at 15 and 12 stay at the point.
        if (next.MovingState == objects::UMS_ReachedGoal && s.moving == objects::UMS_Moving)
            plane->RunMovingHandler(0.0f, s.distance);
        EXPECT_EQ(next.MovingState, s.moving) << s.what;
        // An airplane without a path counts as having no points left.
        EXPECT_EQ(plane->GetPathRef() ? plane->GetPathRef()->GetCount() : 0, s.points) << s.what;
        EXPECT_EQ(next.ActionState, s.action) << s.what;
    }
    // With the path used up the last point stays as the waypoint, and as no point follows it there
    // is no direction to line up with.
    EXPECT_EQ(next.Waypoint, math::vec3(200, 100, 80));
    EXPECT_EQ(next.DesiredDirection, math::vec3::ZERO);
}

// The loss is reported when the airplane is shot down; on the ground its death runs again for the
// wreck, and counts nothing more.
TEST_F(AirplaneFlight, AShotDownAirplaneIsOneLossOfItsSideFromItsFallToTheGround) {
    // The type is set before the airplanes are made and has to match the 13 given to
    // ExpectOneLoss.
    PlaneDesc().UnitType = 13;
    // The counters start from zero, so exactly one loss can be expected afterwards.
    owner_->ResetLostCounters();
    const auto enemy = object_testing::ObjectWorld::AddPlayer(2, 2);
    const auto plane = Flying(0.0f, {400.0f, 100.0f, -20.0f});
    const auto shooter = FlyingPlane({0.0f, 100.0f, 500.0f});
    // FlyingPlane gives every airplane to the fixture's owner, so the shooter has to change sides
    // before it fires.
    shooter->SetPlayer(enemy);
    driver_.Run(2);

    plane->TakeDamage(shooter, 10000.0f);
    // The flight state does not change when the airplane is shot down; it falls while still marked
    // as cruising.
    ASSERT_EQ(plane->LeafNextState().ActionState, objects::AAS_Cruising) << "falling";
    using Stat = objects::PlayerTypes::PlayerStat;
    object_testing::ObjectWorld::ExpectOneLoss(*owner_, *enemy, &Stat::Planes, 13, "falling");
    // The wait ends when kDying appears and is capped at 300 ticks, so an airplane that never
    // lands fails the assertion below instead of hanging the test.
    for (int tick = 0; tick < 300 && !(plane->GameObjectFlags & objects::object_flags::kDying);
         ++tick)
        driver_.Step();
    ASSERT_TRUE(plane->GameObjectFlags & objects::object_flags::kDying) << "on the ground";
    driver_.Run(3);
    // The same check as during the fall, three ticks after the impact: a loss counted twice would
    // show here.
    object_testing::ObjectWorld::ExpectOneLoss(*owner_, *enemy, &Stat::Planes, 13, "on the ground");
}

} // namespace
