/*
 * Lays splines as rails, places cars on them and checks what a car works out from them when it is
 * activated: its rails, its segment, its facing, its route and whether it is in an unloading zone.
 * Rails and zones have to be on the map before a car is placed, because placing it activates it
 * and the checks follow without a tick. Two tests change a placed car and activate it again to see
 * the new result. The others ask a placed car for headings and courses, or link several cars and
 * walk the chain from different members.
 */
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "TrainWorld.h"

#include <gtest/gtest.h>

// Rail cars finding their rails when activated, the rail queries and the chain of coupled
// cars.
namespace {

using objects::Train;
using train_testing::TrainWorld;

class TrainRails : public TrainWorld {};

TEST_F(TrainRails, ActivationTakesTheSplineOfTheNearestPointAndTheCarsFacing) {
    struct Case {
        const char* name;
        math::vec3 at;
        float heading;
        std::int32_t keyFirst, keySecond;
        std::int32_t segment, next, direction;
    };
    // Spline 7 runs along z = 0 from x = -40 by 10 (points 0..8), spline 3 along z = 20 with
    // the same x; spline 0x100000002 has one point at (90, 0, 90).
    const Case cases[] = {
        {"between points 4 and 5, nearer 5", {6, 0, 1}, 0.0f, 7, 0, 4, 5, 0},
        {"between points 4 and 5, facing back", {4, 0, -1}, math::PI, 7, 0, 4, 5, 1},
        {"on point 0", {-40, 0, 0}, 0.0f, 7, 0, 0, 1, 0},
        {"past the last point", {45, 0, 0}, 0.0f, 7, 0, 7, 8, 1},
        {"a tie goes to the lower key", {0, 0, 10}, 0.0f, 3, 0, 4, 5, 1},
        {"nearer the other rails", {-20, 0, 16}, 0.0f, 3, 0, 6, 7, 1},
        {"a key of both halves", {88, 0, 90}, 0.0f, 2, 1, 0, 1, 1},
    };
    // A car at x 6 is nearest to point 5 (x 10) but short of it, so its segment is 4, from x 0 to
    // x 10. The next point is 5 whichever way the car faces.
    LayStraightRails(7, -40.0f, 10.0f, 9);
    // The car at x = 0 on z = 10 faces +x, yet the rails of key 3 run toward -x there.
    LayRails(3, {{40, 0, 20},
                 {30, 0, 20},
                 {20, 0, 20},
                 {10, 0, 20},
                 {0, 0, 20},
                 {-10, 0, 20},
                 {-20, 0, 20},
                 {-30, 0, 20},
                 {-40, 0, 20}});
    // The id splits into two 32-bit halves: the low one, 2, is RailKey.First and the high one, 1,
    // is RailKey.Second.
    LayRails(0x100000002LL, {{90, 0, 90}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto car = Car(kLocomotive, c.at, c.heading);
        EXPECT_EQ(car->RailKey.First, c.keyFirst);
        EXPECT_EQ(car->RailKey.Second, c.keySecond);
        EXPECT_EQ(RailState(*car).RailSegment, c.segment);
        EXPECT_EQ(RailState(*car).NextRailPoint, c.next);
        // The course of travel stays 0 for a car that isn't moving, even where its facing along
        // the rails, Direction, is 1.
        EXPECT_EQ(RailState(*car).RailDirection, 0);
        EXPECT_EQ(car->Direction, c.direction);
        // Published at once.
        EXPECT_EQ(car->LeafCurrentState().RailSegment, c.segment);
        Remove(car);
    }
}

TEST_F(TrainRails, ACarWithoutRailsLogsAndCannotMove) {
    // A spline without points gives no rails either.
    LayRails(5, {});
    testing_support::LogCapture log;
    const auto car = Car(kLocomotive, {0, 0, 0});
    // Placing the car has already activated it once, under another name. The second activation
    // makes the last log line carry this one.
    car->Name = L"engine_7";
    car->Activate();
    EXPECT_EQ(car->RailKey.First, -1);
    EXPECT_EQ(car->RailKey.Second, -1);
    EXPECT_EQ(car->Rails, nullptr);
    EXPECT_EQ(car->AbilityFlags & objects::ability_flags::kCanMove, 0u);
    // The queries must still answer without rails: -1 for no point, and zero for a heading or a
    // course.
    EXPECT_EQ(car->FindNearestRailPoint({0, 0, 0}), -1);
    EXPECT_EQ(car->RailHeading(0), 0.0f);
    EXPECT_EQ(car->RailDirectionAt(0), math::vec3::ZERO);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("Train engine_7 without rails!"), std::string::npos);
}

TEST_F(TrainRails, ShortRailsAreReadOnlyWithinTheirPoints) {
    struct Case {
        const char* name;
        std::vector<math::vec3> points;
        std::int32_t segment, direction;
        float heading0, headingLast;
    };
    const Case cases[] = {
        {"one point", {{5, 0, 0}}, 0, 1, 0.0f, 0.0f},
        {"two points", {{-5, 0, 0}, {5, 0, 0}}, 0, 0, 0.0f, 0.0f},
        {"two points along -z", {{0, 0, 5}, {0, 0, -5}}, 0, 1, -math::PI / 2, -math::PI / 2},
        {"two points at one place", {{1, 0, 0}, {1, 0, 0}}, 0, 0, 0.0f, 0.0f},
    };
    long long id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rails left from the round before could win. The first case's point at x 5 is as near the
        // car at 0 as those of the second case, and a tie goes to the lower key.
        map_.GetSplines().Clear();
        LayRails(id++, c.points);
        const auto car = Car(kWagon, {0, 0, 0});
        const auto last = static_cast<std::int32_t>(c.points.size()) - 1;
        EXPECT_EQ(car->RailPointCount, last + 1);
        EXPECT_EQ(RailState(*car).RailSegment, c.segment);
        EXPECT_EQ(car->Direction, c.direction);
        EXPECT_FLOAT_EQ(car->RailHeading(0), c.heading0);
        EXPECT_FLOAT_EQ(car->RailHeading(last), c.headingLast);
        // An index just outside the points, past the last here and before the first below, gives
        // zero instead of reading beyond them.
        EXPECT_EQ(car->RailHeading(last + 1), 0.0f);
        EXPECT_EQ(car->RailDirectionAt(-1), math::vec3::ZERO);
        Remove(car);
    }
}

TEST_F(TrainRails, HeadingsAndCoursesFollowTheNeighbouringPoints) {
    LayRails(1, {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}});
    const auto car = Car(kWagon, {0, 0, 0});
    EXPECT_FLOAT_EQ(car->RailHeading(0), 0.0f);
    // Point 1 looks from point 0 to point 2; the last from the one before it.
    EXPECT_FLOAT_EQ(car->RailHeading(1), std::atan2(10.0f, 10.0f));
    // From point 1 to point 3 is -10 in x and +10 in z, so the heading is 135 degrees, taken as
    // atan2 of z over x.
    EXPECT_FLOAT_EQ(car->RailHeading(2), std::atan2(10.0f, -10.0f));
    EXPECT_FLOAT_EQ(car->RailHeading(3), math::PI);
    EXPECT_EQ(car->RailDirectionAt(0), (math::vec3{10, 0, 0}));
    // Unlike the heading, the course at a point leads straight to the next one and keeps the full
    // length of the step. The last point takes the step that leads to it.
    EXPECT_EQ(car->RailDirectionAt(1), (math::vec3{0, 0, 10}));
    EXPECT_EQ(car->RailDirectionAt(3), (math::vec3{-10, 0, 0}));
    // The segment is the one on the point's side of the nearest rail point.
    struct Case {
        math::vec3 at;
        std::int32_t segment;
    };
    const Case cases[] = {{{-3, 0, 0}, 0}, {{9, 0, -1}, 0}, {{11, 0, 1}, 1},
                          {{10, 0, 0}, 1}, {{1, 0, 11}, 2}, {{10, 0, 9}, 1}};
    for (const Case& c : cases) {
        // The segment comes from the point passed in, not from where the car stands, so one car
        // serves for all cases. For (10, 0, 9) the nearest is point 2, and lying short of it gives
        // segment 1.
        car->SetRailSegment(c.at);
        EXPECT_EQ(RailState(*car).RailSegment, c.segment) << c.at.x << ", " << c.at.z;
    }
}

TEST_F(TrainRails, AMovingCarPlansTowardItsDestinationOnActivation) {
    LayStraightRails(1, -40.0f, 10.0f, 9);
    struct Case {
        math::vec3 destination;
        std::int32_t target, direction, next;
    };
    // The car at x 4 is on segment 4. Destination x -38 is nearest point 0, so it runs back
    // (direction 1) with point 4 next; x 31 gives point 7, so it runs on with point 5 next. Point
    // 4, where its own segment starts, counts as onward.
    const Case cases[] = {{{-38, 0, 3}, 0, 1, 4}, {{31, 0, 0}, 7, 0, 5}, {{0, 0, 0}, 4, 0, 5}};
    for (const Case& c : cases) {
        const auto car = Car(kLocomotive, {4, 0, 0});
        // The flag and the destination must both be set before the second activation, which plans
        // the route from them.
        car->MovingFlags |= objects::moving_flags::kMoving;
        RailStateRef(*car).RouteDestination = c.destination;
        car->Activate();
        EXPECT_EQ(RailState(*car).TargetRailPoint, c.target);
        EXPECT_EQ(RailState(*car).RailDirection, c.direction);
        EXPECT_EQ(RailState(*car).NextRailPoint, c.next);
        car->MovingFlags = 0;
        Remove(car);
    }
}

TEST_F(TrainRails, UnloadingZonesAreThoseNamedZoneUnloadInAnyCase) {
    LayStraightRails(1, -100.0f, 10.0f, 21);
    AddZoneAt(1, L"Zone_Unload_North", {-90, 0, 0});
    AddZoneAt(2, L"zone_load_south", {90, 0, 0});
    struct Case {
        math::vec3 at;
        bool inZone;
    };
    const Case cases[] = {{{-90, 0, 0}, true}, {{90, 0, 0}, false}, {{0, 0, 0}, false}};
    // InUnloadZone is read right after placing, so both zones have to exist by then.
    for (const Case& c : cases) {
        const auto car = Car(kWagon, c.at);
        EXPECT_EQ(car->InUnloadZone, c.inZone) << c.at.x;
        Remove(car);
    }
}

TEST_F(TrainRails, ChainsFindTheirEngineEndsAndConnectors) {
    LayStraightRails(1, -100.0f, 10.0f, 21);
    // From the head: a wagon, a locomotive, a wagon facing back, a locomotive.
    const auto head = Car(kWagon, {-20, 0, 0});
    const auto engine = Car(kLocomotive, {-10, 0, 0});
    const auto middle = Car(kWagon, {0, 0, 0}, math::PI);
    const auto tail = Car(kLocomotive, {10, 0, 0});
    const auto lone = Car(kWagon, {50, 0, 0});
    Link(*head, *engine);
    // Parent and Child follow the order in the chain, not the facing: the middle wagon is the
    // engine's Child though it faces back.
    Link(*engine, *middle);
    Link(*middle, *tail);
    EXPECT_TRUE(engine->IsLocomotive());
    EXPECT_FALSE(middle->IsLocomotive());
    // A wagon looks behind itself first, then ahead.
    EXPECT_EQ(head->GetEngine(), engine.get());
    // With a locomotive on either side, this wagon shows that the one behind is preferred.
    EXPECT_EQ(middle->GetEngine(), tail.get());
    EXPECT_EQ(tail->GetEngine(), tail.get());
    EXPECT_EQ(lone->GetEngine(), nullptr);
    for (Train* car : {head.get(), engine.get(), middle.get(), tail.get()}) {
        EXPECT_EQ(car->GetHeadCar(), head.get());
        EXPECT_EQ(car->GetTailCar(), tail.get());
    }
    EXPECT_EQ(lone->GetHeadCar(), lone.get());
    // The middle wagon faces back (Direction 1): its end 1 is the head, its end 0 the tail.
    ASSERT_EQ(middle->Direction, 1);
    EXPECT_EQ(middle->GetEndCar(1), head.get());
    EXPECT_EQ(middle->GetEndCar(0), tail.get());
    // The connector depends on the end of the chain reached, not on how the car asked is facing.
    // The middle wagon's end 1 and the engine's end 0 both lead to the head and give 0.
    EXPECT_EQ(middle->GetConnector(1), 0);
    EXPECT_EQ(middle->GetConnector(0), 1);
    EXPECT_EQ(engine->GetEndCar(0), head.get());
    EXPECT_EQ(engine->GetConnector(0), 0);

    // Links that come round again end the walk instead of running for ever.
    Link(*tail, *head);
    EXPECT_EQ(middle->GetEngine(), tail.get());
    EXPECT_EQ(head->GetEngine(), engine.get());
    // Going back from the head now leads past the tail to the head again, so the walk has to stop
    // at the car before the one it started from.
    EXPECT_EQ(head->GetTailCar(), tail.get());
}

} // namespace
