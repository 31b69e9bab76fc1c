#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Orders/ScriptOrderIds.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "TrainWorld.h"

#include <gtest/gtest.h>

// Rail cars touching what stands on their rails, tick by tick: a chain with an engine couples a
// lone wagon, anything else it runs into is told so and wrecks a car that is pushed or pulled.
namespace {

using objects::Train;
using train_testing::TrainWorld;

// A stand by the rails, counting who ran into it.
using TcStand = path_testing::ProbeThing<15, 5>;

class TrainContact : public TrainWorld {
protected:
    // Rails along x with a point every 30 (points 0 .. 10 from -150): a car between two
    // points lies out of the look ahead of an engine coming along them.
    void LaySparseRails() { LayStraightRails(1, -150.0f, 30.0f, 11); }
    // The car rolls at the speed in both states.
    static void Roll(Train& car, float speed) {
        car.CurrentStateRef().Epoch = car.NextState().Epoch;
        static_cast<objects::UnitState&>(car.CurrentStateRef()).CurrentSpeed = speed;
        car.NextUnitStateRef().CurrentSpeed = speed;
    }
    // Ticks until the wagon belongs to a chain with an engine, at most the limit.
    int RunUntilCoupled(Train& wagon, int limit) {
        int ticks = 0;
        for (; ticks < limit && !wagon.GetEngine(); ++ticks)
            driver_.Step();
        return ticks;
    }
};

TEST_F(TrainContact, ACarPushedIntoAStandIsWreckedButAnEngineDrivesOn) {
    LayStraightRails(1, -100.0f, 10.0f, 21);
    struct Case {
        const char* name;
        const wchar_t* desc;
        bool wrecked;
    };
    const Case cases[] = {{"a lone wagon", kWagon, true}, {"a locomotive", kLocomotive, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto car = Car(c.desc, {0, 0, 0});
        const auto stand = PlaceThing<TcStand>({4.5f, 0, 0});
        Roll(*car, 1.0f);
        for (int tick = 0; tick < 8 && stand->HitBy.empty(); ++tick)
            driver_.Step();
        ASSERT_EQ(stand->HitBy.size(), 1u);
        EXPECT_EQ(stand->HitBy.front(), car.get());
        EXPECT_EQ((car->GameObjectFlags & objects::object_flags::kDead) != 0, c.wrecked);
        // It dies in its next tick.
        driver_.Step();
        EXPECT_EQ((car->GameObjectFlags & objects::object_flags::kDying) != 0, c.wrecked);
        Remove(stand);
        Remove(car);
    }
}

TEST_F(TrainContact, AnEngineBackingIntoALoneWagonCouplesItAndPushesItAhead) {
    LaySparseRails();
    // The engine faces up the rails and backs down them; the wagon faces the other way.
    const auto engine = Car(kLocomotive, {30, 0, 0});
    const auto wagon = Car(kWagon, {15, 0, 0}, math::PI);
    ASSERT_EQ(wagon->Direction, 1);
    engine->StartMoving({-60, 0, 0}, 0.0f, true);
    ASSERT_LT(RunUntilCoupled(*wagon, 400), 400);

    // Coupled at the engine's back, the wagon turned to face as its engine does.
    EXPECT_EQ(wagon->GetEngine(), engine.get());
    EXPECT_EQ(engine->Child, wagon);
    EXPECT_EQ(wagon->Parent, engine);
    EXPECT_EQ(wagon->Direction, 0);
    EXPECT_NEAR(std::fabs(wagon->NextState().Transformation.GetHeading()), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(engine->NextUnitState().CurrentSpeed, 0.0f);
    // Neither is wrecked: the wagon was coupled, not run into.
    EXPECT_FALSE(wagon->IsDyingOrDead());
    EXPECT_FALSE(engine->IsDyingOrDead());

    // The wagon is pushed to where the coupling points meet (at the latest in the next tick),
    // then runs with its engine.
    driver_.Step();
    EXPECT_EQ(wagon->CouplingPartner, nullptr);
    EXPECT_EQ(wagon->MovingFlags & objects::moving_flags::kSwitching, 0u);
    for (int tick = 0; tick < 20; ++tick) {
        driver_.Step();
        EXPECT_NEAR(PositionOf(*engine).x - PositionOf(*wagon).x, 4.0f, 1e-3f) << tick;
    }
    EXPECT_LT(PositionOf(*wagon).x, 13.0f);
    EXPECT_EQ(StateOf(*engine), objects::UMS_Moving);
}

// Rail points far apart: the engine meets the wagon on one segment, where their order along the
// rails tells whether it runs toward the wagon, whichever way it goes and faces.
TEST_F(TrainContact, AnEngineCouplesALoneWagonItMeetsOnOneSegmentEitherWay) {
    LaySparseRails();
    struct Case {
        const char* what;
        float engineAt;
        float heading;    // of the engine: 0 faces up the rails
        bool playerOrder; // a move order of the player, else the move itself
    };
    const Case cases[] = {
        {"up from the segment below", -15.0f, 0.0f, false},
        {"up from the segment below, backing", -15.0f, math::PI, false},
        {"up on the wagon's segment", 5.0f, 0.0f, false},
        {"up on the wagon's segment, backing", 5.0f, math::PI, false},
        {"up from the segment below, ordered by the player", -15.0f, 0.0f, true},
        {"up on the wagon's segment backing, ordered by the player", 5.0f, math::PI, true},
        {"down from the segment above", 45.0f, math::PI, false},
        {"down from the segment above, backing", 45.0f, 0.0f, false},
        {"down on the wagon's segment", 25.0f, math::PI, false},
        {"down on the wagon's segment, backing", 25.0f, 0.0f, false},
    };
    constexpr float kWagonAt = 15.0f;
    for (const Case& c : cases) {
        for (const bool wagonFacesDown : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << c.what
                         << (wagonFacesDown ? ", the wagon facing down" : ", the wagon facing up"));
            const float wagonHeading = wagonFacesDown ? math::PI : 0.0f;
            // Made first, the wagon lives first in each tick: it closes up in the tick after.
            const auto wagon = Car(kWagon, {kWagonAt, 0, 0}, wagonHeading);
            const auto engine = Car(kLocomotive, {c.engineAt, 0, 0}, c.heading);
            ASSERT_EQ(RailState(*wagon).RailSegment, 5);
            const float way = c.engineAt < kWagonAt ? 1.0f : -1.0f;
            const math::vec3 goal(way * 120.0f, 0, 0);
            if (c.playerOrder) {
                objects::GameObjectCommandPtr(
                    new objects::ChangeDislocationCommand(11, {goal, 0.0f},
                                                          objects::order_types::kInterface))
                    ->Add(*engine, objects::AddMode::Replace);
            } else {
                engine->StartMoving(goal, 0.0f, true);
            }
            EXPECT_LT(RunUntilCoupled(*wagon, 400), 100);
            ASSERT_EQ(wagon->GetEngine(), engine.get());
            // Linked at the engine's end toward the wagon, turned to face as the engine does,
            // closing up in its next tick.
            EXPECT_EQ((engine->Direction == 0) == (way > 0) ? engine->Parent : engine->Child,
                      wagon);
            EXPECT_EQ(wagon->Direction, engine->Direction);
            EXPECT_NE(wagon->MovingFlags & objects::moving_flags::kSwitching, 0u);
            EXPECT_EQ(wagon->CouplingPartner, engine);
            driver_.Step();
            EXPECT_EQ(wagon->MovingFlags & objects::moving_flags::kSwitching, 0u);
            EXPECT_EQ(wagon->CouplingPartner, nullptr);
            driver_.Run(20);
            // Pushed ahead, never driven through.
            EXPECT_NEAR(way * (PositionOf(*wagon).x - PositionOf(*engine).x), 4.0f, 1e-3f);
            EXPECT_FALSE(wagon->IsDyingOrDead());
            EXPECT_FALSE(engine->IsDyingOrDead());
            wagon->DetachFromParent();
            wagon->DetachChild();
            Remove(wagon);
            Remove(engine);
        }
    }
}

TEST_F(TrainContact, AWagonCoupledAsItsChainLosesItsEngineIsFreeToUnload) {
    LaySparseRails();
    // Made first, the wagon lives first in each tick: it would close up only in the tick
    // after the coupling.
    const auto wagon = Car(kWagon, {-15, 0, 0});
    const auto engine = Car(kLocomotive, {30, 0, 0});
    const auto middle = Car(kWagon, {0, 0, 0});
    const auto last = Car(kWagon, {0, 0, 0});
    middle->CoupleTo(*engine);
    last->CoupleTo(*middle);
    engine->StartMoving({-60, 0, 0}, 0.0f, true);
    for (int tick = 0; tick < 400 && !(wagon->MovingFlags & objects::moving_flags::kSwitching);
         ++tick)
        driver_.Step();
    ASSERT_EQ(wagon->CouplingPartner, last);
    ASSERT_EQ(wagon->Parent, last);

    // Killed in the coupling tick, the middle car leaves the wagon in a chain without engine;
    // the engine goes too, so that it cannot back into that chain again.
    middle->TakeDamage(nullptr, 1000.0f);
    ASSERT_TRUE(middle->IsDyingOrDead());
    Remove(engine);
    driver_.Step();
    EXPECT_EQ(wagon->GetEngine(), nullptr);
    EXPECT_EQ(wagon->MovingFlags & objects::moving_flags::kSwitching, 0u);
    EXPECT_EQ(wagon->CouplingPartner, nullptr);
    EXPECT_EQ(wagon->Parent, last);

    const objects::GameObjectCommandPtr order(
        new objects::UnloadAllCommand(25, {}, objects::order_types::kScript));
    order->Add(*wagon, objects::AddMode::Replace);
    for (int tick = 0; tick < 100 && order->GetState() == objects::GameObjectCommand::State::New;
         ++tick)
        driver_.Step();
    EXPECT_EQ(order->GetState(), objects::GameObjectCommand::State::Done);
}

TEST_F(TrainContact, TwoChainsWithEnginesNeverCouple) {
    LaySparseRails();
    const auto engine = Car(kLocomotive, {-60, 0, 0});
    // The other chain stands between rail points 6 and 7, out of the engine's look ahead.
    const auto other = Car(kLocomotive, {45, 0, 0});
    const auto wagon = Car(kWagon, {0, 0, 0});
    wagon->CoupleTo(*other);
    ASSERT_EQ(wagon->GetEngine(), other.get());
    engine->StartMoving({120, 0, 0}, 0.0f, true);
    ASSERT_NEAR(PositionOf(*wagon).x, 41.0f, 1e-4f);
    for (int tick = 0; tick < 300; ++tick)
        driver_.Step();
    // The engine ran into and through the other chain: no new link, and an engine is never
    // wrecked by what it runs into.
    EXPECT_GT(PositionOf(*engine).x, 45.0f);
    EXPECT_EQ(engine->Parent, nullptr);
    EXPECT_EQ(engine->Child, nullptr);
    EXPECT_EQ(wagon->GetEngine(), other.get());
    EXPECT_EQ(other->Child, wagon);
    EXPECT_FALSE(engine->IsDyingOrDead());
}

TEST_F(TrainContact, AMoveOrderHaltsForWagonsOnItsRails) {
    LayStraightRails(1, -100.0f, 2.0f, 101);
    struct Case {
        const char* what;
        int string; // wagons ahead on the rails from x = 30 on, linked one to the next
        bool pushing;
    };
    const Case cases[] = {
        {"a lone wagon", 1, false},
        {"a string of two", 2, false},
        {"a lone wagon, pushing one", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<boost::intrusive_ptr<Train>> ahead;
        for (int i = 0; i < c.string; ++i) {
            ahead.push_back(Car(kWagon, {30.0f + 4.0f * float(i), 0, 0}));
            if (i > 0) Link(*ahead[i - 1], *ahead[i]);
        }
        const auto pushed = c.pushing ? Car(kWagon, {4, 0, 0}) : nullptr;
        const auto engine = Car(kLocomotive, {0, 0, 0});
        if (pushed) engine->CoupleTo(*pushed);
        engine->StartMoving({80, 0, 0}, 0.0f, true);
        for (int tick = 0; tick < 200 && StateOf(*engine) != objects::UMS_PathBlocked; ++tick)
            driver_.Step();
        driver_.Run(30);
        // Wagons without an engine never leave the rails: the move ends where it halted.
        EXPECT_EQ(StateOf(*engine), objects::UMS_Stopped);
        EXPECT_LE(std::fabs(engine->NextUnitState().CurrentSpeed), math::EPSILON);
        EXPECT_LT(PositionOf(pushed ? *pushed : *engine).x, 30.0f - 4.0f);
        for (const auto& wagon : ahead) {
            EXPECT_EQ(wagon->GetEngine(), nullptr);
            EXPECT_FALSE(wagon->IsDyingOrDead());
        }
        EXPECT_FLOAT_EQ(PositionOf(*ahead.front()).x, 30.0f);
        EXPECT_FALSE(engine->IsDyingOrDead());
        for (const auto& wagon : ahead) {
            wagon->DetachFromParent();
            wagon->DetachChild();
            Remove(wagon);
        }
        if (pushed) {
            pushed->DetachChild();
            Remove(pushed);
        }
        Remove(engine);
    }
}

// Rail points closer than half a car: the look ahead reaches as far along the rails as on rails
// with a point every half car, and the move halts as far short of the wagons.
TEST_F(TrainContact, AMoveOrderHaltsForWagonsOnRailsWithPointsCloserThanHalfACar) {
    struct Case {
        const char* what;
        int string; // wagons ahead on the rails from x = 30 on, linked one to the next
        bool pushing;
    };
    const Case cases[] = {
        {"a lone wagon", 1, false},
        {"a string of two", 2, false},
        {"a lone wagon, pushing one", 1, true},
    };
    for (const float spacing : {1.0f, 0.5f}) {
        map_.GetSplines().Clear();
        LayStraightRails(1, -100.0f, spacing, int(200.0f / spacing) + 1);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", a point every " << spacing);
            std::vector<boost::intrusive_ptr<Train>> ahead;
            for (int i = 0; i < c.string; ++i) {
                ahead.push_back(Car(kWagon, {30.0f + 4.0f * float(i), 0, 0}));
                if (i > 0) Link(*ahead[i - 1], *ahead[i]);
            }
            const auto pushed = c.pushing ? Car(kWagon, {4, 0, 0}) : nullptr;
            const auto engine = Car(kLocomotive, {0, 0, 0});
            if (pushed) engine->CoupleTo(*pushed);
            const Train& front = pushed ? *pushed : *engine;
            engine->StartMoving({80, 0, 0}, 0.0f, true);
            float nearest = 30.0f;
            for (int tick = 0; tick < 200 && StateOf(*engine) != objects::UMS_PathBlocked; ++tick) {
                driver_.Step();
                nearest = std::min(nearest, PositionOf(*ahead.front()).x - PositionOf(front).x);
            }
            driver_.Run(30);
            // The wagons never leave: the move ends where it halted.
            EXPECT_EQ(StateOf(*engine), objects::UMS_Stopped);
            EXPECT_LE(std::fabs(engine->NextUnitState().CurrentSpeed), math::EPSILON);
            // As on rails with a point every half car: several units short, never touching.
            EXPECT_GT(nearest, 4.0f);
            EXPECT_LT(PositionOf(front).x, 30.0f - 4.0f);
            for (const auto& wagon : ahead) {
                EXPECT_EQ(wagon->GetEngine(), nullptr);
                EXPECT_FALSE(wagon->IsDyingOrDead());
            }
            EXPECT_FLOAT_EQ(PositionOf(*ahead.front()).x, 30.0f);
            EXPECT_FALSE(engine->IsDyingOrDead());
            if (pushed) { EXPECT_FALSE(pushed->IsDyingOrDead()); }
            for (const auto& wagon : ahead) {
                wagon->DetachFromParent();
                wagon->DetachChild();
                Remove(wagon);
            }
            if (pushed) {
                pushed->DetachChild();
                Remove(pushed);
            }
            Remove(engine);
        }
    }
}

TEST_F(TrainContact, AnEngineHaltsForATankOnItsRailsAndDrivesOnOnceItIsGone) {
    LayStraightRails(1, -100.0f, 10.0f, 21);
    const auto engine = Car(kLocomotive, {0, 0, 0});
    const auto truck = Truck({60, 0, 0});
    engine->StartMoving({90, 0, 0}, 0.0f, true);
    int ticks = 0;
    for (; ticks < 200 && StateOf(*engine) != objects::UMS_PathBlocked; ++ticks)
        driver_.Step();
    ASSERT_EQ(StateOf(*engine), objects::UMS_PathBlocked);
    driver_.Run(30);
    EXPECT_EQ(StateOf(*engine), objects::UMS_PathBlocked);
    EXPECT_LE(std::fabs(engine->NextUnitState().CurrentSpeed), math::EPSILON);
    const float halted = PositionOf(*engine).x;
    EXPECT_LT(halted, 60.0f - 4.0f);

    // The tank drives off the rails: the engine starts again and arrives.
    for (objects::GameObjectState* state : {&truck->CurrentStateRef(), &truck->NextStateRef()})
        state->Transformation.MoveTo({60, 0, 40});
    driver_.Step();
    EXPECT_EQ(StateOf(*engine), objects::UMS_Moving);
    for (int tick = 0; tick < 400 && !Arrived(*engine); ++tick)
        driver_.Step();
    EXPECT_TRUE(Arrived(*engine));
    EXPECT_GT(PositionOf(*engine).x, 75.0f);
}

// A standing engine gathers the units around it no more: the one it halted for is still on its
// list once it has left play, and must block no longer however it went.
TEST_F(TrainContact, AnEngineHaltedForAUnitThatLeftPlayGoesOn) {
    LayStraightRails(1, -100.0f, 2.0f, 101);
    using objects::GameObjectCommand;
    struct Case {
        const char* what;
        std::function<void(objects::Unit&)> gone;
    };
    const auto order = [](objects::Unit& unit, GameObjectCommand* command) {
        objects::GameObjectCommandPtr(command)->Add(unit, objects::AddMode::Replace);
    };
    const Case cases[] = {
        {"disappearing by a script's order",
         [&order](objects::Unit& truck) {
             order(truck, new objects::DisappearCommand(objects::script_order_ids::kDie, {},
                                                        objects::order_types::kScript));
         }},
        // What the script function RemoveObject does.
        {"removed by a script",
         [this](objects::Unit& truck) {
             truck.Deactivate();
             truck.SetFlags(objects::object_flags::kDying);
             map_.RemoveObject(&truck);
         }},
        {"killed by a script's order",
         [&order](objects::Unit& truck) {
             order(truck, new objects::DieCommand(objects::script_order_ids::kDie, {},
                                                  objects::order_types::kScript));
         }},
        {"driven off the rails",
         [](objects::Unit& truck) {
             for (objects::GameObjectState* state :
                  {&truck.CurrentStateRef(), &truck.NextStateRef()})
                 state->Transformation.MoveTo({30, 0, 40});
         }},
    };
    for (const Case& c : cases) {
        for (const bool coupling : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (coupling ? ", coupling" : ", moving"));
            const auto engine = Car(kLocomotive, {0, 0, 0});
            const auto wagon = Car(kWagon, {60, 0, 0});
            const auto truck = Truck({30, 0, 0});
            objects::GameObjectCommandPtr connect;
            if (coupling) {
                connect = new objects::ConnectCommand(19, objects::ObjectPayload{wagon},
                                                      objects::order_types::kScript);
                connect->Add(*engine, objects::AddMode::Replace);
            } else {
                engine->StartMoving({90, 0, 0}, 0.0f, true);
            }
            driver_.Run(120);
            ASSERT_EQ(StateOf(*engine), objects::UMS_PathBlocked);
            ASSERT_LT(PositionOf(*engine).x, 30.0f - 4.0f);

            c.gone(*truck);
            driver_.Run(400);
            if (coupling) {
                EXPECT_EQ(connect->GetState(), GameObjectCommand::State::Done);
                EXPECT_EQ(wagon->GetEngine(), engine.get());
                EXPECT_EQ(engine->Parent, wagon);
                EXPECT_EQ(wagon->MovingFlags & objects::moving_flags::kSwitching, 0u);
                EXPECT_NEAR(PositionOf(*wagon).x - PositionOf(*engine).x, 4.0f, 1e-3f);
            } else {
                // On past the truck's place, and halted short of the wagon; a wagon without an
                // engine never leaves, and the move ends there.
                EXPECT_EQ(StateOf(*engine), objects::UMS_Stopped);
                EXPECT_FALSE(engine->MovingFlags & objects::moving_flags::kMoving);
                EXPECT_GT(PositionOf(*engine).x, 30.0f + 4.0f);
                EXPECT_LT(PositionOf(*engine).x, 60.0f - 4.0f);
                EXPECT_EQ(wagon->GetEngine(), nullptr);
                EXPECT_FLOAT_EQ(PositionOf(*wagon).x, 60.0f);
            }
            EXPECT_FALSE(engine->IsDyingOrDead());
            EXPECT_FALSE(wagon->IsDyingOrDead());
            wagon->DetachFromParent();
            engine->DetachFromParent();
            Remove(wagon);
            Remove(engine);
            Remove(truck);
        }
    }
}

} // namespace
