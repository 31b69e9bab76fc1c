// An airplane's attack order: when it starts, waits or fails, how it ends, the pass planned again
// after a moving target, and a whole pass flown through the tick driver.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "AirplaneCombatWorld.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airfield.h"
#include "Common/GameComponents/GameObjects/Units/Armament.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"

namespace {

using airplane_testing::AirplaneCombatWorld;

class AirplaneAttack : public AirplaneCombatWorld {
protected:
    static GameObjectCommandPtr AttackPlace(Airplane& plane, const math::vec3& point) {
        GameObjectCommandPtr order(
            new objects::AttackPlaceCommand(16, {point}, objects::order_types::kKindRoutine));
        order->Add(plane, objects::AddMode::Replace);
        order->Process(plane);
        return order;
    }
};

TEST_F(AirplaneAttack, ThePassIsPlannedOnlyOnceTheAirplaneCruisesFree) {
    struct Case {
        const char* what;
        std::int32_t actionState;
        bool holder;
        std::int32_t path;
        float assaultAngle;
        State state;
    };
    const Case cases[] = {
        {"cruising free", objects::AAS_Cruising, false, 0, kAssaultAngle, State::Running},
        {"on the ground without its airfield: it flies on", objects::AAS_Parked, false, 0,
         kAssaultAngle, State::Running},
        {"parked", objects::AAS_Parked, true, 0, kAssaultAngle, State::New},
        {"climbing out", objects::AAS_Climbing, false, 0, kAssaultAngle, State::New},
        {"on a pass", objects::AAS_Attack, false, 3, kAssaultAngle, State::New},
        {"cruising a path", objects::AAS_Cruising, false, 1, kAssaultAngle, State::New},
        {"returning", objects::AAS_Returning, false, 0, kAssaultAngle, State::Failed},
        {"a dive too flat to reach the ground", objects::AAS_Cruising, false, 0, 0.0f,
         State::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Desc().AssaultAngle = c.assaultAngle;
        const auto plane = Fighter({-1000, 100, 0});
        Flight(*plane).ActionState = c.actionState;
        if (c.holder)
            plane->SetContainer(Keep(SeaAirWorld::Make<objects::Airfield>(SeaAirWorld::kAirfield)));
        GivePath(*plane, c.path);
        const GameObjectCommandPtr order = AttackPlace(*plane, {0, 0, 0});
        EXPECT_EQ(order->GetState(), c.state);
        if (c.holder) plane->ClearContainer();
        if (c.state != State::Running) {
            EXPECT_EQ(plane->LeafNextState().ActionState, c.actionState);
            continue;
        }
        EXPECT_EQ(plane->LeafNextState().ActionState, objects::AAS_Attack);
        ASSERT_TRUE(plane->GetPathRef());
        Airplane::AttackPass pass;
        ASSERT_TRUE(plane->ComputeAttackPass({0, 0, 0}, pass));
        const std::vector<math::vec3> expected = {pass.Approach, pass.DiveStart, pass.PullOut,
                                                  pass.Exit};
        std::vector<math::vec3> points;
        for (const map::PathPoint& point : plane->GetPathRef()->GetPoints())
            points.push_back(point.Position);
        EXPECT_EQ(points, expected);
        EXPECT_EQ(plane->LeafNextState().RouteDestination, pass.DiveStart);
        EXPECT_EQ(plane->PatrolCentre, math::vec3(0, 10, 0)) << "on the ground";
        EXPECT_FLOAT_EQ(plane->PatrolRadius, pass.ReleaseRadius);
    }
}

TEST_F(AirplaneAttack, ThePassEndsInterruptedDeadOrFlownWithItsGunsStopped) {
    struct Case {
        const char* what;
        bool interrupt;
        bool dead;
        bool pathFlown;
    };
    const Case cases[] = {
        {"interrupted", true, false, false},
        {"shot down", false, true, false},
        {"the path flown", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto plane = Fighter({-1000, 100, 0});
        const auto truck = Keep(unit_testing::UnitWorld::MakeTruck({0, 10, 0}));
        truck->SetPlayer(theirs_);
        GameObjectCommandPtr order(new objects::AttackObjectCommand(
            15, {truck, math::vec3::ZERO}, objects::order_types::kKindRoutine));
        order->Add(*plane, objects::AddMode::Replace);
        order->Process(*plane);
        ASSERT_EQ(order->GetState(), State::Running);
        EXPECT_EQ(plane->GetFollowUnitRef(), truck) << "the target is followed";
        plane->Armament.Guns[kGun].GunFlags |= objects::Armament::GunArmed;
        plane->MovingFlags |= Airplane::kBombsReleasedFlag;
        if (c.interrupt) order->MarkInterrupted();
        if (c.dead) plane->GameObjectFlags |= objects::object_flags::kDead;
        if (c.pathFlown) plane->SetPath(nullptr);
        order->Process(*plane);
        EXPECT_EQ(order->GetState(), State::Done);
        EXPECT_FALSE(plane->Armament.Guns[kGun].GunFlags & objects::Armament::GunArmed);
        EXPECT_EQ(plane->Armament.Guns[kGun].BurstCount, 1);
        EXPECT_FALSE(plane->MovingFlags & Airplane::kBombsReleasedFlag);
        EXPECT_FALSE(plane->GetFollowUnitRef());
        plane->GameObjectFlags &= ~objects::object_flags::kDead;
    }
}

TEST_F(AirplaneAttack, AFollowedTargetThatMovesOffTheCentreIsAttackedWhereItIsNow) {
    const auto plane = Fighter({-1000, 100, 0});
    const auto truck = Keep(unit_testing::UnitWorld::MakeTruck({0, 10, 0}));
    truck->SetPlayer(theirs_);
    plane->SetFollowUnit(truck, 0.0f);
    plane->PatrolCentre = {0, 10, 0};
    ASSERT_TRUE(plane->PlanAttackPass());
    const math::vec3 before = plane->GetPathRef()->GetPoints().back().Position;

    const float d = Desc().DistanceToDestination;
    auto moveTruck = [&truck](const math::vec3& point) {
        truck->CurrentStateRef().Transformation.SetPosition(point);
    };
    moveTruck({d, 10, 0});
    plane->FollowAttackTarget();
    EXPECT_EQ(plane->PatrolCentre, math::vec3(0, 10, 0)) << "within D: the pass stands";
    EXPECT_EQ(plane->GetPathRef()->GetPoints().back().Position, before);

    moveTruck({0, 10, d + 1});
    plane->FollowAttackTarget();
    EXPECT_EQ(plane->PatrolCentre, math::vec3(0, 10, d + 1));
    EXPECT_NE(plane->GetPathRef()->GetPoints().back().Position, before);
}

TEST_F(AirplaneAttack, APassFlownThroughTheTickDriverBombsOnlyInsideTheCircle) {
    testing_support::TickDriver driver;
    testing_support::TickDriver::SetRandomState(1);
    const auto plane = FlyingFighter({-1000, 100, 0});
    const GameObjectCommandPtr order = AttackPlace(*plane, {0, 0, 0});
    ASSERT_EQ(order->GetState(), State::Running);
    const float radius = plane->PatrolRadius;
    std::int32_t releaseTick = -1;
    std::int32_t strafeTicks = 0;
    std::vector<std::int32_t> legs;
    for (std::int32_t tick = 1; tick <= 1000 && order->GetState() == State::Running; ++tick) {
        driver.Step();
        const std::int32_t left = plane->GetPathRef() ? plane->GetPathRef()->GetCount() : 0;
        if (legs.empty() || legs.back() != left) legs.push_back(left);
        if (plane->Armament.Guns[kGun].GunFlags & objects::Armament::GunArmed) ++strafeTicks;
        if (releaseTick < 0 && (plane->MovingFlags & Airplane::kBombsReleasedFlag)) {
            releaseTick = tick;
            const math::vec3 at = plane->GetPosition();
            EXPECT_LE(std::hypot(at.x, at.z), radius) << "released inside the circle";
            EXPECT_LE(left, 2) << "on the dive or after";
        }
    }
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_GT(releaseTick, 0) << "the bombs fell";
    EXPECT_GT(strafeTicks, 0) << "the gun strafed the dive";
    EXPECT_EQ(plane->Armament.Ammo2, 8 - kBombShots) << "one burst of bombs";
    EXPECT_EQ(legs.front(), 4);
}

} // namespace
