/*
 * Couples a wagon to a standing locomotive with a single call and checks where the wagon ends up.
 * CoupleTo has to set the Parent and Child links, the pose in both states, the rail place and the
 * wagon's Direction, and the assertions read these back straight after it, without running a tick.
 * The two cases differ in the engine's heading, so the wagon lands on opposite sides of the
 * engine.
 */
#include <cstdint>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "TrainWorld.h"

#include <gtest/gtest.h>

// Rail cars coupled into chains.
namespace {

using objects::Train;
using train_testing::TrainWorld;

class TrainCoupling : public TrainWorld {};

TEST_F(TrainCoupling, ACarCoupledAtOnceStandsWithItsConnectorOnTheOthersAndFacesAsItDoes) {
    LayStraightRails(1, -100.0f, 10.0f, 21);
    struct Case {
        const char* name;
        float engineHeading;
        math::vec3 expected;
        std::int32_t segment, next, direction;
    };
    // Rail point i lies at x = -100 + 10 * i, so the engine stands on point 10. A wagon at x = -4
    // is on segment 9 with point 10 next; at x = 4 it is on segment 10 with point 11 next.
    const Case cases[] = {
        {"facing up the rails", 0.0f, {-4, 0, 0}, 9, 10, 0},
        {"facing down the rails", math::PI, {4, 0, 0}, 10, 11, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto engine = Car(kLocomotive, {0, 0, 0}, c.engineHeading);
        // Off the rails and turned, so the right pose can only come from the coupling.
        const auto wagon = Car(kWagon, {-20, 0, 5}, 1.0f);
        wagon->CoupleTo(*engine);

        EXPECT_EQ(engine->Child, wagon);
        EXPECT_EQ(wagon->Parent, engine);
        EXPECT_NE(wagon->GameObjectFlags & objects::object_flags::kValuesChanged, 0u);
        for (const objects::GameObjectState* state :
             {&wagon->CurrentState(), &wagon->NextState()}) {
            const objects::Transformation& placed = state->Transformation;
            EXPECT_NEAR(placed.GetPosition().x, c.expected.x, 1e-4f);
            EXPECT_NEAR(placed.GetPosition().z, c.expected.z, 1e-4f);
            EXPECT_NEAR(placed.GetHeading(), engine->NextState().Transformation.GetHeading(),
                        1e-5f);
        }
        EXPECT_NEAR(wagon->GetRenderTransform().GetTranslation().x, c.expected.x, 1e-4f);
        // The wagon's front coupling point is the engine's back one.
        const math::vec3 front = wagon->ConnectorPoint(wagon->Direction);
        const math::vec3 back = engine->ConnectorPoint(1 - engine->Direction);
        EXPECT_NEAR((front - back).Length(), 0.0f, 1e-4f);
        EXPECT_EQ(RailState(*wagon).RailSegment, c.segment);
        EXPECT_EQ(RailState(*wagon).NextRailPoint, c.next);
        EXPECT_EQ(RailState(*wagon).RailDirection, 0);
        EXPECT_EQ(wagon->Direction, c.direction);
        EXPECT_EQ(wagon->GetEngine(), engine.get());
        wagon->DetachFromParent();
        Remove(wagon);
        Remove(engine);
    }
}

} // namespace
