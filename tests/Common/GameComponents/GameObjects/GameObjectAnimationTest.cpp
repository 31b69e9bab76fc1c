// An object between two ticks: the clock's part of the tick, the drawn placement between its
// states, a frame that moves it only after a change, its spinning parts and its particle
// systems that have finished.
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/Units/ArmamentFixture.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/PartSys/Emitter.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"
#include "ObjectWorld.h"
#include "PoseSupport.h"

namespace {

using object_testing::ExpectMatrixNear;
using object_testing::Pose;

using object_testing::ObjectWorld;
namespace oa_rf = objects::render_flags;

class GameObjectAnimation : public ::testing::Test {
protected:
    void SetUp() override { object_ = ObjectWorld::MakeUnit(); }
    void TearDown() override {
        // The timer is one instance for the whole process, so the time a test sets has to be put
        // back for the tests that follow.
        GameTimer::Instance().GetClock().SetTime(0.0f);
        // Lets go of the unit while `world_` still stands, since members are destroyed only after
        // TearDown.
        object_.reset();
    }

    // The current state at the first pose and epoch, the next at the second.
    void Between(const math::vec3& from, float fromHeading, std::int32_t fromEpoch,
                 const math::vec3& to, float toHeading, std::int32_t toEpoch) {
        object_->CurrentStateRef().Transformation.Set(from, math::vec3::UNIT_Y, fromHeading);
        object_->CurrentStateRef().Epoch = fromEpoch;
        object_->NextStateRef().Transformation.Set(to, math::vec3::UNIT_Y, toHeading);
        object_->NextStateRef().Epoch = toEpoch;
    }

    ObjectWorld world_;
    boost::intrusive_ptr<object_testing::TestUnit> object_;
};

TEST_F(GameObjectAnimation, TheFactorIsTheClocksPartOfTheTickUnlessTheObjectJumped) {
    struct Case {
        const char* what;
        std::int32_t from, to;
        float seconds;
        bool jumped;
        float expected;
    };
    // At ten ticks a second, 1.025 s is tick 10.25, a quarter of the way from 10 to 11; 1.05 s is
    // tick 10.5, a quarter of the way from 10 to 12. With equal epochs there is no span to divide
    // by, and the factor is 1, as it is after a jump.
    const Case cases[] = {
        {"a quarter into the tick", 10, 11, 1.025f, false, 0.25f},
        {"a quarter into two ticks", 10, 12, 1.05f, false, 0.25f},
        {"after a jump", 10, 11, 1.025f, true, 1.0f},
        {"one epoch", 11, 11, 1.025f, false, 1.0f},
    };
    for (const Case& c : cases) {
        // Both poses are the same because the factor depends on the epochs, the clock and the jump
        // flag alone.
        Between({}, 0.0f, c.from, {}, 0.0f, c.to);
        GameTimer::Instance().GetClock().SetTime(c.seconds);
        object_->RenderFlags = c.jumped ? oa_rf::kJump : 0;
        EXPECT_NEAR(c.expected, object_->GetInterpolationFactor(), 1e-4f) << c.what;
    }
}

TEST_F(GameObjectAnimation, TheDrawnPlacementTurnsTheShortWayRound) {
    // The short way from 3.0 to -3.0 is about 0.283 radians, and half of it added to 3.0 gives pi.
    // A plain mean of the two headings would face the object the opposite way.
    Between({0, 0, 0}, 3.0f, 1, {2, 0, 4}, -3.0f, 2);
    object_->InterpolateRenderTransform(0.5f);
    // From 3.0 to -3.0 through pi, not through 0.
    ExpectMatrixNear(Pose({1, 0, 2}, math::PI), object_->GetRenderTransform());
    EXPECT_EQ(object_->GetRenderTransform(), object_->GetRenderPlacement());

    // At 0 and 1 the comparison has no tolerance: the drawn matrix must equal the state's own,
    // with no rounding from the blend.
    object_->InterpolateRenderTransform(0.0f);
    EXPECT_EQ(object_->CurrentState().Transformation.GetMatrix(), object_->GetRenderTransform());
    object_->InterpolateRenderTransform(1.0f);
    EXPECT_EQ(object_->NextState().Transformation.GetMatrix(), object_->GetRenderTransform());
}

TEST_F(GameObjectAnimation, AFrameMovesTheObjectOnlyAfterAChange) {
    Between({0, 0, 0}, 0.0f, 1, {2, 0, 0}, 0.0f, 2);
    // Puts the object at the first state, so that any later move shows against `before`.
    object_->InterpolateRenderTransform(0.0f);
    const math::mat4x4 before = object_->GetRenderTransform();
    const math::mat4x4 offset = Pose({0, 5, 0}, 0.0f);

    // Without the applied flag neither call may move the object, though a factor of 0.5 would put
    // it at x = 1.
    object_->DoUpdateAnimation(0.5f);
    object_->UpdateAnimationWithOffset(0.5f, offset, false);
    EXPECT_EQ(before, object_->GetRenderTransform()) << "nothing changed";

    // The flag is used up by the frame that acts on it: the object moves to x = 1 and the flag is
    // cleared, so the next frame would leave it alone again.
    object_->RenderFlags |= oa_rf::kApplied;
    object_->DoUpdateAnimation(0.5f);
    ExpectMatrixNear(Pose({1, 0, 0}, 0.0f), object_->GetRenderTransform());
    EXPECT_FALSE(object_->RenderFlags & oa_rf::kApplied);

    // Forced, or after a change: the base ignores the offset.
    object_->UpdateAnimationWithOffset(0.25f, offset, true);
    ExpectMatrixNear(Pose({0.5f, 0, 0}, 0.0f), object_->GetRenderTransform());
    object_->RenderFlags |= oa_rf::kApplied;
    object_->UpdateAnimationWithOffset(0.75f, offset, false);
    ExpectMatrixNear(Pose({1.5f, 0, 0}, 0.0f), object_->GetRenderTransform());
    EXPECT_FALSE(object_->RenderFlags & oa_rf::kApplied);
}

TEST_F(GameObjectAnimation, SpinningPartsTurnFrameByFrameAndALocatorTheModelLacksTurnsNothing) {
    object_->GetModel().SetModel(armament_testing::ArmamentTestModel());
    objects::GameObjectDesc& desc = ObjectWorld::Desc(ObjectWorld::kTank);
    // The desc is reached by reference and outlives this test's use of it, which is why the
    // rotations are cleared again after the two frames.
    desc.Rotations = {{L"turret", armament_testing::kBaseLocator, 0.25f}, {L"none", 99, 1.0f}};
    const std::vector<models::ModelState::BoneTransformState> rest =
        object_->GetModel().GetState().Bones;
    // The turn adds up by frame and not by factor: two frames of 0.25 make 0.5 even though the
    // factor is 0 both times.
    object_->DoUpdateAnimation(0.0f);
    object_->DoUpdateAnimation(0.0f);
    desc.Rotations.clear();

    objects::ObjectModel expected;
    expected.SetModel(armament_testing::ArmamentTestModel());
    const int bone = expected.GetAttachedLocatorBone(armament_testing::kBaseLocator);
    // The expected pose comes from a second model turned once by the whole 0.5 about the Y axis.
    expected.RotateBone(bone, math::vec3::UNIT_Y, 0.5f);
    const std::vector<models::ModelState::BoneTransformState>& bones =
        object_->GetModel().GetState().Bones;
    ASSERT_EQ(rest.size(), bones.size());
    // Comparing every bone, not just the turret's, shows that the entry with locator 99 moved
    // nothing.
    for (std::size_t i = 0; i < bones.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectMatrixNear(expected.GetState().Bones[i].Local, bones[i].Local);
    }
}

TEST_F(GameObjectAnimation, AFrameLetsGoOfTheParticleSystemsThatHaveFinished) {
    const partsys::ParticleSystemPtr burning(new partsys::ParticleSystem);
    burning->AddEmitter(new partsys::Emitter(L"Smoke"));
    // The finished system is attached first, so removing it must keep the one behind it.
    object_->AttachParticleSystem(new partsys::ParticleSystem); // no emitter alive
    object_->AttachParticleSystem(burning);
    object_->DoUpdateAnimation(0.0f);
    ASSERT_EQ(object_->GetParticleSystems().size(), 1u);
    // `burning` holds its own reference, so comparing pointers shows that the very same system was
    // kept.
    EXPECT_EQ(object_->GetParticleSystems()[0], burning);
}

} // namespace
