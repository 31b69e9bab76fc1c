#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/ObstacleDesc.h"
#include "Common/GameComponents/GameObjects/Descs/RuinDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/Obstacle.h"
#include "Common/GameComponents/GameObjects/World/Ruin.h"
#include "TrainWorld.h"

#include <gtest/gtest.h>

// A rail car halted for what stands on its rails ahead, tick by tick: it waits while that may
// still leave them and goes on once it has, and gives up where it can never leave or once it
// has waited a fixed while.
namespace {

using objects::GameObjectCommand;
using objects::Train;
using train_testing::TrainWorld;
using State = GameObjectCommand::State;

// How long a car halted for something that may still leave its rails waits: a minute of play.
constexpr int kRwWait = 600;
// A blocked unit waits 0.1 tick per square unit of its way left: the wait a car had before.
constexpr float kRwUnitWaitPerSquareUnit = 0.1f;
// How far an engine at full speed (0.5) still runs once it halts hard (0.4 a tick).
constexpr float kRwBraking = 1.0f;

class TrainRailWait : public TrainWorld {
protected:
    static constexpr const wchar_t* kBarrier = L"Obstacles/barrier.dsc";
    static constexpr const wchar_t* kWreck = L"Ruins/wreck.dsc";

    TrainRailWait() {
        // Rails along x with a point every 10 (points 0 .. 20 from -100).
        LayStraightRails(1, -100.0f, 10.0f, 21);
        static_cast<objects::UnitDesc&>(object_testing::ObjectWorld::Desc(kLocomotive))
            .MaxPassability = 40;
        boost::intrusive_ptr<objects::ObstacleDesc> barrier(new objects::ObstacleDesc);
        barrier->BoundingRadius = 1.0f;
        barrier->BoundingBox = math::box(math::vec3::ZERO, {1.0f, 1.0f, 1.0f});
        barrier->VehiclePassability = 40;
        world_.WriteDesc(kBarrier, barrier);
        boost::intrusive_ptr<objects::RuinDesc> wreck(new objects::RuinDesc);
        wreck->BoundingRadius = 2.0f;
        wreck->BoundingBox = math::box(math::vec3::ZERO, {2.0f, 1.0f, 1.0f});
        wreck->VehiclePassability = 40;
        world_.WriteDesc(kWreck, wreck);
    }

    // Ticks until the car halts for its rails, at most the limit.
    int RunUntilHalted(const Train& car, int limit) {
        int ticks = 0;
        for (; ticks < limit && StateOf(car) != objects::UMS_PathBlocked; ++ticks)
            driver_.Step();
        return ticks;
    }
    // The wait a unit blocked where the car stands would have had.
    static int UnitWait(const Train& car) {
        const float left = car.NextUnitState().RouteDestination.x - PositionOf(car).x;
        return int(kRwUnitWaitPerSquareUnit * left * left);
    }
    // A script's move order to the point.
    static objects::GameObjectCommandPtr MoveOrder(Train& car, const math::vec3& point) {
        objects::GameObjectCommandPtr order(new objects::ChangeDislocationCommand(
            11, {point, 0.0f}, objects::order_types::kScript));
        order->Add(car, objects::AddMode::Replace);
        return order;
    }
    // It drives off the rails.
    static void DriveOff(objects::Unit& unit) {
        const math::vec3 at = PositionOf(unit);
        for (objects::GameObjectState* state : {&unit.CurrentStateRef(), &unit.NextStateRef()})
            state->Transformation.MoveTo({at.x, 0, 40});
    }
};

// An engine halted for what stands on its rails at x 70, on a move to x 90 or on its way to
// couple a wagon at x 85. A truck that drives off, even long after a unit with the engine's way
// left would have given up waiting, lets the engine go on to where it was going. What can never
// leave the rails (an obstacle, the wreck of something, a wagon without an engine) ends the
// order at once where the engine stands; a truck that never drives off ends it once the engine
// has waited a minute of play. A move order ends done where it stops, a coupling order fails
// short of its wagon.
TEST_F(TrainRailWait, AnEngineWaitsWhileWhatBlocksItsRailsMayLeaveThemAndNoLonger) {
    enum class Blocker { Truck, Barrier, Wreck, LoneWagon };
    enum class Leaves { AfterAUnitsWait, Never };
    enum class Gives { Never, AtOnce, AfterTheWait };
    const struct {
        const char* what;
        Blocker blocker;
        bool coupling; // an order to couple the wagon beyond the blocker, else a move
        Leaves leaves;
        State ends;
        Gives gives;
    } cases[] = {
        {"a move, the truck driving off", Blocker::Truck, false, Leaves::AfterAUnitsWait,
         State::Done, Gives::Never},
        {"a coupling, the truck driving off", Blocker::Truck, true, Leaves::AfterAUnitsWait,
         State::Done, Gives::Never},
        {"a move, the truck parked for good", Blocker::Truck, false, Leaves::Never, State::Done,
         Gives::AfterTheWait},
        {"a coupling, the truck parked for good", Blocker::Truck, true, Leaves::Never,
         State::Failed, Gives::AfterTheWait},
        {"a move, an obstacle", Blocker::Barrier, false, Leaves::Never, State::Done, Gives::AtOnce},
        {"a coupling, an obstacle", Blocker::Barrier, true, Leaves::Never, State::Failed,
         Gives::AtOnce},
        {"a move, a wreck", Blocker::Wreck, false, Leaves::Never, State::Done, Gives::AtOnce},
        {"a move, a lone wagon", Blocker::LoneWagon, false, Leaves::Never, State::Done,
         Gives::AtOnce},
        {"a coupling, a lone wagon", Blocker::LoneWagon, true, Leaves::Never, State::Failed,
         Gives::AtOnce},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        objects::GameObjectPtr blocker;
        switch (c.blocker) {
            case Blocker::Truck:
                blocker = Truck({70, 0, 1});
                break;
            case Blocker::Barrier:
                blocker = Place<objects::Obstacle>({70, 0, 0}, 0.0f, kBarrier);
                break;
            case Blocker::Wreck:
                blocker = Place<objects::Ruin>({70, 0, 0}, 0.0f, kWreck);
                break;
            case Blocker::LoneWagon:
                blocker = Car(kWagon, {70, 0, 0});
                break;
        }
        // Only a coupling's wagon stands on the rails beyond.
        const auto wagon = Car(kWagon, {c.coupling ? 85.0f : -85.0f, 0, 0});
        const auto engine = Car(kLocomotive, {0, 0, 0});
        objects::GameObjectCommandPtr order;
        if (c.coupling) {
            order = new objects::ConnectCommand(19, objects::ObjectPayload{wagon},
                                                objects::order_types::kScript);
            order->Add(*engine, objects::AddMode::Replace);
        } else {
            order = MoveOrder(*engine, {90, 0, 0});
        }
        ASSERT_LT(RunUntilHalted(*engine, 200), 200);
        const float halted = PositionOf(*engine).x;
        EXPECT_LT(halted, 70.0f - 4.0f);
        const int leavesAt = UnitWait(*engine) + 30;
        int ticks = 0;
        for (; ticks < 2 * kRwWait && order->GetState() == State::Running; ++ticks) {
            if (c.leaves == Leaves::AfterAUnitsWait && ticks == leavesAt)
                DriveOff(static_cast<objects::Unit&>(*blocker));
            driver_.Step();
        }
        EXPECT_EQ(order->GetState(), c.ends);
        switch (c.gives) {
            case Gives::Never:
                EXPECT_GT(ticks, leavesAt) << "it waited";
                EXPECT_GT(PositionOf(*engine).x, 75.0f) << "on past the truck's place";
                if (c.coupling) { EXPECT_EQ(wagon->GetEngine(), engine.get()); }
                break;
            case Gives::AtOnce:
                EXPECT_LE(ticks, 2) << "it gave up where it halted";
                EXPECT_LT(PositionOf(*engine).x, halted + kRwBraking);
                break;
            case Gives::AfterTheWait:
                EXPECT_GE(ticks, kRwWait) << "it waited";
                EXPECT_LE(ticks, kRwWait + 3) << "a minute of play";
                EXPECT_LT(PositionOf(*engine).x, halted + kRwBraking);
                break;
        }
        if (c.gives != Gives::Never) {
            EXPECT_EQ(wagon->GetEngine(), nullptr);
            EXPECT_EQ(wagon->CouplingPartner, nullptr);
        }
        driver_.Run(5);
        EXPECT_FALSE(engine->MovingFlags & objects::moving_flags::kMoving);
        EXPECT_FALSE(engine->IsDyingOrDead());
        wagon->DetachFromParent();
        engine->DetachFromParent();
        Remove(blocker);
        Remove(engine);
        Remove(wagon);
    }
}

// Engine A runs up the rails to x 96 and halts for a truck on them at x 90; engine B, behind it
// on its way to x 54.5, halts for A. Both wait: the truck drives off after either would have
// waited as a unit with its way left, and both go on to where they were going. A truck that
// never drives off ends A's order once A has waited its while, and B, which halted later,
// gives up no sooner.
TEST_F(TrainRailWait, AnEngineHaltedBehindAnotherWaitsForItAsItWaits) {
    // What befell one engine, in ticks from the start.
    struct Course {
        int halts = -1;
        float haltedAt = 0.0f;
        int unitWait = 0;
        int ends = -1;
    };
    for (const bool leaves : {true, false}) {
        SCOPED_TRACE(leaves ? "the truck driving off" : "the truck parked for good");
        const auto truck = Truck({90, 0, 1});
        const auto a = Car(kLocomotive, {20, 0, 0});
        const auto b = Car(kLocomotive, {-40, 0, 0});
        const auto toA = MoveOrder(*a, {96, 0, 0});
        const auto toB = MoveOrder(*b, {54.5f, 0, 0});
        Course courseA, courseB;
        const auto follow = [](int tick, const Train& car, const GameObjectCommand& order,
                               Course& course) {
            if (course.halts < 0 && StateOf(car) == objects::UMS_PathBlocked) {
                course.halts = tick;
                course.haltedAt = PositionOf(car).x;
                course.unitWait = UnitWait(car);
            }
            if (course.ends < 0 && order.GetState() != State::Running) course.ends = tick;
        };
        int leavesAt = -1;
        for (int tick = 0; tick < 4 * kRwWait && (courseA.ends < 0 || courseB.ends < 0); ++tick) {
            if (leaves && tick == leavesAt) DriveOff(*truck);
            driver_.Step();
            follow(tick, *a, *toA, courseA);
            follow(tick, *b, *toB, courseB);
            if (leavesAt < 0 && courseA.halts >= 0 && courseB.halts >= 0) {
                leavesAt =
                    std::max(courseA.halts + courseA.unitWait, courseB.halts + courseB.unitWait) +
                    30;
            }
        }
        ASSERT_GE(courseA.halts, 0);
        ASSERT_GE(courseB.halts, 0);
        EXPECT_LT(courseA.haltedAt, 90.0f - 4.0f);
        EXPECT_LE(courseA.halts, courseB.halts) << "B halts once A has";
        EXPECT_LT(leavesAt, courseA.halts + kRwWait) << "the truck leaves while A waits";
        EXPECT_EQ(toA->GetState(), State::Done);
        EXPECT_EQ(toB->GetState(), State::Done);
        if (leaves) {
            EXPECT_GT(courseA.ends, leavesAt);
            EXPECT_GT(courseB.ends, leavesAt);
            EXPECT_GT(PositionOf(*a).x, 85.0f);
            EXPECT_GT(PositionOf(*b).x, courseB.haltedAt + 20.0f);
        } else {
            EXPECT_GE(courseA.ends - courseA.halts, kRwWait) << "A waited";
            EXPECT_LE(courseA.ends - courseA.halts, kRwWait + 3) << "a minute of play";
            EXPECT_GE(courseB.ends, courseA.ends) << "B gives up no sooner than A";
            EXPECT_LT(PositionOf(*a).x, 90.0f - 4.0f);
        }
        EXPECT_FALSE(a->IsDyingOrDead());
        EXPECT_FALSE(b->IsDyingOrDead());
        Remove(truck);
        Remove(a);
        Remove(b);
    }
}

// A group's move and a zone's move are planned along the rails as any move: an engine ordered
// onto its own segment has arrived at once; one halted for an obstacle on its rails stops where
// it stands at once, and one halted for a truck parked on them once it has waited a minute of
// play; either way its order ends done there, as a move's does. Planned for the unit's arrival
// distance, the stop failed the move and the order started it again for good.
TEST_F(TrainRailWait, AGroupOrZoneMoveEndsWhereTheEngineStopsAsAMoveDoes) {
    using MakeOrder = std::function<objects::GameObjectCommand*(const math::vec3&)>;
    constexpr std::int32_t kScript = objects::order_types::kScript;
    constexpr std::int32_t kZone = 7;
    const math::vec3 ahead{70, 0, 0};
    AddZoneAt(kZone, L"zone_ahead", ahead);
    enum class Way { OwnSegment, Barrier, ParkedTruck };
    const struct {
        const char* name;
        bool zone; // the order goes to the zone round the point ahead
        MakeOrder make;
    } orders[] = {
        {"move", false,
         [](const math::vec3& goal) {
             return new objects::ChangeDislocationCommand(11, {goal, 0.0f}, kScript);
         }},
        {"group move", false,
         [](const math::vec3& goal) {
             return new objects::GroupMoveCommand(11, {goal, 0.0f}, kScript);
         }},
        {"zone move", true,
         [](const math::vec3&) {
             return new objects::MoveToZoneCommand(42, {kZone, 0.0f}, kScript);
         }},
    };
    const struct {
        const char* name;
        Way way;
    } ways[] = {
        {"onto its own segment", Way::OwnSegment},
        {"an obstacle on the rails", Way::Barrier},
        {"a truck parked on the rails", Way::ParkedTruck},
    };
    for (const auto& w : ways) {
        for (const auto& o : orders) {
            // A zone lies round a point ahead, never on the engine's own segment.
            if (o.zone && w.way == Way::OwnSegment) continue;
            SCOPED_TRACE(std::string(w.name) + ", " + o.name);
            objects::GameObjectPtr blocker;
            if (w.way == Way::Barrier)
                blocker = Place<objects::Obstacle>({30, 0, 0}, 0.0f, kBarrier);
            if (w.way == Way::ParkedTruck) blocker = Truck({30, 0, 1});
            const auto engine = Car(kLocomotive, {0, 0, 0});
            ASSERT_EQ(RailState(*engine).RailSegment, 10);
            const math::vec3 goal = w.way == Way::OwnSegment ? math::vec3{5, 0, 1} : ahead;
            const objects::GameObjectCommandPtr order(o.make(goal));
            order->Add(*engine, objects::AddMode::Replace);
            int ticks = 0;
            for (; ticks < 2 * kRwWait && order->GetState() != State::Done &&
                   order->GetState() != State::Failed;
                 ++ticks)
                driver_.Step();
            EXPECT_EQ(order->GetState(), State::Done);
            if (w.way == Way::ParkedTruck) {
                EXPECT_GE(ticks, kRwWait) << "it waited";
                EXPECT_LE(ticks, kRwWait + 10) << "a minute of play";
                EXPECT_LT(PositionOf(*engine).x, 30.0f - 4.0f) << "short of the truck";
            } else {
                EXPECT_LE(ticks, 5) << "it ended where it stood";
                EXPECT_LT(std::fabs(PositionOf(*engine).x), kRwBraking);
            }
            EXPECT_EQ(engine->MicroAIState, objects::Unit::MAS_Free);
            driver_.Run(5);
            EXPECT_FALSE(engine->MovingFlags & objects::moving_flags::kMoving);
            if (blocker) Remove(blocker);
            Remove(engine);
        }
    }
}

} // namespace
