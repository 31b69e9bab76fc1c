/*
 * Checks ships on the small water grid in two ways. The drawing tests set a ship's epoch by hand,
 * draw it without running a tick and compare the matrix with RockedPose, which works the waves out
 * again from the ship's id, its epoch and the fixture's values. The order tests step a TickDriver
 * and then read order states, flags and positions. All of them share one ship desc through desc_,
 * so a value changed there holds for every ship of the test.
 */
#include <cmath>
#include <cstdint>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/GameObjects/Descs/ShipDesc.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/Transformation.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "SeaAirWorld.h"
#include "ShipWaterWorld.h"

#include <gtest/gtest.h>

// A ship's tick and its drawing: it rocks on the waves (damped at the berth and with the trap
// open), its turrets live and are drawn on their locators, and a station keeper takes a new
// station at once and sails there by itself.
namespace {

using objects::Ship;
using sea_air_testing::SeaAirWorld;

// These go both into the desc and into the expected values, so the two sides of a check cannot
// drift apart.
constexpr float kShipLifeRadius = 10.0f;
constexpr float kShipLifeRockPower = 0.5f;
constexpr float kShipLifeArrival = 5.0f;

class ShipLife : public ship_testing::ShipWaterWorld {
protected:
    ShipLife() {
        desc_testing::ModelShape shape = SeaAirWorld::ShipShape();
        // The turret test repeats these two positions as its seats; change both together.
        shape.locators[0].position = {6.0f, 2.0f, 0.0f};
        shape.locators[1].position = {-6.0f, 2.0f, 0.0f};
        SeaAirWorld::GiveModel(SeaAirWorld::kShip, shape);
        desc_.BoundingRadius = kShipLifeRadius;
        desc_.RockPower = kShipLifeRockPower;
        desc_.DistanceToDestination = kShipLifeArrival;
        desc_.WaterDepth = 2.0f;
    }

    // The rocked pose by the rules of the waves, for a ship at rest in its state.
    static math::mat4x4 RockedPose(const Ship& ship, float factor, float damping, float heave) {
        // The waves are laid over the pose of the current state and never written back to it, so
        // they do not add up from frame to frame.
        const objects::RenderTransformation& at = ship.CurrentUnitState().RenderTransform;
        const std::int32_t epoch = ship.CurrentState().Epoch;
        const float within = factor / 10.0f; // ten ticks a second
        // A roll takes 47 to 54 ticks depending on the id, so neighbours do not roll in step. For
        // id 3 it takes 50: epoch 58 with a factor of 0.5 is 8.05 ticks into the second roll.
        const std::int32_t roll = ship.Id % 8 + 10 + 37;
        const float angle = (float(epoch % roll) + within) * math::TWO_PI / float(roll);
        // The tip of the up vector runs round a circle of radius 0.01, or 0.005 when damped, which
        // tilts the hull without turning its heading.
        math::vec3 up = at.GetUp() + math::vec3(std::sin(angle) * 0.01f * damping, 0.0f,
                                                std::cos(angle) * 0.01f * damping);
        up.Normalize();
        // The heave has a cycle of its own, 42 to 46 ticks, so it shifts against the roll. For id
        // 3 it takes 45, and epoch 58 is 13 ticks into the second one.
        const std::int32_t period = ship.Id % 5 + 8 + 34;
        const float phase = (float(epoch % period) + within) / float(period);
        math::vec3 position = at.GetMatrix().GetTranslation();
        // The full heave here is 0.5 * 10 * 0.2 = 1 unit up or down; damping 0.5 and heave 0.25,
        // as with the trap open, leave 0.125.
        position.y += damping * std::sin(math::TWO_PI * phase) * heave * kShipLifeRockPower *
                      kShipLifeRadius * 0.2f;
        math::mat4x4 pose;
        objects::MakeTransform(pose, position, up, at.GetHeading());
        return pose;
    }

    // Bound before the constructor's body runs, which writes the test's values through it.
    objects::ShipDesc& desc_ =
        dynamic_cast<objects::ShipDesc&>(SeaAirWorld::Desc(SeaAirWorld::kShip));
};

// Compares element by element and goes on after a mismatch, so a failure shows every element that
// is off.
void ExpectSameShipPose(const math::mat4x4& actual, const math::mat4x4& expected) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(actual.data[row][column], expected.data[row][column], 1e-4f)
                << "row " << row << ", column " << column;
}

TEST_F(ShipLife, AShipRocksLessAtTheBerthAndHeavesLessWithItsTrapOpen) {
    struct Case {
        const char* what;
        std::int32_t harborState;
        bool trapOpened;
        float damping, heave;
    };
    // Berth and open trap do not damp twice: docked with the trap open still has 0.5. Only the
    // trap lowers the heave factor.
    const Case cases[] = {
        {"at sea", objects::SHS_Free, false, 1.0f, 1.0f},
        {"docking", objects::SHS_DockingWaypoints, false, 1.0f, 1.0f},
        {"docked", objects::SHS_Docked, false, 0.5f, 1.0f},
        {"trap open at sea", objects::SHS_Free, true, 0.5f, 0.25f},
        {"docked, trap open", objects::SHS_Docked, true, 0.5f, 0.25f},
    };
    const auto ship = PlaceShip(2, 2);
    // Epoch 58 lies past the longest roll (54) and the longest heave (46), so it checks that both
    // cycles wrap.
    for (const std::int32_t epoch : {0, 13, 58}) {
        ship->CurrentStateRef().Epoch = epoch;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // The harbor state is set in the next state, while the epoch above is set in the
            // current one.
            static_cast<objects::ShipState&>(ship->NextStateRef()).ShipHarborState = c.harborState;
            ship->TrapOpened = c.trapOpened;
            // Cleared before each drawing, so that finding it set afterwards proves this call set
            // it.
            ship->RenderFlags &= ~objects::render_flags::kApplied;
            ship->InterpolateRenderTransform(0.5f);
            ExpectSameShipPose(ship->GetRenderPlacement(),
                               RockedPose(*ship, 0.5f, c.damping, c.heave));
            EXPECT_TRUE(ship->RenderFlags & objects::render_flags::kApplied)
                << "a rocking ship is drawn afresh every frame";
        }
    }
}

TEST_F(ShipLife, WithTheGraphicsDetailLowTheShipIsDrawnAsItsStatesSay) {
    // A renderer is made only where none exists, and only one made here is deleted again.
    const bool made = GetRenderer() == nullptr;
    render::Renderer* renderer = made ? CreateRenderer(1) : GetRenderer();
    const std::int32_t detail = renderer->GetDetailLevel();
    renderer->SetDetailLevel(0);
    const auto ship = PlaceShip(2, 2);
    // At epoch 13 the waves would lift the hull by 0.93 to 0.98 units whatever the ship's id, far
    // beyond the tolerance, so a rocked pose cannot pass for the plain one.
    ship->CurrentStateRef().Epoch = 13;
    ship->InterpolateRenderTransform(0.0f);
    // Copied while the low detail is in force; the old detail level is then put back before
    // anything is checked.
    const math::mat4x4 drawn = ship->GetRenderPlacement();
    renderer->SetDetailLevel(detail);
    if (made) DeleteRenderer();
    ExpectSameShipPose(drawn, ship->CurrentUnitState().RenderTransform.GetMatrix());
}

TEST_F(ShipLife, TheTurretsAreDrawnOnTheirLocatorsOfTheRockingHull) {
    const auto ship = PlaceShip(2, 2);
    // An ASSERT, because the loop below indexes both turrets.
    ASSERT_EQ(ship->Turrets.Members.size(), 2u);
    // The hull drawn where it lies and moved: the turrets take their seats.
    ship->SyncRenderState();
    ship->CopyLeafState();
    // The ship has not really moved, so the flag is set by hand before ApplyChanges to make the
    // hull count as moved.
    ship->GameObjectFlags |= objects::object_flags::kTransformChanged;
    ship->ApplyChanges();
    ship->CurrentStateRef().Epoch = 21;
    ship->DoUpdateAnimation(0.0f);
    const math::mat4x4& hull = ship->GetRenderPlacement();
    // On a still hull, turrets left at the unrocked pose would pass as well, so the heave is made
    // sure of first.
    ASSERT_GT(std::fabs(hull.GetTranslation().y), 1e-3f) << "the hull heaves";
    const math::vec3 seats[] = {{6.0f, 2.0f, 0.0f}, {-6.0f, 2.0f, 0.0f}};
    for (std::size_t i = 0; i < 2; ++i) {
        const math::vec3 drawn = ship->Turrets.Members[i]->GetRenderPlacement().GetTranslation();
        // A seat is given in the hull's own coordinates; the drawn hull matrix, tilt and heave
        // included, carries it into the world.
        const math::vec3 expected = math::TransformCoord(seats[i], hull);
        EXPECT_NEAR(drawn.x, expected.x, 1e-4f) << "turret " << i;
        EXPECT_NEAR(drawn.y, expected.y, 1e-4f) << "turret " << i;
        EXPECT_NEAR(drawn.z, expected.z, 1e-4f) << "turret " << i;
    }
}

TEST_F(ShipLife, AStationKeeperTakesItsNewStationAtOnceAndSailsThereByItself) {
    testing_support::TickDriver driver;
    const auto keeper = PlaceShip(1, 1);
    const auto sailor = PlaceShip(1, 4);
    // This flag is all that makes a ship a station keeper here; both ships then get the same
    // order, 80 units along +x.
    keeper->GameObjectFlags |= objects::object_flags::kStrategic;
    ASSERT_TRUE(keeper->CanMove());
    for (const auto& ship : {keeper, sailor}) {
        const math::vec3 goal = ship->GetPosition() + math::vec3(80.0f, 0.0f, 0.0f);
        objects::GameObjectCommandPtr order(
            new objects::ChangeDislocationCommand(11, {goal, 0.0f}, objects::order_types::kScript));
        order->Add(*ship, objects::AddMode::Replace);
    }
    driver.Step();
    // The ended order is still in the queue after this tick, which lets its state be read from the
    // front.
    ASSERT_EQ(keeper->MicroAICommands.size(), 1u);
    EXPECT_EQ(keeper->MicroAICommands.front()->GetState(), objects::GameObjectCommand::State::Done)
        << "the keeper's order is done at once";
    // Compared exactly: the goal becomes the station as given, while the ship itself has yet to
    // get there.
    EXPECT_EQ(keeper->Dislocation, CellPoint(1, 1) + math::vec3(80.0f, 0.0f, 0.0f));
    EXPECT_TRUE(keeper->MovingFlags & objects::moving_flags::kMoving) << "on its way back";
    EXPECT_EQ(sailor->MicroAICommands.size(), 1u) << "a free ship sails under its order";

    for (const auto& ship : {keeper, sailor}) {
        // A turret's epoch equal to the driver's tick shows that it was ticked along with its
        // ship, whether that ship keeps a station or not.
        for (const objects::GameObjectPtr& turret : ship->Turrets.Members)
            EXPECT_EQ(turret->NextState().Epoch, driver.GetTick()) << "the turrets live";
    }
}

TEST_F(ShipLife, AStationKeeperStaysWithinTheArrivalDistanceOfItsStation) {
    testing_support::TickDriver driver;
    struct Case {
        const char* what;
        bool keeper;
        float off;
        bool sails;
    };
    // With an arrival distance of 5, the keepers at 4.9 and 5.1 stand on either side of the limit;
    // the free ship stays put even at 30.
    const Case cases[] = {
        {"a keeper on its station", true, 0.0f, false},
        {"a keeper just within reach", true, kShipLifeArrival - 0.1f, false},
        {"a keeper drifted off", true, kShipLifeArrival + 0.1f, true},
        {"a free ship drifted off", false, 30.0f, false},
    };
    int row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case takes a row of its own, since the ships of the earlier cases stay in the
        // world.
        const auto ship = PlaceShip(1, row++);
        if (c.keeper) ship->GameObjectFlags |= objects::object_flags::kStrategic;
        // The station is shifted instead of the ship, which gives the same distance as a drift.
        ship->Dislocation = ship->GetPosition() + math::vec3(0.0f, 0.0f, c.off);
        driver.Step();
        EXPECT_EQ((ship->MovingFlags & objects::moving_flags::kMoving) != 0, c.sails);
    }
}

// A hull whose desc gives it no speed on any terrain never sails: a move order to it fails in
// the tick it is given, where it lies, instead of waiting for good until it can move. A ship
// with a speed that cannot move just now still waits for it.
TEST_F(ShipLife, AShipItsDescGivesNoSpeedFailsItsMoveOrdersInsteadOfWaiting) {
    using State = objects::GameObjectCommand::State;
    testing_support::TickDriver driver;
    const float waterSpeed = desc_.TerrainDescriptors[9].MaxSpeed;
    // With no speed here, the last two cases would be the same as the first two.
    ASSERT_GT(waterSpeed, 0.0f);
    struct Case {
        const char* what;
        float speed;
        bool assault;
        State after;
    };
    const Case cases[] = {
        {"no speed, a move", 0.0f, false, State::Failed},
        {"no speed, an assault", 0.0f, true, State::Failed},
        {"a speed but unable to move now, a move", waterSpeed, false, State::Running},
        {"a speed but unable to move now, an assault", waterSpeed, true, State::Running},
    };
    int row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desc_.TerrainDescriptors[9].MaxSpeed = c.speed;
        const auto ship = PlaceShip(1, row++);
        // Taken from the ship in every case, so only the desc's speed decides between failing and
        // waiting.
        ship->AbilityFlags &= ~objects::ability_flags::kCanMove;
        const math::vec3 stand = ship->GetPosition();
        const math::vec3 goal = stand + math::vec3(80.0f, 0.0f, 0.0f);
        const std::int32_t origin = objects::order_types::kScript;
        objects::GameObjectCommandPtr order;
        if (c.assault)
            order = new objects::AssaultCommand(12, {goal, 0.0f}, origin);
        else
            order = new objects::ChangeDislocationCommand(11, {goal, 0.0f}, origin);
        order->Add(*ship, objects::AddMode::Replace);
        driver.Step();
        EXPECT_EQ(order->GetState(), c.after);
        // Ten more ticks show that a waiting order goes on waiting and a failed one stays failed.
        driver.Run(10);
        EXPECT_EQ(order->GetState(), c.after);
        EXPECT_EQ(ship->GetPosition(), stand);
        // Failing must also leave the ship free, with no flags of the order behind, ready for its
        // next one.
        if (c.after == State::Failed) {
            EXPECT_EQ(ship->MicroAIState, objects::Unit::MAS_Free);
            EXPECT_EQ(ship->MicroAIFlags, 0u);
        }
    }
    // The desc is the world's and not the ship's, so its speed is put back; the loop holds no
    // ASSERT, so a failed check does not skip this.
    desc_.TerrainDescriptors[9].MaxSpeed = waterSpeed;
}

} // namespace
