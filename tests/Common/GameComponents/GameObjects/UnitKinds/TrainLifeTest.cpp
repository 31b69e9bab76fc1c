/*
 * Puts rail cars into a chosen situation by hand, makes the call of interest and checks what it
 * leaves behind in the car and in the rest of its chain. The fixture lays the rails in its
 * constructor, because the cars the tests place need them to find their segment. Pose and speed
 * are held in a current and a next state, so tests that force them write both.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/Map/DebugShapeBatch.h"
#include "TrainWorld.h"

#include <gtest/gtest.h>

// A rail car's life beside its moving: death and disappearance of chains, who rides in a car
// and how it gets out, following, and the debug overlay.
namespace {

using objects::Train;
using train_testing::TrainWorld;
using State = objects::GameObjectCommand::State;

class TrainLife : public TrainWorld {
protected:
    TrainLife() { LayStraightRails(1, -100.0f, 10.0f, 21); }
    // A locomotive at x = 0 facing up the rails with the wagons coupled behind it one by one.
    std::vector<boost::intrusive_ptr<Train>> Chain(int wagons) {
        std::vector<boost::intrusive_ptr<Train>> cars{Car(kLocomotive, {0, 0, 0})};
        for (int i = 0; i < wagons; ++i) {
            // The starting place is only provisional: CoupleTo pulls the wagon up to the car
            // before it in the list, which is at size() - 2 because the wagon has just been
            // pushed. Chain(2) therefore ends with cars at x = 0, -4 and -8.
            cars.push_back(Car(kWagon, {-20.0f - 10.0f * float(i), 0, 0}));
            cars.back()->CoupleTo(*cars[cars.size() - 2]);
        }
        return cars;
    }
    // The desc is shared by the wagons, so a change made through this reference also reaches cars
    // already placed.
    static objects::UnitDesc& WagonDesc() {
        return static_cast<objects::UnitDesc&>(object_testing::ObjectWorld::Desc(kWagon));
    }
    // The colours of every vertex the overlay drew.
    static std::set<std::uint32_t> Colours(const map::DebugShapeBatch& batch) {
        std::set<std::uint32_t> colours;
        for (const auto* meshes : {&batch.GetLineMeshes(), &batch.GetPointMeshes()}) {
            for (const geometry::Mesh& mesh : *meshes) {
                for (std::uint32_t i = 0; i < mesh.GetVertexBuffer().GetSize(); ++i) {
                    std::uint32_t colour = 0;
                    // The colour is the four bytes at offset 12 of a vertex. They are copied out
                    // because the buffer hands back raw bytes, which need not be aligned for a
                    // 32-bit read.
                    std::memcpy(&colour, mesh.GetVertexBuffer().GetVertex(i) + 12, 4);
                    colours.insert(colour);
                }
            }
        }
        return colours;
    }
};

TEST_F(TrainLife, AWreckedCarDiesInItsNextTickShowingItsWreckAndStopsTheCarBehind) {
    const auto cars = Chain(2);
    Train& wrecked = *cars[1];
    desc_testing::ModelShape shape;
    shape.groups = {L"whole", L"wrecked"};
    wrecked.GetModel().SetModel(desc_testing::MakeFramedModel(shape));
    // Set only so that the check below can see the death clear it; likewise the speeds start at
    // 0.3 so that the stop to 0 shows.
    wrecked.CouplingPartner = cars[0];
    for (const auto& car : cars) {
        car->NextUnitStateRef().CurrentSpeed = 0.3f;
        static_cast<objects::UnitState&>(car->CurrentStateRef()).CurrentSpeed = 0.3f;
    }
    wrecked.GameObjectFlags |= objects::object_flags::kDead;
    // Only the last car is ticked, so the death of the car ahead has to come out of this one call.
    // It turns kDead into kDying and cuts the chain at the wreck: the last car loses its engine,
    // while neither neighbour dies.
    cars[2]->Live(cars[2]->NextState().Epoch + 1);

    EXPECT_NE(wrecked.GameObjectFlags & objects::object_flags::kDying, 0u);
    EXPECT_EQ(wrecked.GameObjectFlags & objects::object_flags::kDead, 0u);
    EXPECT_FALSE(wrecked.GetModel().IsGroupVisible(0));
    EXPECT_TRUE(wrecked.GetModel().IsGroupVisible(1));
    EXPECT_EQ(wrecked.CouplingPartner, nullptr);
    EXPECT_FLOAT_EQ(cars[2]->NextUnitState().CurrentSpeed, 0.0f);
    EXPECT_EQ(cars[2]->GetEngine(), nullptr);
    EXPECT_FALSE(cars[0]->IsDyingOrDead());
    EXPECT_FALSE(cars[2]->IsDyingOrDead());
}

TEST_F(TrainLife, ACarDisappearsWithItsWholeChain) {
    auto cars = Chain(2);
    const auto ahead = Car(kWagon, {20, 0, 0});
    // With a car in front of the engine too, the call on cars[1] has to spread both ways along the
    // chain, up past the engine and down to the last wagon.
    Link(*ahead, *cars[0]);
    cars.push_back(ahead);
    cars[1]->Disappear();
    for (const auto& car : cars) {
        EXPECT_NE(car->GameObjectFlags & objects::object_flags::kDying, 0u) << car->Id;
        EXPECT_EQ(car->Parent, nullptr) << car->Id;
        EXPECT_EQ(car->Child, nullptr) << car->Id;
    }
}

TEST_F(TrainLife, UnloadingAllFromALocomotiveHandsTheOrderToEveryCarOfItsChain) {
    auto cars = Chain(2);
    const auto ahead = Car(kWagon, {20, 0, 0});
    Link(*ahead, *cars[0]);
    cars.push_back(ahead);
    Train& engine = *cars[0];
    objects::UnloadAllCommand order(25, {}, objects::order_types::kScript);

    // Not while it runs.
    engine.NextUnitStateRef().CurrentSpeed = 0.2f;
    // A running engine leaves the order New and hands nothing on, so the same order can be
    // executed again once the train stands.
    engine.ExecuteUnloadAll(order);
    EXPECT_EQ(order.GetState(), State::New);
    EXPECT_EQ(ahead->GetFrontCommand(), nullptr);

    engine.NextUnitStateRef().CurrentSpeed = 0.0f;
    engine.ExecuteUnloadAll(order);
    EXPECT_EQ(order.GetState(), State::Done);
    EXPECT_EQ(engine.GetFrontCommand(), nullptr);
    // Index 0 is the engine, which finishes its own order and queues none. The others, including
    // the car ahead of it, each get exactly one new UnloadAllCommand that keeps the script order
    // type.
    for (std::size_t i = 1; i < cars.size(); ++i) {
        const objects::GameObjectCommandPtr given = cars[i]->GetFrontCommand();
        ASSERT_TRUE(given) << i;
        EXPECT_TRUE(dynamic_cast<const objects::UnloadAllCommand*>(given.get())) << i;
        EXPECT_EQ(given->GetOrderType(), objects::order_types::kScript);
        EXPECT_EQ(given->GetState(), State::New);
        EXPECT_EQ(cars[i]->MicroAICommands.size(), 1u) << i;
    }
}

TEST_F(TrainLife, UnloadedUnitsAreSetDownByTheCarsBackWithTheGeneratorsDraws) {
    const auto car = Car(kWagon, {0, 0, 0});
    struct Case {
        const char* name;
        bool soldier;
        objects::GameObject::UnloadHealth health;
    };
    const Case cases[] = {
        {"a soldier", true, objects::GameObject::UnloadHealth::Intact},
        {"a damaged truck", false, objects::GameObject::UnloadHealth::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const objects::GameObjectPtr unit = c.soldier
                                                ? objects::GameObjectPtr(PlaceSoldier({50, 0, 50}))
                                                : objects::GameObjectPtr(Truck({50, 0, 50}));
        const float health = unit->Health;
        unit->EnterContainer(car->GetCurrentMatrix(), car);
        // Both generators start from the same state, so the test can repeat the draws UnloadUnit
        // makes. That works only while the order stays the same: for the soldier sideways shift,
        // extra distance, then heading; for the damaged truck the first draw is already the
        // health.
        math::GetGameRandom().SetState(7);
        math::RandomGenerator draws;
        draws.SetState(7);
        const auto draw = [&draws] { return float(draws.Next(32767)) / 32767.0f; };
        // Cleared after the unit has entered, so that the flag found later was set by the
        // unloading.
        car->GameObjectFlags &= ~objects::object_flags::kContentsChanged;
        car->UnloadUnit(unit, c.health, objects::GameObject::UnloadSide::Behind, {},
                        objects::GameObject::UnloadTarget::WalkAway);

        // Heading 0: the way out is along -z; across it is -x.
        const float reach = 2.0f * (2.0f + unit->GetBoundingBox().Size.Length());
        math::vec3 expected(0, 0, -reach);
        float heading = 0.0f;
        if (c.soldier) {
            const float side = draw() * 2.0f - 1.0f;
            const float further = draw();
            expected += math::vec3(-side * 1.0f, 0, -further * 2.0f * 2.0f);
            heading = (draw() * 2.0f - 1.0f) * math::PI - math::PI;
        }
        const math::vec3 at = unit->NextState().Transformation.GetPosition();
        EXPECT_NEAR(at.x, expected.x, 1e-4f);
        EXPECT_NEAR(at.z, expected.z, 1e-4f);
        // Headings are compared by cosine and sine because equal directions may differ by a full
        // turn: a draw of 0 gives -2 pi, the same way as 0.
        EXPECT_NEAR(std::cos(unit->NextState().Transformation.GetHeading()), std::cos(heading),
                    1e-4f);
        EXPECT_NEAR(std::sin(unit->NextState().Transformation.GetHeading()), std::sin(heading),
                    1e-4f);
        if (c.health == objects::GameObject::UnloadHealth::Damaged) {
            // The unit keeps between half and all of its health; a draw of 0.5 leaves three
            // quarters.
            EXPECT_NEAR(unit->Health, health * (0.5f + draw() * 0.5f), 1e-4f);
            EXPECT_NE(unit->GameObjectFlags & objects::object_flags::kValuesChanged, 0u);
        } else {
            EXPECT_FLOAT_EQ(unit->Health, health);
        }
        EXPECT_NE(car->GameObjectFlags & objects::object_flags::kContentsChanged, 0u);
        EXPECT_EQ(car->UnloadTimer, car->GetDesc().UnloadDelay);
        Remove(unit);
    }
}

TEST_F(TrainLife, WhoMayRideAndWhereTheyGetOnAndOff) {
    const auto car = Car(kWagon, {0, 0, 0});
    const auto other = Car(kWagon, {-30, 0, 0});
    const auto soldier = PlaceSoldier({30, 0, 30});
    const auto truck = Truck({30, 0, -30});
    const auto ship = Place<path_testing::PwShip>({60, 0, 60});
    struct Case {
        int cargoType;
        bool soldier, truck;
    };
    // Cargo type 0 takes soldiers, 1 takes vehicles, and 2 and 3 take neither. Another rail car
    // and a ship are refused under all four.
    const Case cases[] = {{0, true, false}, {1, false, true}, {2, false, false}, {3, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cargoType);
        WagonDesc().CargoType = c.cargoType;
        EXPECT_EQ(car->CanBePassenger(*soldier), c.soldier);
        EXPECT_EQ(car->CanBePassenger(*truck), c.truck);
        EXPECT_FALSE(car->CanBePassenger(*other));
        EXPECT_FALSE(car->CanBePassenger(*ship));
    }
    WagonDesc().CargoType = 0;

    // Soldiers inside the map, vehicles in an unloading zone.
    ASSERT_TRUE(map_.IsInside(car->GetPosition()));
    EXPECT_TRUE(car->CanBoardSoldier(*soldier));
    car->InUnloadZone = false;
    EXPECT_FALSE(car->CanBoardVehicle(*truck));
    car->InUnloadZone = true;
    // Boarding asks about the place and not about the cargo: the truck passes here although cargo
    // type 0 refuses it as a passenger.
    EXPECT_TRUE(car->CanBoardVehicle(*truck));
    // Both states are moved, so the result does not hang on which one the position is read from.
    for (objects::GameObjectState* state : {&car->CurrentStateRef(), &car->NextStateRef()})
        state->Transformation.MoveTo({1000, 0, 0});
    ASSERT_FALSE(map_.IsInside(car->GetPosition()));
    EXPECT_FALSE(car->CanBoardSoldier(*soldier));

    // March and battle change at once.
    car->SwitchToMarch(nullptr);
    EXPECT_EQ(car->UnitBattleState, objects::UnitTypes::UBS_March);
    car->SwitchToBattle(nullptr);
    EXPECT_EQ(car->UnitBattleState, objects::UnitTypes::UBS_Battle);
    EXPECT_EQ(car->MovingFlags & objects::moving_flags::kSwitching, 0u);
}

TEST_F(TrainLife, AFollowerIsNearOnlyWhileItsTailIsWithinThreeRailPointsOfTheTarget) {
    const auto cars = Chain(2);
    Train& engine = *cars[0];
    Train& tail = *cars[2];
    ASSERT_EQ(RailState(tail).NextRailPoint, 10);
    const auto followed = Truck({-30, 0, 0});
    struct Case {
        const char* name;
        std::int32_t target;
        math::vec3 followedAt;
        bool near;
    };
    // The tail's next point is 10 and the bound is exclusive: targets 8 and 12 are two points off
    // and pass, 7 and 13 are three off and fail however close the followed unit is. Target 12
    // still fails because the unit itself is far from the tail.
    const Case cases[] = {
        {"two points on, beside the tail", 8, {-10, 0, 0}, true},
        {"two points on, far away", 12, {60, 0, 60}, false},
        {"three points on, beside the tail", 7, {-10, 0, 0}, false},
        {"three points on, on the tail", 13, {-8, 0, 0}, false},
    };
    EXPECT_FALSE(engine.IsFollowTargetNear()) << "nobody followed";
    engine.SetFollowUnit(followed, 5.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target is set on the engine, yet it is measured against the rail place of the last
        // car.
        RailStateRef(engine).TargetRailPoint = c.target;
        for (objects::GameObjectState* state :
             {&followed->CurrentStateRef(), &followed->NextStateRef()})
            state->Transformation.MoveTo(c.followedAt);
        EXPECT_EQ(engine.IsFollowTargetNear(), c.near);
    }
}

TEST_F(TrainLife, TheOverlayShowsTheBoxInTheColourOfTheZoneAndTheDestinationWhileMoving) {
    const auto car = Car(kLocomotive, {0, 0, 0});
    struct Case {
        bool inZone, moving;
        std::uint32_t box;
    };
    // The standing case must come first: the same car is used for both, and nothing stops it again
    // once it has been set moving.
    const Case cases[] = {{true, false, 0xffff40ffu}, {false, true, 0xff0080ffu}};
    for (const Case& c : cases) {
        car->InUnloadZone = c.inZone;
        if (c.moving) car->StartMoving({60, 0, 0}, 0.0f, false);
        map::DebugShapeBatch batch;
        car->RenderDebugInfo(batch);
        const std::set<std::uint32_t> colours = Colours(batch);
        EXPECT_EQ(colours.count(c.box), 1u);
        // The destination's colour must be absent while the car stands, so the check works in both
        // directions.
        EXPECT_EQ(colours.count(0xffffff00u), c.moving ? 1u : 0u);
    }
}

} // namespace
