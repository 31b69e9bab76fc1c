#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "TrainWorld.h"

#include <gtest/gtest.h>

// Orders rail cars carry out their own way, tick by tick: the coupling order, and the wagon it
// leaves free when it ends short or its engine is gone.
namespace {

using objects::GameObjectCommand;
using objects::Train;
using train_testing::TrainWorld;
using State = GameObjectCommand::State;

// A string of wagons the engine is ordered to couple, and the wagons it pushes toward it.
struct StringRow {
    const char* what;
    int string;     // wagons in the string, from the engine on
    bool headFirst; // the string's first wagon is the Parent of the second (else its Child)
    int pushed;     // wagons the engine pushes toward the string
    bool farEnd;    // the order names the string's last wagon
};

// The coupling table: the near end of strings linked either way, with wagons pushed toward it
// or not, and the far end, which is never coupled.
const StringRow kTrainCouplingTable[] = {
    {"a lone wagon", 1, true, 0, false},
    {"the near end of two, linked on from it", 2, true, 0, false},
    {"the near end of two, linked toward it", 2, false, 0, false},
    {"the near end of three, linked on from it", 3, true, 0, false},
    {"the near end of three, linked toward it", 3, false, 0, false},
    {"a lone wagon, pushing one", 1, true, 1, false},
    {"the near end of two linked on from it, pushing one", 2, true, 1, false},
    {"the near end of three linked toward it, pushing two", 3, false, 2, false},
    {"the far end of two", 2, true, 0, true},
    {"the far end of two linked toward it, pushing one", 2, false, 1, true},
};

class TrainOrders : public TrainWorld {
protected:
    // Coupled cars stand so far apart.
    static constexpr float kCarLength = 2.0f * kHalfLength;

    // Rails along x with a point every 2 (points 0 .. 100 from -100).
    void LayDenseRails() { LayStraightRails(1, -100.0f, 2.0f, 101); }
    // Rails that run along x at z 0 from x -140 up to x 0, turn back round a half circle of
    // radius 20 and run back along -x at z 40, a point every spacing.
    static constexpr float kBendRadius = 20.0f;
    void LayHairpinRails(float spacing) {
        std::vector<math::vec3> points;
        for (float x = -140.0f; x < 0.0f; x += spacing)
            points.push_back({x, 0.0f, 0.0f});
        for (float a = -math::HALF_PI; a < math::HALF_PI; a += spacing / kBendRadius)
            points.push_back(BendPoint(a));
        for (float x = 0.0f; x > -140.0f; x -= spacing)
            points.push_back({x, 0.0f, 2.0f * kBendRadius});
        LayRails(1, std::move(points));
    }
    // The hairpin's bend at the angle: -pi/2 where it leaves the first straight, pi/2 where it
    // joins the second. A car there facing up the rails has the heading -angle - pi/2.
    static math::vec3 BendPoint(float angle) {
        return {kBendRadius * std::cos(angle), 0.0f, kBendRadius + kBendRadius * std::sin(angle)};
    }
    // A coupling order of a script given to the car, with the target (null: none).
    static objects::GameObjectCommandPtr Connect(Train& car, const objects::GameObjectPtr& target) {
        objects::GameObjectCommandPtr order(new objects::ConnectCommand(
            19, objects::ObjectPayload{target}, objects::order_types::kScript));
        order->Add(car, objects::AddMode::Replace);
        return order;
    }
    // An engine at the point facing up the rails (or down them), pushing the wagons toward the
    // way (+1 up the rails, -1 down them) coupled to it: the engine first, then the wagons from
    // it on.
    std::vector<boost::intrusive_ptr<Train>>
    PushingChain(float way, int pushed, const math::vec3& engineAt = {}, bool facesDown = false) {
        const float heading = facesDown ? math::PI : 0.0f;
        std::vector<boost::intrusive_ptr<Train>> cars{Car(kLocomotive, engineAt, heading)};
        for (int i = 1; i <= pushed; ++i) {
            cars.push_back(
                Car(kWagon, engineAt + math::vec3(way * kCarLength * float(i), 0, 0), heading));
        }
        // Ahead of the engine it is coupled behind the wagons it pushes, behind it they are
        // coupled behind it.
        const bool ahead = (way > 0) != facesDown;
        for (std::size_t i = 1; !ahead && i < cars.size(); ++i)
            cars[i]->CoupleTo(*cars[i - 1]);
        for (std::size_t i = cars.size() - 1; ahead && i > 0; --i)
            cars[i - 1]->CoupleTo(*cars[i]);
        return cars;
    }
    // Where a car stands and its heading.
    struct CarPlace {
        math::vec3 point;
        float heading;
    };
    // The row's string of wagons touching one another with that heading, the first at the
    // point and the others on along x by the step, each linked to the one before it as its
    // Child (head first) or its Parent.
    void AddString(std::vector<boost::intrusive_ptr<Train>>& cars, const StringRow& row,
                   const math::vec3& from, float step, float heading = 0.0f) {
        AddString(cars, row, [&](int i) {
            return CarPlace{from + math::vec3(step * float(i), 0, 0), heading};
        });
    }
    // The same with the i-th wagon of the string where the place puts it.
    void AddString(std::vector<boost::intrusive_ptr<Train>>& cars, const StringRow& row,
                   const std::function<CarPlace(int)>& place) {
        for (int i = 0; i < row.string; ++i) {
            const CarPlace at = place(i);
            cars.push_back(Car(kWagon, at.point, at.heading));
            if (i == 0) continue;
            Train& before = *cars[cars.size() - 2];
            if (row.headFirst) {
                Link(before, *cars.back());
            } else {
                Link(*cars.back(), before);
            }
        }
    }
    // The engine (the first car) is ordered to couple the target: the cars from the first of
    // the string on. The order ends within 400 ticks: done with the string's near end (it and
    // the cars behind it join the chain and close up to it), failed with its far end (nothing
    // moves or links). Nobody is wrecked, and the string stands still until the coupling. The
    // target closes up to the car it is coupled to: round a bend to within the tolerance of a
    // car length, the chord a little shorter than the way along the rails.
    void ExpectCouplingOrderEnds(const std::vector<boost::intrusive_ptr<Train>>& cars,
                                 std::size_t first, std::size_t target, float closeUp = 1e-3f) {
        Train& engine = *cars.front();
        Train& wagon = *cars[target];
        const bool nearEnd = target == first;
        std::vector<math::vec3> placed;
        for (const auto& car : cars)
            placed.push_back(PositionOf(*car));
        const auto order = Connect(engine, &wagon);
        const auto running = [&order] {
            return order->GetState() == State::New || order->GetState() == State::Running;
        };
        for (int tick = 0; tick < 400 && running(); ++tick) {
            driver_.Step();
            for (std::size_t i = first; running() && i < cars.size(); ++i)
                ASSERT_EQ(PositionOf(*cars[i]), placed[i]) << "driven along at tick " << tick;
        }
        driver_.Run(3);
        ASSERT_EQ(order->GetState(), nearEnd ? State::Done : State::Failed);
        EXPECT_EQ(engine.GetFollowUnitRef(), nullptr);
        EXPECT_EQ(engine.MovingFlags & objects::moving_flags::kMoving, 0u);
        EXPECT_EQ(wagon.CouplingPartner, nullptr);
        EXPECT_EQ(wagon.MovingFlags & objects::moving_flags::kSwitching, 0u);
        // Within a follow distance of the wagon the engine runs at a third of its top speed at
        // most: the cars behind it still take that step in the tick it stops, and the target
        // closes up to the end car from less than it.
        constexpr float kLastSteps = 0.25f;
        for (std::size_t i = 0; i < cars.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(cars[i]->GameObjectFlags &
                          (objects::object_flags::kDead | objects::object_flags::kDying),
                      0u);
            // Linked along the rails as they stood, the string's links as they were.
            EXPECT_EQ(cars[i]->GetEngine(), i < first || nearEnd ? &engine : nullptr);
            if (i > 0 && (i != first || nearEnd)) {
                EXPECT_TRUE(cars[i]->Parent == cars[i - 1] || cars[i]->Child == cars[i - 1]);
            }
            if (!nearEnd) {
                EXPECT_EQ(PositionOf(*cars[i]), placed[i]);
            } else if (i > 0) {
                EXPECT_NEAR((PositionOf(*cars[i]) - PositionOf(*cars[i - 1])).Length(), kCarLength,
                            kLastSteps);
            }
        }
        if (!nearEnd) return;
        EXPECT_NEAR((PositionOf(wagon) - placed[first]).Length(), 0.0f, kLastSteps);
        EXPECT_NEAR((PositionOf(wagon) - PositionOf(*cars[first - 1])).Length(), kCarLength,
                    closeUp);
        EXPECT_EQ(StateOf(engine), objects::UMS_Stopped);
    }
    // The engine (the first car) is given a move to the place of the string's last car (the
    // string from the car at first on), beyond the string's near end: within 400 ticks the chain
    // stands and nobody is wrecked. It has halted short of the string, which has not moved, or
    // coupled it on meeting it where its look ahead did not see it; it never runs into it.
    void ExpectMoveHaltsShortOfTheString(const std::vector<boost::intrusive_ptr<Train>>& cars,
                                         std::size_t first) {
        Train& engine = *cars.front();
        Train& nearEnd = *cars[first];
        Train& end = *cars[first - 1];
        std::vector<math::vec3> placed;
        for (const auto& car : cars)
            placed.push_back(PositionOf(*car));
        engine.StartMoving(placed.back(), 0.0f, true);
        const auto standing = [&engine] {
            return StateOf(engine) != objects::UMS_Moving &&
                   std::fabs(engine.NextUnitState().CurrentSpeed) <= math::EPSILON;
        };
        // Uncoupled, the end car comes no nearer to the string than a touch: one step into it.
        constexpr float kOneStep = 0.5f;
        const auto keepsOff = [&] {
            return nearEnd.GetEngine() == &engine ||
                   (PositionOf(nearEnd) - PositionOf(end)).Length() >= kCarLength - kOneStep;
        };
        // The move first comes to a stand, then plans.
        driver_.Run(2);
        for (int tick = 0; tick < 400 && !standing(); ++tick) {
            driver_.Step();
            ASSERT_TRUE(keepsOff()) << "ran into the string at tick " << tick;
        }
        driver_.Run(3);
        EXPECT_TRUE(standing());
        for (std::size_t i = 0; i < cars.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(cars[i]->GameObjectFlags &
                          (objects::object_flags::kDead | objects::object_flags::kDying),
                      0u);
        }
        if (nearEnd.GetEngine() == &engine) {
            for (std::size_t i = first; i < cars.size(); ++i)
                EXPECT_EQ(cars[i]->GetEngine(), &engine);
            EXPECT_TRUE(nearEnd.Parent == &end || nearEnd.Child == &end);
            return;
        }
        for (std::size_t i = first; i < cars.size(); ++i) {
            EXPECT_EQ(cars[i]->GetEngine(), nullptr);
            EXPECT_EQ(PositionOf(*cars[i]), placed[i]);
        }
        EXPECT_GE((PositionOf(nearEnd) - PositionOf(end)).Length(), kCarLength);
    }
    // Straight rails from -kRailsEnd to kRailsEnd along x, a point every spacing.
    static constexpr float kRailsEnd = 120.0f;
    void LayRailsBetweenTheEnds(float spacing) {
        map_.GetSplines().Clear();
        LayStraightRails(1, -kRailsEnd, spacing, int(2.0f * kRailsEnd / spacing) + 1);
    }
    // The engine (the first car) is ordered by the player to a point beyond the end of those
    // rails the way (+1 the upper end, -1 the lower), the front car of its chain the last of the
    // cars. The chain runs up to the end, and the front car's front end never passes it: within
    // 600 ticks the order ends done with the chain standing and nobody wrecked, the front end
    // short of the rails' end by less than a segment and a car.
    void ExpectMovePastTheRailsEndEnds(const std::vector<boost::intrusive_ptr<Train>>& cars,
                                       float way, float spacing) {
        Train& engine = *cars.front();
        const Train& front = *cars.back();
        const auto frontEnd = [&] { return way * PositionOf(front).x + kHalfLength; };
        const objects::GameObjectCommandPtr order(new objects::ChangeDislocationCommand(
            11, {math::vec3(way * 200.0f, 0, 0), 0.0f}, objects::order_types::kInterface));
        order->Add(engine, objects::AddMode::Replace);
        const auto running = [&order] {
            return order->GetState() == State::New || order->GetState() == State::Running;
        };
        for (int tick = 0; tick < 600 && running(); ++tick) {
            driver_.Step();
            ASSERT_LE(frontEnd(), kRailsEnd) << "past the rails' end at tick " << tick;
        }
        EXPECT_EQ(order->GetState(), State::Done);
        driver_.Run(20);
        EXPECT_EQ(StateOf(engine), objects::UMS_Stopped);
        EXPECT_EQ(engine.MovingFlags & objects::moving_flags::kMoving, 0u);
        for (std::size_t i = 0; i < cars.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(cars[i]->GameObjectFlags &
                          (objects::object_flags::kDead | objects::object_flags::kDying),
                      0u);
        }
        EXPECT_LE(frontEnd(), kRailsEnd);
        EXPECT_GT(frontEnd(), kRailsEnd - spacing - kCarLength);
    }
    // Parts the cars and removes them.
    void RemoveCars(const std::vector<boost::intrusive_ptr<Train>>& cars) {
        for (const auto& car : cars) {
            car->DetachFromParent();
            car->DetachChild();
        }
        for (const auto& car : cars)
            Remove(car);
    }
    // Ticks until the engine has coupled the wagon (400 at most), then parts and removes both.
    void ExpectCoupledThenRemove(const boost::intrusive_ptr<Train>& engine,
                                 const boost::intrusive_ptr<Train>& wagon) {
        for (int tick = 0; tick < 400 && !wagon->GetEngine(); ++tick)
            driver_.Step();
        EXPECT_EQ(wagon->GetEngine(), engine.get());
        EXPECT_FALSE(wagon->IsDyingOrDead());
        wagon->DetachFromParent();
        engine->DetachChild();
        Remove(wagon);
        Remove(engine);
    }
};

TEST_F(TrainOrders, TheCouplingOrderFailsWithoutALocomotiveOrAFreeWagon) {
    LayDenseRails();
    const auto engine = Car(kLocomotive, {0, 0, 0});
    const auto wagon = Car(kWagon, {20, 0, 0});
    // A wagon of another locomotive's chain.
    const auto otherEngine = Car(kLocomotive, {-60, 0, 0});
    const auto pulled = Car(kWagon, {-70, 0, 0});
    pulled->CoupleTo(*otherEngine);
    // A wagon between two others, in a chain without engine.
    const auto first = Car(kWagon, {40, 0, 0});
    const auto middle = Car(kWagon, {36, 0, 0});
    const auto last = Car(kWagon, {32, 0, 0});
    Link(*first, *middle);
    Link(*middle, *last);
    // A wagon already wrecked.
    const auto wreck = Car(kWagon, {-30, 0, 0});
    wreck->GameObjectFlags |= objects::object_flags::kDying;
    const auto truck = Truck({60, 0, 30});

    struct Case {
        const char* name;
        Train& car;
        objects::GameObjectPtr target;
    };
    const Case cases[] = {
        {"a wagon gives it", *wagon, first},
        {"a locomotive as target", *engine, otherEngine},
        {"a target that is no rail car", *engine, truck},
        {"a wagon of a chain with an engine", *engine, pulled},
        {"a wagon linked on both sides", *engine, middle},
        {"a wrecked wagon", *engine, wreck},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto order = Connect(c.car, c.target);
        for (int tick = 0; tick < 3 && order->GetState() == State::New; ++tick)
            driver_.Step();
        EXPECT_EQ(order->GetState(), State::Failed);
        EXPECT_EQ(c.car.GetFollowUnitRef(), nullptr);
        EXPECT_EQ(c.car.MovingFlags & objects::moving_flags::kMoving, 0u);
    }
    EXPECT_EQ(pulled->GetEngine(), otherEngine.get());
    EXPECT_EQ(middle->Parent, first);
    EXPECT_EQ(middle->Child, last);
}

TEST_F(TrainOrders, TheCouplingOrderWithoutTargetLetsTheChildGo) {
    LayDenseRails();
    const auto engine = Car(kLocomotive, {0, 0, 0});
    const auto wagon = Car(kWagon, {-20, 0, 0});
    wagon->CoupleTo(*engine);
    const auto order = Connect(*engine, nullptr);
    driver_.Run(2);
    EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_EQ(engine->Child, nullptr);
    EXPECT_EQ(wagon->Parent, nullptr);
    EXPECT_EQ(wagon->GetEngine(), nullptr);
}

TEST_F(TrainOrders, ALocomotiveDrivesUpToTheWagonSlowingDownAndCouplesIt) {
    LayDenseRails();
    const auto engine = Car(kLocomotive, {0, 0, 0});
    const auto wagon = Car(kWagon, {30, 0, 0});
    const auto order = Connect(*engine, wagon);
    driver_.Step();
    ASSERT_EQ(order->GetState(), State::Running);
    EXPECT_EQ(engine->GetFollowUnitRef(), wagon);
    // Both coupling points lie 2 from their cars' origins.
    EXPECT_FLOAT_EQ(engine->FollowDistance, 4.0f);
    EXPECT_EQ(wagon->CouplingPartner, engine);

    // Within three follow distances the engine's top speed falls with the distance left.
    std::vector<float> slowed;
    for (int tick = 0; tick < 400 && order->GetState() == State::Running; ++tick) {
        const float distance = PositionOf(*wagon).x - PositionOf(*engine).x;
        driver_.Step();
        if (order->GetState() == State::Running && distance < 12.0f) {
            EXPECT_NEAR(engine->NextUnitState().MaxSpeed, 0.5f * distance / 12.0f, 1e-5f);
            slowed.push_back(engine->NextUnitState().MaxSpeed);
        }
    }
    ASSERT_EQ(order->GetState(), State::Done);
    EXPECT_FALSE(slowed.empty());
    EXPECT_TRUE(std::is_sorted(slowed.rbegin(), slowed.rend()));
    EXPECT_EQ(engine->GetFollowUnitRef(), nullptr);
    EXPECT_EQ(wagon->GetEngine(), engine.get());
    EXPECT_EQ(engine->Parent, wagon);

    // The wagon closes up to the engine's coupling point and stays there.
    driver_.Run(30);
    EXPECT_NEAR(PositionOf(*wagon).x - PositionOf(*engine).x, 4.0f, 1e-3f);
    EXPECT_EQ(StateOf(*engine), objects::UMS_Stopped);
}

TEST_F(TrainOrders, TheCouplingOrderCouplesTheNearEndOfAStringAndFailsForItsFarEndOnAnyRails) {
    for (const float spacing : {1.0f, 2.0f, 4.0f, 10.0f, 30.0f}) {
        map_.GetSplines().Clear();
        LayStraightRails(1, -150.0f, spacing, int(300.0f / spacing) + 1);
        // Up the rails ahead of the engine or down them behind it; 13 away, the string starts
        // on the engine's own segment when the points lie 30 apart.
        for (const float way : {1.0f, -1.0f}) {
            for (const float distance : {30.0f, 13.0f}) {
                for (const StringRow& row : kTrainCouplingTable) {
                    SCOPED_TRACE(testing::Message() << row.what << ", a point every " << spacing
                                                    << ", " << way * distance << " away");
                    std::vector<boost::intrusive_ptr<Train>> cars = PushingChain(way, row.pushed);
                    const std::size_t first = cars.size();
                    AddString(cars, row, {way * distance, 0, 0}, way * kCarLength);
                    ExpectCouplingOrderEnds(cars, first, row.farEnd ? cars.size() - 1 : first);
                    RemoveCars(cars);
                }
            }
        }
    }
}

// Near the rails' end the pushed wagon at the front of the chain looks as far ahead as its
// engine plans to go: the rails' end beyond the wagon it drives up to is not in its way. Rails
// from -120 to 120; the mirrored rows run toward their lower end.
TEST_F(TrainOrders, AChainPushingWagonsCouplesAWagonNearTheRailsEnd) {
    struct Row {
        float spacing;
        float fromEnd; // of the wagon
        int pushed;
    };
    const Row rows[] = {
        {10.0f, 8.0f, 1}, {10.0f, 14.0f, 2}, {4.0f, 2.0f, 1},
        {4.0f, 2.0f, 2},  {30.0f, 30.0f, 1}, {30.0f, 30.0f, 2},
    };
    const StringRow lone{"a lone wagon", 1, true, 0, false};
    for (const Row& row : rows) {
        map_.GetSplines().Clear();
        LayStraightRails(1, -120.0f, row.spacing, int(240.0f / row.spacing) + 1);
        for (const float way : {1.0f, -1.0f}) {
            SCOPED_TRACE(testing::Message()
                         << "a point every " << row.spacing << ", the wagon " << row.fromEnd
                         << " from the " << (way > 0 ? "upper" : "lower") << " end, pushing "
                         << row.pushed);
            const float wagonAt = way * (120.0f - row.fromEnd);
            std::vector<boost::intrusive_ptr<Train>> cars = PushingChain(
                way, row.pushed, {wagonAt - way * (40.0f + kCarLength * float(row.pushed)), 0, 0});
            const std::size_t first = cars.size();
            AddString(cars, lone, {wagonAt, 0, 0}, way * kCarLength);
            ExpectCouplingOrderEnds(cars, first, first);
            RemoveCars(cars);
        }
        // The rails' end still stops a plain move of the same chain up to it.
        SCOPED_TRACE(testing::Message() << "a move to the end, a point every " << row.spacing
                                        << ", pushing " << row.pushed);
        const std::vector<boost::intrusive_ptr<Train>> cars =
            PushingChain(1.0f, row.pushed, {60.0f, 0, 0});
        cars.front()->StartMoving({200, 0, 0}, 0.0f, true);
        driver_.Run(400);
        EXPECT_LE(std::fabs(cars.front()->NextUnitState().CurrentSpeed), math::EPSILON);
        EXPECT_LT(PositionOf(*cars.back()).x, 120.0f - kHalfLength);
        for (const auto& car : cars)
            EXPECT_FALSE(car->IsDyingOrDead());
        RemoveCars(cars);
    }
}

// A wagon parked on the rails' first or last segment, however long: the chain drives up to it
// there and couples it. Rails from -120 to 120; the mirrored rows come down to the lower end.
TEST_F(TrainOrders, ACouplingOrderFetchesAWagonFromTheRailsOuterSegment) {
    struct Row {
        float spacing;
        float fromEnd;  // of the wagon
        float approach; // from the chain's end car to the wagon
        int pushed;
    };
    const Row rows[] = {
        // From the middle of the rails, from the segment before and from the wagon's own.
        {30.0f, 8.0f, 112.0f, 0}, {30.0f, 8.0f, 37.0f, 0},  {30.0f, 8.0f, 17.0f, 0},
        {30.0f, 20.0f, 25.0f, 1}, {30.0f, 25.0f, 60.0f, 2}, {10.0f, 5.0f, 40.0f, 0},
        {10.0f, 2.0f, 30.0f, 1},
    };
    const StringRow lone{"a lone wagon", 1, true, 0, false};
    for (const Row& row : rows) {
        map_.GetSplines().Clear();
        LayStraightRails(1, -120.0f, row.spacing, int(240.0f / row.spacing) + 1);
        for (const float way : {1.0f, -1.0f}) {
            SCOPED_TRACE(testing::Message()
                         << "a point every " << row.spacing << ", the wagon " << row.fromEnd
                         << " from the " << (way > 0 ? "upper" : "lower") << " end, "
                         << row.approach << " away, pushing " << row.pushed);
            const float wagonAt = way * (120.0f - row.fromEnd);
            const float engineAt = wagonAt - way * (row.approach + kCarLength * float(row.pushed));
            std::vector<boost::intrusive_ptr<Train>> cars =
                PushingChain(way, row.pushed, {engineAt, 0, 0});
            const std::size_t first = cars.size();
            AddString(cars, lone, {wagonAt, 0, 0}, way * kCarLength);
            ExpectCouplingOrderEnds(cars, first, first);
            RemoveCars(cars);
        }
    }
    // A wagon standing off the rails beyond their end is never met: the approach ends before the
    // engine runs off them, and nobody is wrecked.
    for (const float way : {1.0f, -1.0f}) {
        SCOPED_TRACE(way > 0 ? "beyond the upper end" : "beyond the lower end");
        const auto engine = Car(kLocomotive, {way * 60.0f, 0, 0});
        const auto wagon = Car(kWagon, {way * 129.0f, 0, 0});
        const auto order = Connect(*engine, wagon);
        for (int tick = 0;
             tick < 400 && (order->GetState() == State::New || order->GetState() == State::Running);
             ++tick)
            driver_.Step();
        EXPECT_EQ(order->GetState(), State::Failed);
        EXPECT_EQ(wagon->CouplingPartner, nullptr);
        driver_.Run(20);
        // Its front end at most at the rails' end.
        EXPECT_LE(way * PositionOf(*engine).x, 120.0f - kHalfLength);
        EXPECT_FALSE(engine->IsDyingOrDead());
        EXPECT_FALSE(wagon->IsDyingOrDead());
        Remove(wagon);
        Remove(engine);
    }
}

// A wagon standing off the rails beyond their end, with the rails' points closer than a car: the
// chain drives up to the end and stops there, its front car's front end short of it, and the
// order fails with the wagon free. No car is driven off the rails.
TEST_F(TrainOrders, ACouplingOrderForAWagonBeyondTheRailsEndStopsShortOfItOnDenseRails) {
    for (const float spacing : {1.0f, 2.0f}) {
        LayRailsBetweenTheEnds(spacing);
        for (const float way : {1.0f, -1.0f}) {
            for (const int pushed : {0, 1}) {
                SCOPED_TRACE(testing::Message()
                             << "a point every " << spacing << ", beyond the "
                             << (way > 0 ? "upper" : "lower") << " end, pushing " << pushed);
                const std::vector<boost::intrusive_ptr<Train>> cars =
                    PushingChain(way, pushed, {way * 60.0f, 0, 0});
                const Train& front = *cars.back();
                const auto wagon = Car(kWagon, {way * 129.0f, 0, 0});
                const auto order = Connect(*cars.front(), wagon);
                for (int tick = 0; tick < 400 && (order->GetState() == State::New ||
                                                  order->GetState() == State::Running);
                     ++tick) {
                    driver_.Step();
                    ASSERT_LE(way * PositionOf(front).x, kRailsEnd - kHalfLength)
                        << "past the rails' end at tick " << tick;
                }
                EXPECT_EQ(order->GetState(), State::Failed);
                EXPECT_EQ(wagon->CouplingPartner, nullptr);
                driver_.Run(20);
                EXPECT_LE(way * PositionOf(front).x, kRailsEnd - kHalfLength);
                EXPECT_GT(way * PositionOf(front).x, kRailsEnd - kHalfLength - kCarLength);
                for (const auto& car : cars)
                    EXPECT_FALSE(car->IsDyingOrDead());
                EXPECT_FALSE(wagon->IsDyingOrDead());
                Remove(wagon);
                RemoveCars(cars);
            }
        }
    }
}

// Rails that run along x at z 0 up to x 0, turn back round a half circle of radius 20 and run
// along -x at z 40: the string stands beyond the bend, and its far car lies nearer across the
// bend than its near end does. Whether a car of the string stands in the way, and whether the
// chain has passed the wagon, go by the order along the rails.
TEST_F(TrainOrders, TheCouplingOrderTakesTheStringBeyondABendByItsOrderAlongTheRails) {
    const StringRow rows[] = {
        {"the near end of two, linked on from it", 2, true, 0, false},
        {"the near end of two, linked toward it", 2, false, 0, false},
        {"the near end of three linked toward it, pushing two", 3, false, 2, false},
        {"the far end of two", 2, true, 0, true},
    };
    for (const float spacing : {1.0f, 4.0f, 10.0f}) {
        map_.GetSplines().Clear();
        LayHairpinRails(spacing);
        for (const StringRow& row : rows) {
            SCOPED_TRACE(testing::Message() << row.what << ", a point every " << spacing);
            // The engine at x -50 facing the bend, the wagons it pushes coupled ahead of it.
            std::vector<boost::intrusive_ptr<Train>> cars =
                PushingChain(1.0f, row.pushed, {-50, 0, 0});
            // The string from x -20 on away from the bend, facing it.
            const std::size_t first = cars.size();
            AddString(cars, row, {-20, 0, 2.0f * kBendRadius}, -kCarLength, math::PI);
            ExpectCouplingOrderEnds(cars, first, row.farEnd ? cars.size() - 1 : first);
            RemoveCars(cars);
        }
    }
}

// Rail points a quarter car apart round the hairpin's bend: the wagon pushed ahead meets the
// wagon on the bend box to box on the inside of the curve while it is still more than a follow
// distance and three segments away along the rails. That touch wrecks nobody: the order couples
// the wagon as it comes within reach.
TEST_F(TrainOrders, AChainPushingWagonsCouplesAWagonOnATightBendUnharmed) {
    for (const float spacing : {1.0f, 2.0f}) {
        map_.GetSplines().Clear();
        LayHairpinRails(spacing);
        // Five places round the bend, from its start to its end.
        for (int place = -2; place <= 2; ++place) {
            const float angle = 0.6f * float(place);
            for (const int pushed : {0, 1, 2}) {
                SCOPED_TRACE(testing::Message() << "a point every " << spacing << ", the wagon at "
                                                << place << " round the bend, pushing " << pushed);
                std::vector<boost::intrusive_ptr<Train>> cars =
                    PushingChain(1.0f, pushed, {-50, 0, 0});
                const std::size_t first = cars.size();
                cars.push_back(Car(kWagon, BendPoint(angle), -angle - math::HALF_PI));
                ExpectCouplingOrderEnds(cars, first, first, 0.05f);
                RemoveCars(cars);
            }
        }
    }
}

// The coupling table again where the rails end and where they bend: near the upper and the
// lower end of rails from -120 to 120, however close or far apart their points, and round the
// hairpin's bend, the engine facing its way or backing. Every coupling order ends as the table
// says with nobody wrecked; a plain move toward the string's far end halts short of the string
// where the look ahead sees it, or couples it where it meets it, and never runs through it; a
// plain move past the rails' end stops the chain's front car short of it and ends.
TEST_F(TrainOrders, TheCouplingTableHoldsNearTheRailsEndsAndOnTheBend) {
    const StringRow moves[] = {
        {"a move to a lone wagon", 1, true, 0, false},
        {"a move past the near end of two, pushing one", 2, true, 1, false},
        {"a move past the near end of three, pushing two", 3, false, 2, false},
    };
    // The chain's end car starts so far from the string's near end along the rails: on an
    // order, and on a move, which halts as soon as its look ahead sees the string.
    constexpr float kOrderApproach = 14.0f;
    constexpr float kMoveApproach = 60.0f;
    struct Place {
        float spacing;
        bool bend;
        float way;   // on straight rails, +1 toward their upper end and -1 toward the lower
        float where; // the string's far car from the rails' end, or its near end's angle round the
                     // bend
        bool orders; // the coupling table too, else the plain moves alone
    };
    std::vector<Place> places;
    // On straight rails with a point every car length or more; and with points a quarter car
    // apart, where the plain moves look ahead farther than five points, the string at the end.
    for (const float spacing : {4.0f, 10.0f, 30.0f}) {
        for (const float way : {1.0f, -1.0f}) {
            for (const float fromEnd : {2.0f, 13.0f})
                places.push_back({spacing, false, way, fromEnd, true});
        }
    }
    for (const float way : {1.0f, -1.0f})
        places.push_back({1.0f, false, way, 2.0f, false});
    for (const float spacing : {1.0f, 4.0f}) {
        for (const float angle : {-0.6f, 0.6f})
            places.push_back({spacing, true, 1.0f, angle, true});
    }
    for (const Place& place : places) {
        map_.GetSplines().Clear();
        if (place.bend) {
            LayHairpinRails(place.spacing);
        } else {
            LayStraightRails(1, -120.0f, place.spacing, int(240.0f / place.spacing) + 1);
        }
        for (const bool backing : {false, true}) {
            const auto lay = [&](const StringRow& row, float approach) {
                std::vector<boost::intrusive_ptr<Train>> cars;
                if (place.bend) {
                    // The chain on the straight before the bend, its end car a car length from
                    // it at least; the string round it.
                    const float nearEnd = kBendRadius * (place.where + math::HALF_PI);
                    const float endAt = std::min(nearEnd - approach, -kCarLength);
                    cars = PushingChain(1.0f, row.pushed,
                                        {endAt - kCarLength * float(row.pushed), 0, 0}, backing);
                    AddString(cars, row, [&](int i) {
                        const float angle = place.where + kCarLength / kBendRadius * float(i);
                        return CarPlace{BendPoint(angle), -angle - math::HALF_PI};
                    });
                    return cars;
                }
                const float way = place.way;
                const float nearEnd =
                    way * (120.0f - place.where - kCarLength * float(row.string - 1));
                const float engineAt = nearEnd - way * (approach + kCarLength * float(row.pushed));
                cars = PushingChain(way, row.pushed, {engineAt, 0, 0}, backing != (way < 0));
                AddString(cars, row, {nearEnd, 0, 0}, way * kCarLength);
                return cars;
            };
            const auto trace = [&](const StringRow& row) {
                testing::Message message;
                message << row.what << (backing ? ", backing" : ", facing its way")
                        << ", a point every " << place.spacing << ", ";
                if (place.bend) {
                    message << (place.where < 0.0f ? "before" : "past") << " the bend's middle";
                } else {
                    message << "the far car " << int(place.where) << " from the "
                            << (place.way > 0 ? "upper" : "lower") << " end";
                }
                return message;
            };
            for (const StringRow& row : kTrainCouplingTable) {
                if (!place.orders) break;
                SCOPED_TRACE(trace(row));
                std::vector<boost::intrusive_ptr<Train>> cars = lay(row, kOrderApproach);
                const std::size_t first = cars.size() - std::size_t(row.string);
                ExpectCouplingOrderEnds(cars, first, row.farEnd ? cars.size() - 1 : first,
                                        place.bend ? 0.05f : 1e-3f);
                RemoveCars(cars);
            }
            for (const StringRow& row : moves) {
                SCOPED_TRACE(trace(row));
                std::vector<boost::intrusive_ptr<Train>> cars = lay(row, kMoveApproach);
                const std::size_t first = cars.size() - std::size_t(row.string);
                ExpectMoveHaltsShortOfTheString(cars, first);
                RemoveCars(cars);
            }
        }
    }
    // Past the rails' end, the chain's front car 30 from it.
    for (const float spacing : {1.0f, 2.0f, 4.0f, 10.0f, 30.0f}) {
        LayRailsBetweenTheEnds(spacing);
        for (const float way : {1.0f, -1.0f}) {
            for (const bool backing : {false, true}) {
                for (const int pushed : {0, 1, 2}) {
                    SCOPED_TRACE(testing::Message()
                                 << "a move past the " << (way > 0 ? "upper" : "lower")
                                 << " end, a point every " << spacing << ", pushing " << pushed
                                 << (backing ? ", backing" : ", facing its way"));
                    const float engineAt = way * (kRailsEnd - 30.0f - kCarLength * float(pushed));
                    const std::vector<boost::intrusive_ptr<Train>> cars =
                        PushingChain(way, pushed, {engineAt, 0, 0}, backing != (way < 0));
                    ExpectMovePastTheRailsEndEnds(cars, way, spacing);
                    RemoveCars(cars);
                }
            }
        }
    }
}

// A move order of the player to a point beyond the rails' end: the front car of the chain, the
// engine or a wagon it pushes, runs up to the end and stands short of it, however close the
// rails' points lie, and the order ends done there, as a lone engine's does on sparse rails.
TEST_F(TrainOrders, AMoveOrderPastTheRailsEndStopsTheFrontCarThereAndEnds) {
    struct Row {
        const char* what;
        float spacing;
        float way; // +1 toward the upper end
        int pushed;
    };
    const Row rows[] = {
        {"a lone engine", 10.0f, 1.0f, 0},     {"a lone engine", 2.0f, 1.0f, 0},
        {"a lone engine", 1.0f, 1.0f, 0},      {"a lone engine", 1.0f, -1.0f, 0},
        {"pushing one down", 1.0f, -1.0f, 1},  {"pushing two down", 4.0f, -1.0f, 2},
        {"pushing two down", 10.0f, -1.0f, 2}, {"pushing one up", 10.0f, 1.0f, 1},
        {"pushing two up", 4.0f, 1.0f, 2},     {"pushing one up", 1.0f, 1.0f, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.what << ", a point every " << row.spacing);
        LayRailsBetweenTheEnds(row.spacing);
        // The front car 40 from the rails' end.
        const float engineAt = row.way * (kRailsEnd - 40.0f - kCarLength * float(row.pushed));
        const std::vector<boost::intrusive_ptr<Train>> cars =
            PushingChain(row.way, row.pushed, {engineAt, 0, 0});
        ExpectMovePastTheRailsEndEnds(cars, row.way, row.spacing);
        RemoveCars(cars);
    }
}

TEST_F(TrainOrders, ACouplingOrderWhoseApproachPassesTheWagonFails) {
    LayDenseRails();
    // Other rails alongside, nearer than the two cars' coupling points reach.
    LayStraightRails(2, -100.0f, 2.0f, 101, 3.0f);
    struct Case {
        const char* what;
        math::vec3 wagonAt;
    };
    const Case cases[] = {
        {"a wagon beside the rails", {30, 0, 6}},
        {"a wagon on the rails alongside", {30, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto engine = Car(kLocomotive, {0, 0, 0});
        const auto wagon = Car(kWagon, c.wagonAt);
        const auto order = Connect(*engine, wagon);
        for (int tick = 0;
             tick < 400 && (order->GetState() == State::New || order->GetState() == State::Running);
             ++tick)
            driver_.Step();
        EXPECT_EQ(order->GetState(), State::Failed);
        EXPECT_EQ(engine->GetFollowUnitRef(), nullptr);
        EXPECT_EQ(engine->MovingFlags & objects::moving_flags::kMoving, 0u);
        EXPECT_GT(PositionOf(*engine).x, c.wagonAt.x);
        EXPECT_EQ(wagon->CouplingPartner, nullptr);
        EXPECT_EQ(wagon->GetEngine(), nullptr);
        EXPECT_FALSE(engine->IsDyingOrDead());
        EXPECT_FALSE(wagon->IsDyingOrDead());
        Remove(wagon);
        Remove(engine);
    }
}

TEST_F(TrainOrders, ACouplingOrderEndedShortLetsTheWagonCoupleOnContactLater) {
    // Sparse rails: a wagon between two points lies out of the look ahead of the engine.
    LayStraightRails(1, -150.0f, 30.0f, 11);
    struct Case {
        const char* what;
        std::function<void(Train&)> end;
    };
    const Case cases[] = {
        {"interrupted", [](Train& engine) { engine.InterruptCommands(); }},
        {"its approach lost the wagon", [](Train& engine) { engine.ClearFollowUnit(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto engine = Car(kLocomotive, {30, 0, 0});
        const auto wagon = Car(kWagon, {15, 0, 0}, math::PI);
        const auto order = Connect(*engine, wagon);
        driver_.Step();
        ASSERT_EQ(order->GetState(), State::Running);
        ASSERT_EQ(wagon->CouplingPartner, engine);
        c.end(*engine);
        driver_.Step();
        EXPECT_EQ(order->GetState(), State::Done);
        EXPECT_EQ(wagon->CouplingPartner, nullptr);
        // Backing into the wagon, the engine couples it.
        engine->StartMoving({-60, 0, 0}, 0.0f, true);
        ExpectCoupledThenRemove(engine, wagon);
    }
}

TEST_F(TrainOrders, AWagonIsFreeOnceTheEngineCouplingItIsGone) {
    // The coupling order drives up to the wagon on dense rails at z = 0; backing into it
    // couples it on the sparse rails at z = 40, where it lies out of the engine's look ahead.
    LayDenseRails();
    LayStraightRails(2, -150.0f, 30.0f, 11, 40.0f);
    // The other car of a pair: ahead of the engine, which pulls it toward the wagon; or ahead
    // of the wagon, which hangs behind it.
    enum class Pair { None, EnginePullsOne, WagonHangsBehindOne };
    struct Case {
        const char* what;
        bool byOrder;
        bool coupled; // gone in the tick it coupled the wagon, before the wagon closed up
        Pair pair;
        std::function<void(Train&)> gone;
        // Facing down the rails the engine drives into the wagon front first, which becomes
        // its Parent; else it backs into it and the wagon becomes its Child.
        bool facesWagon = false;
    };
    const auto kill = [](Train& engine) { engine.TakeDamage(nullptr, 1000.0f); };
    const auto disappear = [](Train& engine) { engine.Disappear(); };
    const auto release = [this](Train& engine) { map_.UnregisterObject(engine); };
    const Case cases[] = {
        {"killed on its approach", true, false, Pair::None, kill},
        {"disappearing on its approach", true, false, Pair::None, disappear},
        {"released with the mission on its approach", true, false, Pair::None, release},
        {"killed as its order coupled the wagon", true, true, Pair::None, kill},
        {"killed as it coupled the wagon on contact", false, true, Pair::None, kill},
        {"killed as it coupled the wagon ahead of it on contact", false, true, Pair::None, kill,
         true},
        {"killed on its approach pulling a wagon", true, false, Pair::EnginePullsOne, kill},
        {"disappearing on its approach pulling a wagon", true, false, Pair::EnginePullsOne,
         disappear},
        {"killed on its approach to a wagon hanging behind another", true, false,
         Pair::WagonHangsBehindOne, kill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const math::vec3 wagonAt = c.byOrder ? math::vec3(30, 0, 0) : math::vec3(15, 0, 40);
        const math::vec3 engineAt = c.byOrder ? math::vec3(0, 0, 0) : math::vec3(30, 0, 40);
        // Made first, the wagon lives first in each tick: it closes up to the engine only in
        // the tick after the coupling.
        const auto wagon = Car(kWagon, wagonAt, c.byOrder ? 0.0f : math::PI);
        const auto couple = [&](Train& engine) {
            if (c.byOrder) {
                Connect(engine, wagon);
            } else {
                engine.StartMoving({-60, 0, 40}, 0.0f, true);
            }
        };
        boost::intrusive_ptr<Train> other;
        if (c.pair == Pair::WagonHangsBehindOne) {
            other = Car(kWagon, wagonAt + math::vec3(4, 0, 0));
            Link(*other, *wagon);
        } else if (c.pair == Pair::EnginePullsOne) {
            other = Car(kWagon, engineAt + math::vec3(4, 0, 0));
        }
        const float engineHeading = c.facesWagon ? math::PI : 0.0f;
        auto engine = Car(kLocomotive, engineAt, engineHeading);
        if (c.pair == Pair::EnginePullsOne) engine->CoupleTo(*other);
        // The end car of the engine's chain on the wagon's side closes up to it.
        const Train* end = c.pair == Pair::EnginePullsOne ? other.get() : engine.get();
        couple(*engine);
        for (int tick = 0; tick < 400 && wagon->CouplingPartner != end; ++tick)
            driver_.Step();
        for (int tick = 0; c.coupled && tick < 400 && !wagon->GetEngine(); ++tick)
            driver_.Step();
        ASSERT_EQ(wagon->CouplingPartner, end);
        ASSERT_EQ(wagon->GetEngine() == engine.get(), c.coupled);
        if (c.coupled && !c.byOrder) {
            ASSERT_EQ((c.facesWagon ? engine->Parent : engine->Child), wagon);
        }
        const objects::Unit* parent = wagon->Parent.get();
        const objects::Unit* child = wagon->Child.get();

        // Let go at once: until its next tick the wagon would otherwise still hold the gone
        // engine, and a mission saved then would store it closing up.
        c.gone(*engine);
        EXPECT_EQ(wagon->CouplingPartner, nullptr);
        EXPECT_EQ(wagon->MovingFlags & objects::moving_flags::kSwitching, 0u);
        driver_.Step();
        EXPECT_EQ(wagon->CouplingPartner, nullptr);
        EXPECT_EQ(wagon->MovingFlags & objects::moving_flags::kSwitching, 0u);
        EXPECT_EQ(wagon->GetEngine(), nullptr);
        EXPECT_FALSE(wagon->IsDyingOrDead());
        // Only the links to the engine's chain go with it.
        if (!c.coupled) {
            EXPECT_EQ(wagon->Parent.get(), parent);
            EXPECT_EQ(wagon->Child.get(), child);
        }
        Remove(engine);
        EXPECT_EQ(engine->GetRefCount(), 1) << "held by nothing but the test";
        engine.reset();
        // Another engine couples it the same way, once it stands alone: a wagon ahead of it
        // would stand on the rails the engine drives up.
        if (other) Remove(other);
        const auto next = Car(kLocomotive, engineAt, engineHeading);
        couple(*next);
        ExpectCoupledThenRemove(next, wagon);
    }
}

// A car its chain lets go, by a death or by the coupling order without target, moves as its
// binding made it, as it would once loaded: a wagon does not drive by itself, and no car turns
// on the spot. The engine pushing a wagon hangs behind it as its Child.
TEST_F(TrainOrders, ACarItsChainLetsGoMovesAsItsBindingMadeIt) {
    LayDenseRails();
    namespace af = objects::ability_flags;
    struct Case {
        const char* what;
        bool enginePushes; // the engine is the wagon's Child, else its Parent
        bool killEngine;   // else the wagon (with enginePushes) or the order without target
        bool byOrder;      // the engine's coupling order without target lets the wagon go
    };
    const Case cases[] = {
        {"a wagon whose engine is killed", false, true, false},
        {"a wagon its engine lets go", false, false, true},
        {"an engine whose pushed wagon is killed", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto engine = Car(kLocomotive, {0, 0, 0});
        const auto wagon = Car(kWagon, {c.enginePushes ? 4.0f : -4.0f, 0, 0});
        const std::uint32_t engineBits = engine->AbilityFlags;
        const std::uint32_t wagonBits = wagon->AbilityFlags;
        ASSERT_EQ(engineBits & (af::kCanMove | af::kCanRotate), af::kCanMove);
        ASSERT_EQ(wagonBits & (af::kCanMove | af::kCanRotate), 0u);
        if (c.enginePushes) {
            engine->CoupleTo(*wagon);
        } else {
            wagon->CoupleTo(*engine);
        }
        driver_.Run(2);
        ASSERT_EQ(wagon->GetEngine(), engine.get());
        if (c.byOrder) {
            Connect(*engine, nullptr);
        } else {
            (c.killEngine ? engine : wagon)->TakeDamage(nullptr, 1000.0f);
        }
        driver_.Run(2);
        ASSERT_FALSE(engine->Parent || engine->Child);
        const Train& left = c.enginePushes ? *engine : *wagon;
        EXPECT_EQ(left.AbilityFlags, c.enginePushes ? engineBits : wagonBits);
        EXPECT_FALSE(left.IsDyingOrDead());
        Remove(wagon);
        Remove(engine);
    }
}

TEST_F(TrainOrders, AWagonTwoEnginesComeForWaitsForTheSecondOnceTheFirstIsGone) {
    LayDenseRails();
    struct Case {
        const char* what;
        std::function<void(Train&)> gone;
    };
    const Case cases[] = {
        {"killed", [](Train& engine) { engine.TakeDamage(nullptr, 1000.0f); }},
        {"disappearing", [](Train& engine) { engine.Disappear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto wagon = Car(kWagon, {30, 0, 0});
        const auto first = Car(kLocomotive, {0, 0, 0});
        const auto second = Car(kLocomotive, {60, 0, 0});
        const auto firstOrder = Connect(*first, wagon);
        const auto secondOrder = Connect(*second, wagon);
        driver_.Step();
        ASSERT_EQ(firstOrder->GetState(), State::Running);
        ASSERT_EQ(secondOrder->GetState(), State::Running);
        // The later order's chain is the one the wagon waits for.
        ASSERT_EQ(wagon->CouplingPartner, second);

        c.gone(*first);
        EXPECT_EQ(wagon->CouplingPartner, second);
        EXPECT_EQ(secondOrder->GetState(), State::Running);
        ExpectCoupledThenRemove(second, wagon);
        EXPECT_EQ(secondOrder->GetState(), State::Done);
        Remove(first);
    }
}

} // namespace
