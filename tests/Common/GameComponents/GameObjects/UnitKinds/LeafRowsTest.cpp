// The rows every unit kind shares: the drawn placement of the next state published only when
// the tick changed it, and the animation end mark.
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Tank.h"
#include "Common/GameComponents/GameTimer.h"
#include "LandUnitWorld.h"

#include <gtest/gtest.h>

namespace {

using object_testing::LandUnitWorld;

// Only x varies between calls, and x is what the checks on the drawn placement read.
math::mat4x4 Shifted(float x) {
    math::mat4x4 matrix;
    matrix.SetTranslation({x, 0.0f, 2.0f});
    return matrix;
}

TEST(LeafRows, ATanksRenderPartFollowsUnderItsFlagOnly) {
    LandUnitWorld world;
    auto tank = LandUnitWorld::Make<objects::Tank>(LandUnitWorld::kLuTank, {4, 0, 4});
    ASSERT_TRUE(tank);
    tank->ApplyChanges();
    // Cleared so that the next check can show SetRenderTransform raising it again.
    tank->RenderFlags &= ~objects::render_flags::kApplied;

    tank->SetRenderTransform(Shifted(7.0f));
    EXPECT_TRUE(tank->RenderFlags & objects::render_flags::kApplied);
    EXPECT_FLOAT_EQ(tank->LeafNextState().RenderTransform.GetMatrix().GetTranslation().x, 7.0f);

    // The tank stands at x = 4 and its next state is drawn at 7, yet the current state still reads
    // 0: neither value has been published.
    tank->ApplyChanges();
    EXPECT_FLOAT_EQ(tank->LeafCurrentState().RenderTransform.GetMatrix().GetTranslation().x, 0.0f)
        << "without the flag the drawn placement stays";

    // The test raises the flag itself. ApplyChanges uses it up, so a later change of the drawn
    // placement needs it raised anew.
    tank->RenderFlags |= objects::render_flags::kTickChange;
    tank->ApplyChanges();
    EXPECT_FLOAT_EQ(tank->LeafCurrentState().RenderTransform.GetMatrix().GetTranslation().x, 7.0f);
    EXPECT_FALSE(tank->RenderFlags & objects::render_flags::kTickChange);

    // Puts the drawn placement of the next state back onto the logical position, so the 7 set
    // above gives way to the tank's own place.
    tank->SyncRenderState();
    EXPECT_EQ(tank->LeafNextState().RenderTransform.GetMatrix().GetTranslation(),
              tank->LeafNextState().Transformation.GetPosition());
    tank->Deactivate();
}

TEST(LeafRows, AnAnimationEndsAtTheRoundedUpTick) {
    LandUnitWorld world;
    auto soldier = LandUnitWorld::Make<objects::Soldier>(LandUnitWorld::kLuRifleman);
    ASSERT_TRUE(soldier);
    models::Model& model = *soldier->GetModel().GetModel();
    ASSERT_GE(model.Animation.Tracks.size(), 2u);
    // The tracks are changed in the model the soldier already uses, before PlayAnimation reads
    // their times.
    model.Animation.Tracks[0].TrackTime = 0.0f;
    model.Animation.Tracks[1].TrackTime = 0.25f;

    struct Case {
        int track;
        std::int32_t epoch;
        std::int32_t end;
    };
    // A track time of 0.25 rounds up to 3 ticks, so begun at epoch 10 it ends at 13. A time of 0,
    // or track -1, ends at the epoch it began.
    const Case cases[] = {{0, 0, 0}, {1, 0, 3}, {1, 10, 13}, {-1, 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track);
        soldier->CurrentStateRef().Epoch = c.epoch;
        soldier->PlayAnimation(c.track);
        EXPECT_EQ(soldier->GetAnimationEndTick(), c.end);
        // Done at once only when the animation has no length; otherwise the epoch has to reach the
        // end tick first, as the lines below check.
        EXPECT_EQ(soldier->IsAnimationDone(), c.end == c.epoch);
        soldier->CurrentStateRef().Epoch = c.end;
        EXPECT_TRUE(soldier->IsAnimationDone());
    }
    // The last case left the end tick at 5. Setting a track changes the track shown and leaves
    // that 5 alone, where playing it would have given 8.
    soldier->SetAnimation(1);
    EXPECT_EQ(soldier->GetModel().GetAnimationTrack(), 1);
    EXPECT_EQ(soldier->GetAnimationEndTick(), 5) << "a set track marks no end";
    soldier->Deactivate();
}

} // namespace
