#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/GameComponents/GameObjects/Descs/ObstacleDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/Obstacle.h"
#include "LandUnitWorld.h"
#include "TrainWorld.h"

#include <gtest/gtest.h>

// Rail cars driven tick by tick: move orders along the rails, the run past the rails' ends, a
// wagon running behind its locomotive and a soldier sent off the rails of a halted train.
namespace {

using objects::Train;
using train_testing::TrainWorld;

class TrainMoving : public TrainWorld {
protected:
    // Rails along x from -100, one point every 10 (points 0 .. 20).
    void LayLine() { LayStraightRails(1, -100.0f, 10.0f, 21); }
    // Ticks until the car's move is answered, at most the limit.
    int RunUntilAnswered(const Train& car, int limit) {
        int ticks = 0;
        while (ticks < limit && !Arrived(car) && !Failed(car)) {
            driver_.Step();
            ++ticks;
        }
        return ticks;
    }
};

TEST_F(TrainMoving, OrdersRunAheadOrBehindAndEndAtOnceOnTheOwnSegment) {
    LayLine();
    struct Case {
        const char* name;
        math::vec3 order;
        std::int32_t direction, target;
        float arrivedFrom, arrivedTo; // where the car stands once it has stopped
        bool atOnce;
        bool arrives; // else it stops short, more than 200 from the point
    };
    const Case cases[] = {
        {"ahead", {61, 0, 2}, 0, 16, 50.0f, 61.0f, false, true},
        {"behind", {-58, 0, 0}, 1, 4, -61.0f, -50.0f, false, true},
        // The car drives toward the point clamped inside the rails and plans for the last one.
        {"beyond the rails' end", {300, 0, 0}, 0, 20, 90.0f, 95.0f, false, false},
        {"onto its own segment", {5, 0, 1}, 0, 0, 0.0f, 0.0f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto car = Car(kLocomotive, {0, 0, 0});
        ASSERT_EQ(RailState(*car).RailSegment, 10);
        car->StartMoving(c.order, 0.0f, true);
        if (c.atOnce) {
            EXPECT_TRUE(Arrived(*car));
            EXPECT_EQ(StateOf(*car), objects::UMS_Braking);
            Remove(car);
            continue;
        }
        EXPECT_EQ(StateOf(*car), objects::UMS_PathfindingFailed);
        driver_.Run(2);
        EXPECT_EQ(StateOf(*car), objects::UMS_Moving);
        EXPECT_EQ(RailState(*car).RailDirection, c.direction);
        EXPECT_EQ(RailState(*car).TargetRailPoint, c.target);
        EXPECT_LT(RunUntilAnswered(*car, 1000), 1000);
        EXPECT_EQ(Arrived(*car), c.arrives);
        EXPECT_EQ(Failed(*car), !c.arrives);
        driver_.Run(20);
        EXPECT_EQ(StateOf(*car), objects::UMS_Stopped);
        const math::vec3 at = PositionOf(*car);
        EXPECT_GE(at.x, c.arrivedFrom);
        EXPECT_LE(at.x, c.arrivedTo);
        EXPECT_FLOAT_EQ(at.z, 0.0f);
        Remove(car);
    }
}

TEST_F(TrainMoving, CarsWithoutRunnableRailsFailTheirMoves) {
    struct Case {
        const char* name;
        std::vector<math::vec3> points;
    };
    const Case cases[] = {
        {"no rails", {}},
        {"one point", {{0, 0, 0}}},
        {"two points", {{-10, 0, 0}, {10, 0, 0}}},
    };
    long long id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map_.GetSplines().Clear();
        if (!c.points.empty()) LayRails(id++, c.points);
        const auto car = Car(kLocomotive, {0, 0, 0});
        car->AbilityFlags |= objects::ability_flags::kCanMove;
        car->StartMoving({50, 0, 0}, 0.0f, true);
        EXPECT_TRUE(Failed(*car));
        driver_.Run(3);
        EXPECT_EQ(PositionOf(*car), math::vec3::ZERO);
        Remove(car);
    }
}

// A car never gets rails once it has been activated without them (nor before it is activated):
// its move order fails instead of waiting or starting its move again for ever. On runnable rails
// the same order runs to its end.
TEST_F(TrainMoving, AMoveOrderOfACarWithoutRunnableRailsFails) {
    using State = objects::GameObjectCommand::State;
    struct Case {
        const char* name;
        std::vector<math::vec3> points;
        bool activated;
        State ends;
    };
    const Case cases[] = {
        {"no rails: it cannot move", {}, true, State::Failed},
        {"two points", {{-10, 0, 0}, {10, 0, 0}}, true, State::Failed},
        {"not activated yet", {{-100, 0, 0}, {0, 0, 0}, {100, 0, 0}}, false, State::Failed},
        {"runnable rails", {{-100, 0, 0}, {0, 0, 0}, {100, 0, 0}}, true, State::Done},
    };
    long long id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map_.GetSplines().Clear();
        if (!c.points.empty()) LayRails(id++, c.points);
        const auto car = Car(kLocomotive, {0, 0, 0});
        if (!c.activated) {
            // As loaded from a mission: the rails are found on activation only.
            car->Rails = nullptr;
            car->RailPointCount = 0;
        }
        const objects::GameObjectCommandPtr order(
            new objects::ChangeDislocationCommand(11, {{95, 0, 0}, 0.0f}, 0));
        order->Add(*car, objects::AddMode::Replace);
        int ticks = 0;
        while (ticks < 600 && order->GetState() != c.ends) {
            driver_.Step();
            ++ticks;
        }
        EXPECT_EQ(order->GetState(), c.ends) << ticks;
        if (c.ends == State::Failed) {
            EXPECT_LT(ticks, 5);
            EXPECT_EQ(PositionOf(*car), math::vec3::ZERO);
            EXPECT_EQ(car->MicroAIState, objects::Unit::MAS_Free);
        }
        Remove(car);
    }
}

// A wagon moves only as its engine's chain pulls it: a move order of its own, alone or in a
// chain, fails in the tick it is given, where the wagon stands, instead of waiting for good
// until it can move; so does one that was already waiting when the battle was saved. The
// chain's engine is not set moving by it.
TEST_F(TrainMoving, AMoveOrderToAWagonFailsInsteadOfWaitingForGood) {
    using State = objects::GameObjectCommand::State;
    using MakeOrder = std::function<objects::GameObjectCommand*()>;
    constexpr std::int32_t kScript = objects::order_types::kScript;
    constexpr std::int32_t kZone = 5;
    LayLine();
    const math::vec3 goal{60, 0, 0};
    AddZoneAt(kZone, L"zone_goal", goal);
    const struct {
        const char* name;
        MakeOrder make;
    } orders[] = {
        {"change dislocation",
         [&goal] {
             return new objects::ChangeDislocationCommand(11, {goal, 0.0f}, kScript);
         }},
        {"group move",
         [&goal] {
             return new objects::GroupMoveCommand(11, {goal, 0.0f}, kScript);
         }},
        {"assault",
         [&goal] {
             return new objects::AssaultCommand(12, {goal, 0.0f}, kScript);
         }},
        {"group assault",
         [&goal] {
             return new objects::GroupAssaultCommand(12, {goal, 0.0f}, kScript);
         }},
        {"zone move",
         [] {
             return new objects::MoveToZoneCommand(42, {kZone, 0.0f}, kScript);
         }},
    };
    const struct {
        const char* name;
        bool inChain;      // coupled behind an engine, else alone on the rails
        bool savedWaiting; // running and waiting to move, as loaded from a save
    } wagons[] = {
        {"a lone wagon", false, false},
        {"a wagon behind its engine", true, false},
        {"a lone wagon loaded waiting", false, true},
        {"a wagon in a chain loaded waiting", true, true},
    };
    for (const auto& w : wagons) {
        for (const auto& o : orders) {
            SCOPED_TRACE(std::string(w.name) + ", " + o.name);
            const auto engine = Car(kLocomotive, {0, 0, 0});
            const auto wagon = Car(kWagon, {w.inChain ? -4.0f : -40.0f, 0, 0});
            if (w.inChain) wagon->CoupleTo(*engine);
            driver_.Run(2);
            ASSERT_EQ(wagon->GetEngine(), w.inChain ? engine.get() : nullptr);
            const math::vec3 stand = PositionOf(*wagon);
            const math::vec3 dislocation = wagon->Dislocation;
            const objects::GameObjectCommandPtr order(o.make());
            if (w.savedWaiting) {
                order->SetState(State::Running);
                wagon->MicroAIFlags |= objects::microai_flags::kMoveFailed;
            }
            order->Add(*wagon, objects::AddMode::Replace);
            driver_.Step();
            EXPECT_EQ(order->GetState(), State::Failed);
            EXPECT_EQ(wagon->MicroAIState, objects::Unit::MAS_Free);
            EXPECT_EQ(wagon->MicroAIFlags, 0u);
            EXPECT_EQ(wagon->Dislocation, w.savedWaiting ? stand : dislocation);
            driver_.Run(20);
            EXPECT_EQ(PositionOf(*wagon), stand);
            EXPECT_FALSE(engine->MovingFlags & objects::moving_flags::kMoving);
            Remove(wagon);
            Remove(engine);
        }
    }
}

TEST_F(TrainMoving, ACarDrivenPastEitherEndOfItsRailsIsWrecked) {
    LayLine();
    struct Case {
        math::vec3 at;
        std::int32_t direction;
        float endX;
    };
    const Case cases[] = {{{80, 0, 0}, 0, 100.0f}, {{-80, 0, 0}, 1, -100.0f}};
    // The remains are asked for: a ruin the desc names but that cannot be made is logged.
    object_testing::ObjectWorld::Desc(kWagon).RuinDescs = {L"Ruins/missing.dsc"};
    for (const Case& c : cases) {
        testing_support::LogCapture log;
        const auto car = Car(kWagon, c.at);
        RailStateRef(*car).SetRailDirection(c.direction);
        car->CurrentStateRef().Epoch = car->NextState().Epoch;
        static_cast<objects::UnitState&>(car->CurrentStateRef()).CurrentSpeed = 15.0f;
        car->NextUnitStateRef().CurrentSpeed = 15.0f;
        for (int tick = 0; tick < 3 && !car->IsDyingOrDead(); ++tick)
            driver_.Step();
        EXPECT_TRUE(car->IsDyingOrDead()) << c.endX;
        EXPECT_FLOAT_EQ(PositionOf(*car).x, c.endX);
        EXPECT_NE(log.Text().find("Incorrect RuinDesc(Ruins/missing.dsc) in Units/wagon.dsc!"),
                  std::string::npos);
        Remove(car);
    }
}

TEST_F(TrainMoving, AStandingCarKeepsItsRailPlace) {
    LayLine();
    const auto car = Car(kLocomotive, {3, 0, 0});
    const objects::TrainState before = RailState(*car);
    driver_.Run(10);
    EXPECT_EQ(RailState(*car).RailSegment, before.RailSegment);
    EXPECT_EQ(RailState(*car).NextRailPoint, before.NextRailPoint);
    EXPECT_EQ(RailState(*car).RailDirection, before.RailDirection);
    EXPECT_EQ(PositionOf(*car), (math::vec3{3, 0, 0}));
}

TEST_F(TrainMoving, ACoupledWagonClosesTheGapOnceThenRunsWithItsEngine) {
    LayLine();
    const auto engine = Car(kLocomotive, {0, 0, 0});
    // The wagon's front coupling point is 2 behind the engine's back one.
    const auto wagon = Car(kWagon, {-6, 0, 0});
    Link(*engine, *wagon);
    wagon->CouplingPartner = engine;
    wagon->MovingFlags |= objects::moving_flags::kSwitching;
    driver_.Step();
    EXPECT_FLOAT_EQ(PositionOf(*wagon).x, -4.0f);
    EXPECT_EQ(wagon->CouplingPartner, nullptr);
    EXPECT_EQ(wagon->MovingFlags & objects::moving_flags::kSwitching, 0u);

    engine->StartMoving({60, 0, 0}, 0.0f, true);
    for (int tick = 0; tick < 40; ++tick) {
        driver_.Step();
        EXPECT_NEAR(PositionOf(*engine).x - PositionOf(*wagon).x, 4.0f, 1e-4f) << tick;
        EXPECT_EQ(RailState(*wagon).RailDirection, 0);
    }
    EXPECT_GT(PositionOf(*wagon).x, 5.0f);
}

TEST_F(TrainMoving, AnObstacleOnTheRailsStopsTheCarFromItsPassabilityLimitUp) {
    LayLine();
    constexpr const wchar_t* kBarrier = L"Obstacles/barrier.dsc";
    boost::intrusive_ptr<objects::ObstacleDesc> barrierDesc(new objects::ObstacleDesc);
    barrierDesc->BoundingRadius = 1.0f;
    barrierDesc->BoundingBox = math::box(math::vec3::ZERO, {1.0f, 1.0f, 1.0f});
    world_.WriteDesc(kBarrier, barrierDesc);
    static_cast<objects::UnitDesc&>(object_testing::ObjectWorld::Desc(kLocomotive)).MaxPassability =
        40;
    struct Case {
        int passability; // the barrier's, against the car's limit of 40
        bool stops;
    };
    const Case cases[] = {{39, false}, {40, true}, {41, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passability);
        object_testing::ObjectWorld::Desc(kBarrier).VehiclePassability = c.passability;
        // Beyond the car's first look ahead (rail points up to x = 50) on the way to x = 90.
        const auto barrier = Place<objects::Obstacle>({60, 0, 0}, 0.0f, kBarrier);
        const auto car = Car(kLocomotive, {0, 0, 0});
        car->StartMoving({90, 0, 0}, 0.0f, true);
        driver_.Run(400);
        // The move is over either way: run to its end, or ended short of a barrier, which never
        // leaves the rails.
        EXPECT_EQ(StateOf(*car), objects::UMS_Stopped);
        EXPECT_FALSE(car->MovingFlags & objects::moving_flags::kMoving);
        EXPECT_EQ(PositionOf(*car).x < 55.0f, c.stops) << PositionOf(*car).x;
        Remove(car);
        Remove(barrier);
    }
}

// A train held up by a truck tells the soldier standing on its rails to step aside each tick it
// looks ahead again. While the ground aside is closed to him his escapes end where he stands,
// and the next one waits behind the one that ended; once it opens he runs off the rails.
TEST_F(TrainMoving, ASoldierOnTheRailsOfAHaltedTrainKeepsOneEscapeAtATime) {
    LayStraightRails(1, -100.0f, 10.0f, 21, -1.0f);
    unit_testing::UnitWorld::RiflemanDesc().DistanceToDestination = 1.0f;
    object_testing::LandUnitWorld::GiveLuModel(kRifleman,
                                               object_testing::LandUnitWorld::SoldierModelShape());
    // He stands just north of the rails: the car sends him north, into the closed cell.
    constexpr std::uint8_t kClosedCell = 0x2;
    map::Cell& aside = CellAt(3, 3);
    aside.Flags |= kClosedCell;
    const auto truck = Truck({40, 0, -1});
    const auto soldier = Place<objects::Soldier>({20, 0, -0.5f}, 0.0f, kRifleman);
    const auto car = Car(kLocomotive, {0, 0, -1});
    car->StartMoving({90, 0, -1}, 0.0f, true);
    const auto run = [&](int ticks, std::size_t& longest, int& escapes) {
        const objects::GameObjectCommand* last = nullptr;
        for (int tick = 0; tick < ticks; ++tick) {
            driver_.Step();
            longest = std::max(longest, soldier->MicroAICommands.size());
            const objects::GameObjectCommandPtr front = soldier->GetFrontCommand();
            if (front && front.get() != last &&
                dynamic_cast<objects::EscapeCommand*>(front.get()) != nullptr) {
                ++escapes;
                last = front.get();
            }
        }
    };
    std::size_t longest = 0;
    int escapes = 0;
    run(300, longest, escapes);
    EXPECT_EQ(StateOf(*car), objects::UMS_PathBlocked);
    EXPECT_LE(longest, 2u);
    EXPECT_GE(escapes, 3) << "each escape ended where he stood";
    EXPECT_LT(PositionOf(*soldier).z, 1.0f);

    aside.Flags &= static_cast<std::uint8_t>(~kClosedCell);
    longest = 0;
    escapes = 0;
    run(300, longest, escapes);
    // Out of the car's reach from the rails (z = -1): 3 half lengths and his radius.
    EXPECT_GT(PositionOf(*soldier).z + 1.0f, 3.0f * kHalfLength + soldier->ObstacleRadius);
    EXPECT_LE(longest, 2u);
    EXPECT_TRUE(soldier->MicroAICommands.empty()) << soldier->MicroAICommands.size();
    EXPECT_FALSE(soldier->MovingFlags & objects::Soldier::kFleeing);
    Remove(car);
    Remove(soldier);
    Remove(truck);
}

TEST_F(TrainMoving, RailsTurnTheCarAndPointsAtOnePlaceGiveNoBrokenHeading) {
    // A bend, with a point given twice as a mission file may.
    LayRails(1, {{-40, 0, 0},
                 {-30, 0, 0},
                 {-20, 0, 0},
                 {-10, 0, 0},
                 {-10, 0, 0},
                 {0, 0, 5},
                 {10, 0, 15},
                 {20, 0, 25},
                 {30, 0, 35},
                 {40, 0, 45}});
    const auto car = Car(kLocomotive, {-30, 0, 0});
    car->StartMoving({40, 0, 45}, 0.0f, true);
    bool turned = false;
    for (int tick = 0; tick < 300 && !Arrived(*car); ++tick) {
        driver_.Step();
        const float heading = car->NextState().Transformation.GetHeading();
        ASSERT_TRUE(std::isfinite(heading)) << tick;
        turned = turned || std::fabs(heading) > 0.1f;
    }
    EXPECT_TRUE(Arrived(*car));
    EXPECT_TRUE(turned);
    EXPECT_EQ(car->Direction, 0);
}

} // namespace

namespace {

using objects::Train;
using train_testing::TrainWorld;

class TrainRailsAhead : public TrainWorld {
protected:
    // An engine at x = 0 (segment 10) about to run toward rail point 16.
    boost::intrusive_ptr<Train> Engine() {
        LayStraightRails(1, -100.0f, 10.0f, 21);
        const auto engine = Car(kLocomotive, {0, 0, 0});
        RailStateRef(*engine).SetRailDirection(0);
        RailStateRef(*engine).TargetRailPoint = 16;
        return engine;
    }
    // The units around the front car as its collision check gathers them.
    static bool Blocked(Train& asked, Train& front) {
        front.NextObstacleTick = 0;
        front.CollectObstacles();
        return asked.RequestPath(false);
    }
};

TEST_F(TrainRailsAhead, SoldiersOnTheRailsStepAsideAndOtherUnitsBlock) {
    struct Case {
        const char* name;
        math::vec3 soldier;
        std::vector<math::vec3> escapes;
    };
    // Rail point 12 (x = 20) is the one the soldiers stand by; they are sent 0.25 x 6 + 1
    // beyond where they stand, away from the line from the engine to that point.
    const Case cases[] = {
        {"beside the rails", {20, 0, 0.5f}, {{20, 0, 3.0f}}},
        {"on the rails", {20, 0, 0}, {{20, 0, 2.5f}}},
        {"far aside", {20, 0, 20}, {}},
    };
    const auto engine = Engine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto soldier = PlaceSoldier(c.soldier);
        EXPECT_FALSE(Blocked(*engine, *engine));
        ASSERT_EQ(soldier->Escapes.size(), c.escapes.size());
        for (std::size_t i = 0; i < c.escapes.size(); ++i) {
            EXPECT_NEAR(soldier->Escapes[i].x, c.escapes[i].x, 1e-4f);
            EXPECT_NEAR(soldier->Escapes[i].z, c.escapes[i].z, 1e-4f);
        }
        Remove(soldier);
    }
    // A truck by rail point 13 blocks; one off to the side does not.
    const auto aside = Truck({30, 0, 40});
    EXPECT_FALSE(Blocked(*engine, *engine));
    const auto onRails = Truck({30, 0, 1});
    EXPECT_TRUE(Blocked(*engine, *engine));
    Remove(onRails);
    EXPECT_FALSE(Blocked(*engine, *engine));
}

TEST_F(TrainRailsAhead, ACarBehindTheFrontAnswersWithTheFrontCarsLook) {
    const auto engine = Engine();
    const auto wagon = Car(kWagon, {-5, 0, 0});
    Link(*engine, *wagon);
    RailStateRef(*wagon).SetRailDirection(0);
    const auto truck = Truck({30, 0, 0});
    EXPECT_TRUE(Blocked(*wagon, *engine));
    Remove(truck);
    EXPECT_FALSE(Blocked(*wagon, *engine));
    // Running back, the wagon is the front car and hands its direction on to nobody.
    RailStateRef(*wagon).SetRailDirection(1);
    RailStateRef(*wagon).TargetRailPoint = 2;
    const auto behind = Truck({-30, 0, 0});
    EXPECT_TRUE(Blocked(*wagon, *wagon));
    EXPECT_EQ(RailState(*engine).RailDirection, 0);
    // Near the rails' end fewer than three points are left to look at: blocked.
    RailStateRef(*engine).RailSegment = 19;
    RailStateRef(*engine).SetRailDirection(0);
    RailStateRef(*engine).TargetRailPoint = 24;
    EXPECT_TRUE(Blocked(*engine, *engine));
}

} // namespace
