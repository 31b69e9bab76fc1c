// An airplane leaving its airfield and coming back, driven tick by tick: the launch's wait,
// the taxi, the take-off run and the climb-out; the return, the approach, the landing run on a
// level and a sloped runway, the taxi to the seat and the parking; the service while parked.
#include <cstdint>
#include <vector>

#include "AirplaneWorld.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Units/PathGeometry.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"

#include <gtest/gtest.h>

namespace {

using airplane_testing::AirplaneFlightWorld;
using Change = AirplaneFlightWorld::Change;

constexpr std::int32_t kPlaneIcon = 3;

class AirplaneTakeOffLanding : public AirplaneFlightWorld {
protected:
    AirplaneTakeOffLanding() { PlaneDesc().IconIndex = kPlaneIcon; }

    GameObjectCommandPtr Launch(Airfield& field, const math::vec3& point) {
        GameObjectCommandPtr order(
            new objects::StartPlane(17, {kPlaneIcon, point}, objects::order_types::kScript));
        order->Add(field, objects::AddMode::Replace);
        return order;
    }
    GameObjectCommandPtr Board(Airplane& plane, Airfield& field) {
        GameObjectCommandPtr order = BoardOrder(field);
        order->Add(plane, objects::AddMode::Replace);
        return order;
    }
};

TEST_F(AirplaneTakeOffLanding, ALaunchedAirplaneTaxiesRollsAndClimbsOut) {
    const auto field = PlaceAirfield();
    const auto plane = ParkPlane(*field);
    const GameObjectCommandPtr launch = Launch(*field, {600, 0, 600});
    const std::vector<Change> changes = RunUntil(*plane, objects::AAS_Cruising, 600);
    // Parked through the airfield's "UnloadDelay" of 4, then off the seat.
    const std::vector<Change> expected{{0, 0}, {5, 1}, {32, 2}, {220, 3}, {361, 5}};
    EXPECT_EQ(changes, expected);
    EXPECT_EQ(launch->GetState(), State::Done);
    EXPECT_FALSE(plane->GetHolder());
    EXPECT_FALSE(field->Passengers.Contains(plane.get()));
}

TEST_F(AirplaneTakeOffLanding, TheStepsOfTheTakeOffHappenWhereTheRunwaySays) {
    // The airfield turned a quarter at (100, 0, -50): the runway runs along world -z.
    const auto field = PlaceAirfield({100, 0, -50}, math::HALF_PI);
    const auto plane = ParkPlane(*field);
    Launch(*field, {600, 0, 600});
    struct Step {
        std::int32_t state;
        math::vec3 near; // in the airfield's frame
        bool holder;
    };
    const Step steps[] = {
        {objects::AAS_TakeOffRun, kRunwayStart, true},
        {objects::AAS_Climbing, kRunwayEnd, false},
    };
    for (const Step& s : steps) {
        RunUntil(*plane, s.state, 600);
        ASSERT_EQ(plane->LeafNextState().ActionState, s.state);
        const math::vec3 there = World(*field, s.near);
        EXPECT_LE(objects::GroundDistance(plane->GetPosition(), there), kArrival + kStripSpeed)
            << s.state;
        EXPECT_NEAR(plane->GetPosition().y, 0.0f, 1e-3f) << s.state;
        EXPECT_EQ(plane->GetHolder() != nullptr, s.holder) << s.state;
    }
    // Climbing out 400 ahead and 50 aside of the lift-off toward the cruising height.
    EXPECT_NEAR(plane->LeafNextState().RouteDestination.y, PlaneDesc().FlyingHeight, 1e-4f);
    RunUntil(*plane, objects::AAS_Cruising, 600);
    EXPECT_GT(plane->GetPosition().y, 50.0f);
}

TEST_F(AirplaneTakeOffLanding, AnAirplaneOnASeatWithoutALocatorTaxiesFromTheSpawnPlace) {
    FieldDesc().PassengersDescriptors[0].Locator = -1;
    const auto field = PlaceAirfield({100, 0, -50}, math::HALF_PI);
    const auto plane = ParkPlane(*field);
    Launch(*field, {600, 0, 600});
    RunUntil(*plane, objects::AAS_Taxiing, 100);
    ASSERT_EQ(plane->LeafNextState().ActionState, objects::AAS_Taxiing);
    EXPECT_FALSE(field->Passengers.Contains(plane.get()));
    EXPECT_LE(objects::GroundDistance(plane->GetPosition(), World(*field, kSpawn)), kStripSpeed);
}

TEST_F(AirplaneTakeOffLanding, AReturningAirplaneLandsAndParksOnTheFirstEmptySeat) {
    const auto field = PlaceAirfield();
    const auto parked = ParkPlane(*field);
    const auto plane = FlyingPlane({-700, 100, 300}, 0.0f);
    // Seat 0 is taken; seat 1 is the first empty one.
    const GameObjectCommandPtr board = Board(*plane, *field);
    const std::vector<Change> changes = RunUntil(*plane, objects::AAS_Parked, 2000);
    const std::vector<Change> expected{{0, 5}, {133, 6}, {216, 7}, {358, 8}, {533, 9}, {971, 0}};
    EXPECT_EQ(changes, expected);
    driver_.Step();
    EXPECT_EQ(board->GetState(), State::Done);
    EXPECT_EQ(field->Passengers.GetMember(1), plane);
    EXPECT_EQ(plane->GetHolder(), field);
    EXPECT_EQ(plane->LeafNextState().MovingState, objects::UMS_Stopped);
    EXPECT_NEAR(objects::GroundDistance(plane->GetPosition(), World(*field, kSeats[1])), 0.0f,
                1e-3f);
}

} // namespace
