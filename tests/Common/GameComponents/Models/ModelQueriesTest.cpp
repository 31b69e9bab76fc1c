/*
 * Checks the questions a Model answers about itself when given a ModelState: where locators are,
 * which groups are visible, and what a ray or sphere touches. The model supplies the fixed boxes,
 * bones and groups, while the state supplies the composed bone transforms, frame visibility and
 * damage zone flags. Each test begins with a fresh model and state from the fixture, then changes
 * the state directly and asks again.
 */
#include "Common/GameComponents/Models/Model.h"

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Math/Ray.h"
#include "Common/GameComponents/Models/ModelState.h"
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

// Locators, groups, rays and spheres against one state of a model made by hand: a root bone
// and bone 1 raised by (0, 5, 0); frame 0 a unit box at z = 5 and frame 1 one at the origin,
// both on the root, frame 2 on bone 1; damage zones at the origin and at z = 5.
namespace {

using models_test::MakeBone;
using models_test::Translation;

models::Frame QueryFrame(int bone, const math::vec3& centre) {
    models::Frame frame;
    frame.BoneId = bone;
    // A box is a centre and half sizes, so this one reaches 1 unit from its centre each way.
    frame.Box = math::box(centre, {1, 1, 1});
    return frame;
}

class ModelQueries : public ::testing::Test {
protected:
    ModelQueries() : model_(new models::Model(L"q")) {
        model_->RootBone = MakeBone(L"root", 0, math::mat4x4());
        model_->RootBone->Childs.push_back(MakeBone(L"raised", 1, Translation(0, 5, 0)));
        model_->BoneCount = 2;
        model_->Frames = {QueryFrame(0, {0, 0, 5}), QueryFrame(0, {0, 0, 0}),
                          QueryFrame(1, {0, 0, 0})};
        model_->Groups.resize(2);
        // Group 0 has two frames so that it can be partly visible; group 1 has just one.
        model_->Groups[0].SubFrames = {0, 1};
        model_->Groups[1].SubFrames = {2};
        models::Locator free;
        // Vectors are rows here: the last row (1, 2, 3) is the position, and the first row (0, 1,
        // 0) is where the x axis ends up, which is the direction the tests expect.
        free.Transform = math::mat4x4(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1);
        models::Locator attached = free;
        attached.ParentBone = 1;
        attached.Type = 0;
        model_->Locators = {free, attached};
        model_->DamageZones.resize(2);
        model_->DamageZones[0].Box = math::box({0, 0, 0}, {1, 1, 1});
        model_->DamageZones[1].Box = math::box({0, 0, 5}, {1, 1, 1});
        // Spans y from -7 to 7 and z from -2 to 6, so it encloses all three frames, the raised one
        // included.
        model_->Box = math::box({0, 0, 2}, {2, 7, 4});
        // InitState sizes the state for the model, so it has to run before the bones are composed
        // and before the flags are set; it also writes DamageZoneFlags itself.
        model_->InitState(state_);
        model_->UpdateBones(state_);
        state_.DamageZoneFlags = {1, 1};
    }

    boost::intrusive_ptr<models::Model> model_;
    models::ModelState state_;
};

TEST_F(ModelQueries, LocatorsFollowTheirParentBoneOnly) {
    math::mat4x4 transform;
    math::vec3 position, direction;
    model_->GetLocatorTransform(transform, 0, state_);
    model_->GetLocatorPosition(position, 0, state_);
    model_->GetLocatorDirection(direction, 0, state_);
    EXPECT_EQ(transform, model_->Locators[0].Transform);
    EXPECT_EQ(position, (math::vec3{1, 2, 3}));
    EXPECT_EQ(direction, (math::vec3{0, 1, 0}));

    model_->GetLocatorTransform(transform, 1, state_);
    model_->GetLocatorPosition(position, 1, state_);
    model_->GetLocatorDirection(direction, 1, state_);
    // The bone adds its height to the locator's own position: 2 + 5 = 7. The direction below stays
    // the same, because a pure translation does not turn it.
    EXPECT_EQ(transform.GetTranslation(), (math::vec3{1, 7, 3}));
    EXPECT_EQ(position, (math::vec3{1, 7, 3}));
    EXPECT_EQ(direction, (math::vec3{0, 1, 0}));
}

TEST_F(ModelQueries, GroupVisibilityIsHiddenShownOrMixed) {
    EXPECT_EQ(model_->GetGroupVisibility(state_, 0), 1);
    state_.Frames[1].Visible = false;
    // 0 means all hidden, 1 all shown and 2 a mixture. Here frame 0 is still visible and frame 1
    // is not.
    EXPECT_EQ(model_->GetGroupVisibility(state_, 0), 2);
    state_.Frames[0].Visible = false;
    EXPECT_EQ(model_->GetGroupVisibility(state_, 0), 0);
    // Cleared first, so the equality below shows that changing a group raises this one flag and no
    // other.
    state_.Flags = 0;
    model_->SetGroupVisible(state_, 0, true);
    EXPECT_EQ(model_->GetGroupVisibility(state_, 0), 1);
    EXPECT_EQ(state_.Flags, models::ModelState::InstancesChanged);
    EXPECT_THROW(model_->SetGroupVisible(state_, 5, true), common::failure);
}

TEST_F(ModelQueries, RaysFindTheFirstListedOrTheNearestVisibleFrame) {
    const math::ray along({0, 0, -10}, {0, 0, 1});
    math::vec3 point;
    // Frame 0 (at z = 5) is listed first; frame 1 (at the origin) is nearer.
    EXPECT_EQ(model_->FindFrameHitByRay(state_, along), 0);
    // FindFrameHitByRay answers with the list order, IntersectRay with the nearest point: the ray
    // enters frame 1 at z = -1 and frame 0 only at z = 4.
    ASSERT_TRUE(model_->IntersectRay(point, state_, along));
    EXPECT_FLOAT_EQ(point.z, -1.0f);

    state_.Frames[1].Visible = false;
    ASSERT_TRUE(model_->IntersectRay(point, state_, along));
    EXPECT_FLOAT_EQ(point.z, 4.0f);
    // Frame 2 is still visible, but its box covers y from 4 to 6 and the ray runs along y = 0, so
    // nothing is hit.
    state_.Frames[0].Visible = false;
    EXPECT_EQ(model_->FindFrameHitByRay(state_, along), -1);
    EXPECT_FALSE(model_->IntersectRay(point, state_, along));

    // Frame 2 hangs on the raised bone: the ray meets it at y = 5, not at the origin.
    EXPECT_EQ(model_->FindFrameHitByRay(state_, math::ray({0, 5, -10}, {0, 0, 1})), 2);
    const math::ray missing({0, 20, -10}, {0, 0, 1});
    EXPECT_EQ(model_->FindFrameHitByRay(state_, missing), -1);
}

TEST_F(ModelQueries, DisabledDamageZonesAreNeverHit) {
    const math::ray along({0, 0, -10}, {0, 0, 1});
    math::vec3 point;
    EXPECT_EQ(model_->IntersectRayDamageZones(point, state_.DamageZoneFlags, along), 0);
    EXPECT_FLOAT_EQ(point.z, -1.0f);
    // The ray still passes through zone 0 first, but its flag is 0, so the zone behind it is
    // reported.
    state_.DamageZoneFlags = {0, 1};
    EXPECT_EQ(model_->IntersectRayDamageZones(point, state_.DamageZoneFlags, along), 1);
    // A zone past the end of the flags counts as disabled.
    EXPECT_EQ(model_->IntersectRayDamageZones(point, {0}, along), -1);

    std::vector<models::Model::DamageZoneHit> hits;
    // The sphere reaches from z = 0.5 to 4.5. Zone 0 ends at 1 and zone 1 begins at 4, each 1.5
    // from the centre and so within the radius of 2. The reported point is the one on the box
    // nearest to the centre.
    model_->CollectDamageZoneHits(hits, {1, 1}, {0, 0, 2.5f}, 2.0f);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].Zone, 0);
    EXPECT_EQ(hits[1].Zone, 1);
    EXPECT_FLOAT_EQ(hits[0].Point.z, 1.0f);
    // The sphere lies inside the disabled zone 1 and far from zone 0. The list still holds two
    // hits from before, so the call must clear it.
    model_->CollectDamageZoneHits(hits, {1, 0}, {0, 0, 5}, 0.5f);
    EXPECT_TRUE(hits.empty());
}

} // namespace
