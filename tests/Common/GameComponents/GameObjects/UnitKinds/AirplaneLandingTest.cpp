// The steps of an airplane's landing one at a time: the tolerance of the approach, the height
// the landing run starts from on a level and a sloped runway, the slowing down, the taxi to
// the seat (or, on a full airfield, to the spawn place), and the service while parked.
#include <cstdint>

#include "AirplaneWorld.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"

#include <gtest/gtest.h>

namespace {

using airplane_testing::AirplaneFlightWorld;

class AirplaneLanding : public AirplaneFlightWorld {
protected:
    // A running Board order carried out once.
    GameObjectCommandPtr BoardStep(Airplane& plane, Airfield& field) {
        GameObjectCommandPtr order = BoardOrder(field);
        order->SetState(State::Running);
        plane.ExecuteBoard(*order, &field);
        return order;
    }
    // A free airplane on its approach to the point (world).
    boost::intrusive_ptr<Airplane> Approaching(const math::vec3& position,
                                               const math::vec3& destination) {
        auto plane = FlyingPlane(position);
        AirplaneState& next = plane->NextAirplaneState();
        next.ActionState = objects::AAS_Approach;
        next.RouteDestination = destination;
        plane->CopyLeafState();
        return plane;
    }
    // Rolling on the airfield in the state, at the place of its frame, heading to the point.
    boost::intrusive_ptr<Airplane> Rolling(Airfield& field, std::int32_t action,
                                           const math::vec3& place, const math::vec3& toward) {
        auto plane = FlyingPlane(World(field, place));
        plane->SetContainer(&field);
        plane->RelativePlacement.SetIdentity();
        plane->RelativePlacement.SetTranslation(place);
        AirplaneState& next = plane->NextAirplaneState();
        next.ActionState = action;
        next.RouteDestination = toward;
        plane->CopyLeafState();
        return plane;
    }
};

TEST_F(AirplaneLanding, TheApproachEndsWithinHalfTheArrivalAndObstacleRadius) {
    // (arrival 8 + obstacle radius 3) x 0.5 = 5.5, in three dimensions.
    const auto field = PlaceAirfield();
    const math::vec3 start = World(*field, kLandingStart);
    struct Case {
        const char* what;
        math::vec3 offset;
        bool lands;
    };
    const Case cases[] = {
        {"above the landing start", {0, 5.4f, 0}, true},
        {"just too high", {0, 5.6f, 0}, false},
        {"short of it, low", {-3.0f, 4.0f, 0}, true},
        {"aside", {0, 0, 6.0f}, false},
    };
    for (const Case& c : cases) {
        const auto plane = Approaching(start + c.offset, start);
        BoardStep(*plane, *field);
        const AirplaneState& next = plane->LeafNextState();
        EXPECT_EQ(next.ActionState == objects::AAS_LandingRun, c.lands) << c.what;
        EXPECT_EQ(plane->GetHolder() == field, c.lands) << c.what;
        if (!c.lands) continue;
        EXPECT_EQ(next.RouteDestination, kLandingEnd) << c.what << ": in the airfield's frame";
        EXPECT_EQ(next.MovingState, objects::UMS_Pathfinding) << c.what;
        EXPECT_TRUE(plane->MovingFlags & objects::moving_flags::kMoving) << c.what;
    }
}

TEST_F(AirplaneLanding, TheLandingRunStartsOnTheLineBetweenTheRunwayLocators) {
    // The landing start s at (20, h, 0), the landing end g at (200, 0, 0) of a turned
    // airfield; the run starts at g.y + (s.y - g.y) x h_e / (h_e + h_s).
    struct Case {
        const char* what;
        float startHeight;
        math::vec3 place; // in the airfield's frame
        float height;
    };
    const Case cases[] = {
        {"level runway", 0.0f, {20, 30, 5}, 0.0f},
        {"level runway, halfway", 0.0f, {110, 30, 0}, 0.0f},
        {"sloped, above the landing start", 10.0f, {20, 30, 0}, 10.0f},
        {"sloped, halfway", 10.0f, {110, 30, 0}, 5.0f},
        {"sloped, at the landing end", 10.0f, {200, 30, 0}, 0.0f},
        {"sloped, before the landing start", 10.0f, {-70, 30, 0}, 10.0f * 270.0f / 360.0f},
    };
    for (const Case& c : cases) {
        GiveRunway({20, c.startHeight, 0});
        const auto field = PlaceAirfield({30, 0, 40}, 0.7f);
        const math::vec3 at = World(*field, c.place);
        const auto plane = Approaching(at, at);
        plane->NextAirplaneState().Transformation.Set(at, math::vec3::UNIT_Y, 2.0f);
        BoardStep(*plane, *field);
        ASSERT_EQ(plane->LeafNextState().ActionState, objects::AAS_LandingRun) << c.what;
        const math::vec3 rolled = plane->RelativePlacement.GetTranslation();
        EXPECT_NEAR(rolled.x, c.place.x, 1e-3f) << c.what;
        EXPECT_NEAR(rolled.z, c.place.z, 1e-3f) << c.what;
        EXPECT_NEAR(rolled.y, c.height, 1e-3f) << c.what;
        // Down the runway's x, upright; the world placement follows the frame.
        const math::vec3 forward =
            math::TransformNormal(math::vec3::UNIT_X, plane->RelativePlacement);
        EXPECT_NEAR(forward.x, 1.0f, 1e-5f) << c.what;
        const math::vec3 world = World(*field, rolled);
        EXPECT_NEAR(plane->NextState().Transformation.GetPosition().x, world.x, 1e-3f);
        EXPECT_NEAR(plane->NextState().Transformation.GetPosition().y, world.y, 1e-3f);
        EXPECT_EQ(plane->LeafNextState().HeightSpeed, 0.0f);
    }
}

TEST_F(AirplaneLanding, TheRunSlowsDownButNotBelowHalfTheRunwaySpeed) {
    // Slowdown distance 150, runway speed 1.5, arrival 8; each run toward the first empty seat,
    // or elsewhere.
    const auto field = PlaceAirfield();
    struct Case {
        const char* what;
        std::int32_t action;
        float left; // to the point
        float maxSpeed;
        float speed;
        bool stops;
        bool toTheSeat; // else to a place of no seat
    };
    const Case cases[] = {
        {"landing, beyond the slowdown distance", objects::AAS_LandingRun, 160, 9, 3, false, true},
        {"landing, slowing", objects::AAS_LandingRun, 120, 1.2f, 1.2f, false, true},
        {"a short run stays at half speed", objects::AAS_LandingRun, 60, 0.75f, 0.75f, false, true},
        {"taxiing", objects::AAS_TaxiingToSeat, 50, 0.75f, 3, false, true},
        {"taxiing near the seat", objects::AAS_TaxiingToSeat, 6, 0.375f, 3, false, true},
        {"at the seat", objects::AAS_TaxiingToSeat, 1.5f, 0.375f, 0, true, true},
        {"stopped where no seat is, with one free", objects::AAS_TaxiingToSeat, 1.5f, 0.375f, 0,
         true, false},
    };
    for (const Case& c : cases) {
        const math::vec3 to = c.toTheSeat ? kSeats[0] : kSeats[0] + math::vec3(0, 0, 30);
        const auto plane = Rolling(*field, c.action, to - math::vec3(c.left, 0, 0), to);
        AirplaneState& next = plane->NextAirplaneState();
        next.MaxSpeed = 9.0f;
        next.CurrentSpeed = 3.0f;
        plane->MovingFlags |= objects::moving_flags::kMoving;
        field->MicroAICommands.clear();
        plane->ProcessMovingSlowdown(0.0f, 0.0f);
        EXPECT_NEAR(next.MaxSpeed, c.maxSpeed, 1e-5f) << c.what;
        EXPECT_NEAR(next.CurrentSpeed, c.speed, 1e-5f) << c.what;
        EXPECT_EQ(next.MovingState == objects::UMS_Braking, c.stops) << c.what;
        // At the seat the airfield is asked to take the airplane, before anything else; stopped
        // where no seat is, it waits for the seat meant for it.
        const bool asks = c.stops && c.toTheSeat;
        ASSERT_EQ(field->MicroAICommands.size(), asks ? 1u : 0u) << c.what;
        if (!asks) continue;
        const auto* load =
            dynamic_cast<const objects::LoadCommand*>(field->MicroAICommands.front().get());
        ASSERT_NE(load, nullptr);
        EXPECT_EQ(load->GetCmdId(), 23);
        EXPECT_EQ(load->Object, plane);
    }
    field->MicroAICommands.clear();
}

// The first empty seat, unless it is another airplane's: one on its way to it, or one of a
// lower id stopped short of a seat, waiting; then the spawn place, as on a full airfield.
TEST_F(AirplaneLanding, AtTheLandingEndTheAirplaneTaxiesToTheFirstEmptySeat) {
    enum class Other { None, OnItsWay, WaitingLowerId, WaitingHigherId };
    struct Case {
        const char* what;
        int parked;
        math::vec3 destination;
        Other other;
    };
    const Case cases[] = {
        {"empty airfield", 0, kSeats[0], Other::None},
        {"one parked", 1, kSeats[1], Other::None},
        {"full: to the spawn place, no seat past the list", 3, kSpawn, Other::None},
        {"another on its way to the seat", 1, kSpawn, Other::OnItsWay},
        {"another of a lower id waiting", 1, kSpawn, Other::WaitingLowerId},
        {"another of a higher id waiting", 1, kSeats[1], Other::WaitingHigherId},
    };
    for (const Case& c : cases) {
        const auto field = PlaceAirfield();
        for (int i = 0; i < c.parked; ++i)
            ParkPlane(*field);
        const auto other = [&](bool onItsWay) {
            const auto plane =
                Rolling(*field, objects::AAS_TaxiingToSeat, onItsWay ? kRunwayStart : kSpawn,
                        onItsWay ? kSeats[c.parked] : kSpawn);
            if (onItsWay) {
                plane->MovingFlags |= objects::moving_flags::kMoving;
            } else {
                plane->MovingFlags &= ~objects::moving_flags::kMoving;
            }
        };
        if (c.other == Other::OnItsWay || c.other == Other::WaitingLowerId)
            other(c.other == Other::OnItsWay);
        const auto plane = Rolling(*field, objects::AAS_LandingRun,
                                   kLandingEnd - math::vec3(7, 0, 0), kLandingEnd);
        if (c.other == Other::WaitingHigherId) other(false);
        BoardStep(*plane, *field);
        const AirplaneState& next = plane->LeafNextState();
        EXPECT_EQ(next.ActionState, objects::AAS_TaxiingToSeat) << c.what;
        EXPECT_EQ(next.RouteDestination, c.destination) << c.what;
        EXPECT_EQ(next.MovingState, objects::UMS_Pathfinding) << c.what;
    }
}

TEST_F(AirplaneLanding, TheBoardOrderWaitsWhileTakingOffAndFailsWhileLanding) {
    const auto field = PlaceAirfield();
    struct Case {
        std::int32_t action;
        State state;
    };
    const Case cases[] = {
        {objects::AAS_Climbing, State::New},      {objects::AAS_Attack, State::New},
        {objects::AAS_Cruising, State::Running},  {objects::AAS_Returning, State::Failed},
        {objects::AAS_LandingRun, State::Failed},
    };
    for (const Case& c : cases) {
        const auto plane = FlyingPlane({-300, 100, 0});
        plane->NextAirplaneState().ActionState = c.action;
        GameObjectCommandPtr order = BoardOrder(*field);
        plane->ExecuteBoard(*order, field);
        EXPECT_EQ(order->GetState(), c.state) << c.action;
        EXPECT_EQ(plane->GetFollowUnitRef() == field, c.state == State::Running) << c.action;
    }
}

TEST_F(AirplaneLanding, AParkedAirplaneIsServicedEachTickUpToTheDesc) {
    // Desc: health 50, fuel 100, Ammo1 40, Ammo2 4.
    const auto field = PlaceAirfield();
    const auto plane = ParkPlane(*field);
    plane->Health = 10.0f;
    plane->SetFuel(98.0f);
    plane->Armament.Ammo1 = 15;
    plane->Armament.Ammo2 = 2;
    struct Tick {
        float health;
        float fuel;
        std::int32_t ammo1;
        std::int32_t ammo2;
    };
    const Tick ticks[] = {{11, 99, 25, 3}, {12, 100, 35, 4}, {13, 100, 40, 4}, {14, 100, 40, 4}};
    for (const Tick& t : ticks) {
        driver_.Step();
        EXPECT_NEAR(plane->Health, t.health, 1e-4f) << driver_.GetTick();
        EXPECT_NEAR(plane->Fuel, t.fuel, 1e-4f) << driver_.GetTick();
        EXPECT_EQ(plane->GetAmmo1(), t.ammo1) << driver_.GetTick();
        EXPECT_EQ(plane->GetAmmo2(), t.ammo2) << driver_.GetTick();
    }
    // A free airplane is not serviced.
    const auto flying = FlyingPlane({0, 100, 0});
    flying->Health = 10.0f;
    driver_.Step();
    EXPECT_NEAR(flying->Health, 10.0f, 1e-4f);
}

TEST_F(AirplaneLanding, AParkedAirplaneMovesWithItsAirfieldAndGoesWithIt) {
    const auto field = PlaceAirfield();
    const auto plane = ParkPlane(*field);
    driver_.Step();
    const math::vec3 before = plane->CurrentState().Transformation.GetPosition();
    objects::Transformation moved;
    moved.Set({30, 0, -10}, math::vec3::UNIT_Y, 0.0f);
    field->SetTransform(moved.GetMatrix());
    field->MarkTransformChanged();
    plane->Live(driver_.GetTick() + 1);
    const math::vec3 drawn = plane->LeafNextState().RenderTransform.GetMatrix().GetTranslation();
    EXPECT_NEAR(drawn.x, before.x + 30.0f, 1e-4f);
    EXPECT_NEAR(drawn.z, before.z - 10.0f, 1e-4f);

    // The airfield destroyed: the airplane on it goes too.
    field->GameObjectFlags |= objects::object_flags::kDying;
    plane->Live(driver_.GetTick() + 2);
    EXPECT_TRUE(plane->GameObjectFlags & objects::object_flags::kDying);
    field->GameObjectFlags &= ~objects::object_flags::kDying;
}

} // namespace
