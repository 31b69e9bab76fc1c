// Following another unit every 15 ticks, and a towed child dragged straight or carried round.
#include <cmath>

#include "MovingWorld.h"

namespace {

using moving_testing::MovingWorld;
using path_testing::PwVehicle;
namespace ms = objects::moving_flags;

// The tests run no ticks. They write the states and the tick number by hand and call UpdateFollow
// or DragChild directly, so each expectation belongs to one call.
class UnitFollow : public MovingWorld {
protected:
    // Writes the next and the current state alike, so the unit stands at the point whichever of
    // the two is read.
    static void PlaceAt(objects::Unit& unit, const math::vec3& point, float heading) {
        unit.NextStateRef().Transformation.Set(point, math::vec3::UNIT_Y, heading);
        unit.CurrentStateRef().Transformation.Set(point, math::vec3::UNIT_Y, heading);
    }
};

TEST_F(UnitFollow, TheFollowerChecksEvery15TicksAndReroutes) {
    const auto leader = Truck(CellPoint(4, 1));
    const auto follower = Truck(CellPoint(1, 1));
    follower->AbilityFlags |= objects::ability_flags::kCanMove;
    follower->SetFollowUnit(leader, 35.0f);
    objects::UnitState& next = follower->NextUnitStateRef();
    next.Epoch = 100;
    follower->UpdateFollow();
    ASSERT_TRUE(follower->MovingFlags & ms::kMoving) << "left behind: it starts";
    EXPECT_EQ(next.RouteDestination, leader->GetPosition());
    EXPECT_FLOAT_EQ(follower->DistanceToDest, 35.0f);
    EXPECT_FALSE(follower->Callbacks & objects::callback_kinds::kMoving);

    // The leader drives on: nothing before the next check.
    PlaceAt(*leader, CellPoint(4, 4), 0.0f);
    // 14 ticks after the check at 100, so the route still ends where the leader was; 115 completes
    // the interval.
    next.Epoch = 114;
    follower->UpdateFollow();
    EXPECT_NE(next.RouteDestination, leader->GetPosition());
    next.Epoch = 115;
    follower->UpdateFollow();
    EXPECT_EQ(next.RouteDestination, leader->GetPosition());

    // A blocked follower re-routes even though the leader stayed.
    next.MovingState = objects::UMS_PathBlocked;
    // 15 after the check at 115. The leader has not moved since, which leaves the blocked state as
    // the reason for a new route.
    next.Epoch = 130;
    // Set by hand because the move that following starts asks for no callback; the failure needs a
    // pending one to be heard.
    follower->Callbacks |= objects::callback_kinds::kMoving;
    follower->UpdateFollow();
    EXPECT_EQ(next.MovingState, objects::UMS_Accelerating);
    EXPECT_TRUE(Failed(*follower)) << "its pending callback heard 3";

    // One at rest within reach stays.
    follower->StopMovingAndNotify();
    // 10 from the leader, well inside the follow distance of 35.
    PlaceAt(*follower, CellPoint(4, 4) + math::vec3(10.0f, 0, 0), 0.0f);
    next.MovingState = objects::UMS_Stopped;
    next.Epoch = 145;
    follower->UpdateFollow();
    EXPECT_FALSE(follower->MovingFlags & ms::kMoving);

    // A dead leader is dropped.
    leader->GameObjectFlags |= objects::object_flags::kDead;
    next.Epoch = 160;
    follower->UpdateFollow();
    EXPECT_FALSE(follower->GetFollowUnitRef());
}

TEST_F(UnitFollow, AChildIsPulledStraightOrCarriedRoundWhenTheBarFolds) {
    const auto tower = Truck(math::vec3::ZERO);
    const auto gun = Truck(math::vec3::ZERO);
    unit_testing::UnitWorld::TruckDesc().ConnectorLocator = 0;

    // Straight: the tower drives 1 ahead, the gun's hitch follows the tower's.
    GiveConnector(*tower, {-3.0f, 0, 0});
    GiveConnector(*gun, {-2.0f, 0, 0});
    PlaceAt(*tower, math::vec3::ZERO, 0.0f);
    // Turned by PI, the gun has its hitch at -5 + 2 = -3, exactly on the tower's. With the tower
    // at 1 the hitch goes to -2, which puts the gun at -4.
    PlaceAt(*gun, {-5.0f, 0, 0}, math::PI);
    tower->SetChild(gun);
    gun->SetParent(tower);
    tower->NextUnitStateRef().Transformation.MoveTo({1.0f, 0, 0});
    tower->DragChild();
    EXPECT_NEAR(PositionOf(*gun).x, -4.0f, 1e-5f);
    EXPECT_NEAR(PositionOf(*gun).z, 0.0f, 1e-5f);
    // PI and -PI are the same heading, hence the absolute value.
    EXPECT_NEAR(std::fabs(gun->NextState().Transformation.GetHeading()), math::PI, 1e-5f);
    const std::uint32_t dragged = ms::kMovedThisTick | ms::kTurnedThisTick;
    EXPECT_EQ(gun->MovingFlags & dragged, dragged);

    // Folded: the gap between the hitches is carried over, the heading swings 5 %.
    GiveConnector(*tower, {-1.0f, 0, 0});
    GiveConnector(*gun, {-4.0f, 0, 0});
    PlaceAt(*gun, math::vec3::ZERO, math::PI);
    // The tower's hitch is now at (1, 0, 0) and the gun's at (4, 0, 0): the gap of -3 moves the
    // gun to x = -3.
    PlaceAt(*tower, {1.0f, 0, -1.0f}, math::HALF_PI);
    tower->DragChild();
    EXPECT_NEAR(PositionOf(*gun).x, -3.0f, 1e-4f);
    EXPECT_NEAR(PositionOf(*gun).z, 0.0f, 1e-4f);
    // The gun should point a half turn away from the tower, at 1.5 PI, a quarter turn from its PI.
    // 5 % of that is 0.025 PI, and 1.025 PI wraps to -0.975 PI.
    EXPECT_NEAR(gun->NextState().Transformation.GetHeading(), -0.975f * math::PI, 1e-4f);
    gun->DetachFromParent();
}

// WrapNear shifts its second argument by whole turns until it lies within the third of the first:
// -3 is 6 away from 3, but -3 + 2 PI is about 3.28. An infinite angle gets no nearer by turns and
// comes back infinite.
TEST_F(UnitFollow, WrapNearAndNormalize2D) {
    using objects::Unit;
    EXPECT_FLOAT_EQ(Unit::WrapNear(3.0f, -3.0f, math::PI), -3.0f + 2.0f * math::PI);
    EXPECT_FLOAT_EQ(Unit::WrapNear(0.0f, 7.0f, math::PI), 7.0f - 2.0f * math::PI);
    EXPECT_FLOAT_EQ(Unit::WrapNear(0.0f, 1.0f, math::PI), 1.0f);
    EXPECT_TRUE(std::isinf(Unit::WrapNear(0.0f, INFINITY, math::PI))) << "no endless loop";
    const math::vec2 unit = Unit::Normalize2D({3.0f, 4.0f});
    EXPECT_FLOAT_EQ(unit.x, 0.6f);
    EXPECT_FLOAT_EQ(unit.y, 0.8f);
    // A vector this short gives zero instead of a direction, which would have been (0, 1).
    const math::vec2 zero = Unit::Normalize2D({0.0f, 1e-7f});
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
}

} // namespace
