// The soldier's body by posture: its centre, the height shots aim at, the point above its head
// and what a ray hits, standing, crawling and in a trench; and its placement on a carrying
// surface.
#include <cmath>
#include <cstring>

#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "Common/GameComponents/Map/DebugShapeBatch.h"
#include "SoldierWorld.h"

#include <gtest/gtest.h>

namespace {

using objects::Soldier;
using soldier_testing::SoldierWorld;

// Checks where a soldier's body is for aiming, ray hits, sight and drawing, as posture, a trench
// or a carrying surface changes it. The constructor gives the trooper's model one damage zone for
// each posture, and the expected heights in the tests derive from these boxes. Ray tests first
// copy the current placement into the drawn transformation, as no tick runs to do it. The ground
// lies at height 0, so heights can be compared directly.
class SoldierGeometry : public SoldierWorld {
protected:
    SoldierGeometry() {
        // Standing 2 high, sitting 1.2, lying 0.4; the zones in model order.
        std::vector<models::DamageZone>& zones = TrooperDesc().GetModel()->DamageZones;
        // A box is given by its centre and half its size: a centre at 1.0 with a half height of
        // 1.0 reaches from 0 to 2. All three boxes rest on the ground, so changing one height
        // means changing both numbers.
        zones[0].Box = math::box({0.0f, 1.0f, 0.0f}, {0.3f, 1.0f, 0.3f});
        zones[1].Box = math::box({0.0f, 0.6f, 0.0f}, {0.3f, 0.6f, 0.3f});
        zones[2].Box = math::box({0.0f, 0.2f, 0.0f}, {0.8f, 0.2f, 0.3f});
    }
    // The soldier drawn where he stands.
    static void DrawnInPlace(Soldier& soldier) {
        objects::RenderTransformation& drawn = soldier.CurrentUnitStateRef().RenderTransform;
        drawn.MatrixRef() = soldier.CurrentState().Transformation.GetMatrix();
        // The matrix was written directly, so the values kept beside it have to be brought in line
        // afterwards.
        drawn.UpdateFromMatrix();
    }
    static void ExpectNear(const math::vec3& actual, const math::vec3& expected) {
        EXPECT_NEAR(actual.x, expected.x, 1e-4f);
        EXPECT_NEAR(actual.y, expected.y, 1e-4f);
        EXPECT_NEAR(actual.z, expected.z, 1e-4f);
    }
};

TEST_F(SoldierGeometry, TheBodyFollowsThePostureAndARayMeetsOnlyThePostureZone) {
    struct Case {
        std::int32_t posture;
        float centre;
        float target;
        float overhead;
        bool chestShotHits; // a level ray 1.5 above the ground
    };
    // The columns follow from the zone's height: the centre is half of it, the target height nine
    // tenths and the overhead point 0.5 above the top. Sitting, 1.2 high, gives 0.6, 1.08 and 1.7.
    // The level ray at 1.5 passes over all but the standing body.
    const Case cases[] = {
        {Soldier::MP_Running, 1.0f, 1.8f, 2.5f, true},
        {Soldier::MP_Sitting, 0.6f, 1.08f, 1.7f, false},
        {Soldier::MP_Crawling, 0.2f, 0.36f, 0.9f, false},
    };
    auto soldier = Trooper();
    const math::vec3 at = soldier->GetPosition();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.posture);
        soldier->SetMovementPosture(c.posture);
        EXPECT_NEAR(soldier->GetBoundingCenter().y, c.centre, 1e-4f);
        EXPECT_NEAR(soldier->GetTargetHeight(), c.target, 1e-4f);
        ExpectNear(soldier->GetOverheadPoint(), at + math::vec3(0, c.overhead, 0));
        DrawnInPlace(*soldier);
        math::vec3 point;
        const math::ray chest(at + math::vec3(-10, 1.5f, 0), {1, 0, 0});
        EXPECT_EQ(soldier->HitTest(chest, point), c.chestShotHits);
        const math::ray knee(at + math::vec3(-10, 0.1f, 0), {1, 0, 0});
        ASSERT_TRUE(soldier->IntersectRay(knee, point));
        // The reported point is on the body's axis, 0.2 above the feet, in each posture; it is not
        // the spot where the ray at 0.1 enters the box.
        ExpectNear(point, at + math::vec3(0, 0.2f, 0));
        // Five units to the side the ray misses, since each box reaches only 0.3 that way.
        EXPECT_FALSE(soldier->HitTest(math::ray(at + math::vec3(-10, 0.1f, 5), {1, 0, 0}), point));
    }
}

TEST_F(SoldierGeometry, InATrenchTheBodyIsRaisedAndTheEyeLooksOverTheRim) {
    auto soldier = Trooper();
    const math::vec3 ground = soldier->GetPosition();
    const math::vec3 eyeOutside = soldier->GetEyePosition();
    boost::intrusive_ptr<objects::Trench> trench(new objects::Trench());
    soldier->SetContainer(trench);
    ASSERT_TRUE(soldier->IsInTrench());
    // Standing 1.5 deep.
    const math::vec3 inside = ground - math::vec3(0, 1.5f, 0);
    soldier->CurrentStateRef().Transformation.SetPosition(inside);
    DrawnInPlace(*soldier);
    // The centre is measured from the feet, so it stays 1.8 although the soldier now stands 1.5
    // below the ground.
    EXPECT_NEAR(soldier->GetBoundingCenter().y, 1.8f, 1e-4f) << "the zone's 1.0 raised by 0.8";
    math::vec3 point;
    ASSERT_TRUE(soldier->HitTest(math::ray(inside + math::vec3(-10, 1, 0), {1, 0, 0}), point));
    // The ray runs 1.0 above the feet, but the point comes back at the raised centre, 1.8.
    ExpectNear(point, inside + math::vec3(0, 1.8f, 0));
    // The desc's box is centred on the feet: the eye would be under the ground.
    ExpectNear(soldier->GetEyePosition(), ground + math::vec3(0, 0.2f, 0));
    soldier->ClearContainer();
    ExpectNear(eyeOutside, ground);
}

TEST_F(SoldierGeometry, OnACarryingSurfaceHeStandsOnTheHigherOfGroundAndPlane) {
    struct Case {
        const char* name;
        float plane;
        float height;
    };
    // The greater of plane and ground wins: 3.0 against 0 gives 3.0, and -5.0 against 0 gives 0.
    const Case cases[] = {{"a deck above the ground", 3.0f, 3.0f},
                          {"a surface under the ground", -5.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto soldier = Trooper();
        const math::vec3 at = soldier->GetPosition();
        soldier->SetMovementPosture(Soldier::MP_Crawling);
        soldier->GameObjectFlags |= objects::object_flags::kPlacementRenderPending;
        math::mat4x4 offset;
        offset.SetTranslation({0.0f, 0.5f, 0.0f});
        soldier->PlaceRenderTransform(math::plane({0, c.plane, 0}, {0, 1, 0}), offset);
        EXPECT_NEAR(soldier->NextState().Transformation.GetPosition().y, c.height, 1e-4f);
        const math::mat4x4& drawn = soldier->NextUnitState().RenderTransform.GetMatrix();
        // The offset goes into the drawn matrix only: on the deck the state stays at 3.0 while the
        // soldier is drawn at 3.5.
        ExpectNear(drawn.GetTranslation(), {at.x, c.height + 0.5f, at.z});
        EXPECT_NEAR(drawn(1, 1), 1.0f, 1e-4f) << "upright";
        // This world has no terrain patches: no precise ground, so the drawn placement is
        // the state's, and the request for one stays.
        EXPECT_TRUE(soldier->GameObjectFlags & objects::object_flags::kPlacementRenderPending);
    }
}

TEST_F(SoldierGeometry, AHaltedSoldierShowsAYellowBoxWhenBoxesAreDrawn) {
    auto soldier = Trooper();
    auto lineVertices = [&soldier](std::uint32_t movingFlags) -> std::size_t {
        soldier->MovingFlags = movingFlags;
        // A fresh batch for each call keeps the counts of two calls from adding up.
        map::DebugShapeBatch batch;
        soldier->RenderDebugInfo(batch);
        return batch.GetLineMeshes().empty() ? 0u
                                             : batch.GetLineMeshes()[0].GetVertexBuffer().GetSize();
    };
    objects::DebugFlags() = objects::debug_flags::kDrawBoxes;
    const std::size_t moving = lineVertices(0);
    const std::size_t halted = lineVertices(objects::moving_flags::kSuspended);
    ASSERT_EQ(halted, moving + 8) << "the eight corners of the box";
    map::DebugShapeBatch batch;
    // The soldier is still suspended from the last call of the lambda, so this batch contains the
    // halted box too.
    soldier->RenderDebugInfo(batch);
    std::uint32_t colour = 0;
    // The box's vertices come after those a moving soldier draws, so the index equal to that count
    // is its first corner. The colour follows the position's three floats, at byte 12.
    std::memcpy(&colour, batch.GetLineMeshes()[0].GetVertexBuffer().GetVertex(moving) + 12, 4);
    EXPECT_EQ(colour, 0xFFFFFF00u);
    // The debug flags are global: they are cleared to show that even a halted soldier then draws
    // nothing, and so that later tests start without boxes.
    objects::DebugFlags() = 0;
    EXPECT_EQ(lineVertices(objects::moving_flags::kSuspended), 0u);
}

} // namespace
