/*
 * Tests for the two placements a cannon has: the one it stands at, kept in its next state, and the
 * one it is drawn at. Helpers shape the cell or the ground under a point, move the gun and mark it
 * as changed, and the test then calls a single fitting method and compares the result.
 * FixPlacement settles height and slope, FixPlacementRender adds the precise ground and the
 * jitter, and DoUpdateAnimation adds the kick of a shot. Random draws and the clock are set by
 * hand so that the expected numbers can be worked out exactly.
 */
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "CannonWorld.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/BasePatch.h"
#include "Common/GameComponents/Map/GameMap.h"

#include <gtest/gtest.h>

// How a cannon stands and is drawn: on the cell along its slope or, towed, upright; on the
// precise ground with a jitter behind a moving tractor; shaken for five ticks by a shot.
namespace {

using cannon_testing::Cannon;
namespace of = objects::object_flags;

// Ground of one height over a whole leaf of the map.
class CannonGroundPatch : public map::BasePatch {
public:
    explicit CannonGroundPatch(float height) : height_(height) {}
    // Refuses and leaves the height untouched, so a height can come only from GetGroundHeight.
    bool GetPrecomputedHeight(const math::vec3&, float&) const override { return false; }
    bool GetGroundHeight(const math::vec3&, float& height) const override {
        height = height_;
        return true;
    }

private:
    float height_;
};

// Scaled to length 1 this is about (0.287, 0.958, 0), a tilt of nearly 17 degrees, far too much to
// pass for upright.
const math::vec3 kCannonSlope = math::Normalized(math::vec3{0.3f, 1.0f, 0.0f});

class CannonPlacement : public cannon_testing::CannonWorld {
protected:
    // The cell under the point: its height and its normal.
    void ShapeCell(const math::vec3& point, float height, const math::vec3& normal) {
        map::Cell& cell = *map_.GetGridMap().GetCellAtPoint(point);
        // Cell heights are whole hundredths in 16 bits: 1.0 is stored as 100, and heights above
        // 327.67 would not fit. Minimum and maximum are equal, so the cell is level apart from its
        // normal.
        cell.MinHeight = cell.MaxHeight = static_cast<std::int16_t>(std::lround(height * 100.0f));
        cell.Normal = normal;
    }
    // Ground at the height under the point, and the cell's terrain type.
    void PutGround(const math::vec3& point, float height, std::int32_t terrain) {
        map::MapLeaf* leaf = map_.GetPatchTree().FindLeaf(point.x, point.z);
        // The leaf owns its patch, so a patch put there earlier is destroyed. The leaf is then
        // marked resident so that its ground counts as loaded.
        leaf->Patch = std::make_unique<CannonGroundPatch>(height);
        leaf->State = map::StateResident;
        map_.GetGridMap().GetCellAtPoint(point)->TerrainTypeDecalCount =
            static_cast<std::uint16_t>(terrain);
    }
    // A placement of the gun to be fitted again at the point (y given).
    static void Move(Cannon& gun, const math::vec3& point) {
        objects::Transformation& place = gun.NextStateRef().Transformation;
        // Up vector and heading are carried over, so a change of slope found later comes from the
        // fitting and not from the move.
        place.Set(point, place.GetUp(), place.GetHeading());
        gun.MarkTransformChanged();
        gun.GameObjectFlags |= of::kPlacementRenderPending;
    }
    static const objects::Transformation& Placed(const Cannon& gun) {
        return gun.NextState().Transformation;
    }
};

struct StandCase {
    const char* what;
    bool towed;
    float startHeight;
    float cellHeight;
    float expectedHeight;
    bool expectSlope;
};

TEST_F(CannonPlacement, AFreeGunLiesAlongTheCellATowedOneStaysUpright) {
    // Inside a narrow band around the cell's height the gun keeps its own: 1.02 and 0.98 stay,
    // while 0.96 is pulled to 1.0. The edge of the band therefore lies between 0.02 and 0.04.
    const std::vector<StandCase> cases = {
        {"free, far from the cell", false, 5.0f, 1.0f, 1.0f, true},
        {"free, within the band", false, 1.02f, 1.0f, 1.02f, true},
        {"towed, far from the cell", true, 5.0f, 1.0f, 1.0f, false},
        {"towed, within the band", true, 0.98f, 1.0f, 0.98f, false},
        {"towed, just outside the band", true, 0.96f, 1.0f, 1.0f, false},
    };
    const math::vec3 here = CellPoint(2, 2);
    for (const StandCase& test : cases) {
        SCOPED_TRACE(test.what);
        ShapeCell(here, test.cellHeight, kCannonSlope);
        const auto gun = Gun(here);
        const auto tractor = Tractor(CellPoint(4, 4));
        if (test.towed) gun->SetParent(tractor);
        Move(*gun, {here.x, test.startHeight, here.z});
        gun->FixPlacement();
        EXPECT_NEAR(Placed(*gun).GetPosition().y, test.expectedHeight, 1e-5f);
        const math::vec3 up = Placed(*gun).GetUp();
        if (test.expectSlope) {
            // Both vectors have length 1, so a dot product of 1 means they point the same way.
            EXPECT_NEAR(math::Dot(up, kCannonSlope), 1.0f, 1e-5f);
        } else {
            EXPECT_NEAR(up.y, 1.0f, 1e-6f) << "upright whatever the slope";
        }
        // The crew sits on the gun wherever it went.
        for (const objects::GameObjectPtr& member : gun->Crew.Members)
            EXPECT_NEAR(member->NextState().Transformation.GetPosition().y,
                        Placed(*gun).GetPosition().y, 2.0f);
        gun->SetParent(nullptr);
        Remove(gun);
        Remove(tractor);
    }
}

// The cell lies at 1.0, so a height that stays at 5.0 proves the fitting was skipped. The pending
// mark must go all the same, or these guns would be tried again and again.
TEST_F(CannonPlacement, DeadAndFixedGunsAreNotFittedAgain) {
    const math::vec3 here = CellPoint(2, 2);
    ShapeCell(here, 1.0f, kCannonSlope);
    const auto dead = Gun(here);
    dead->GameObjectFlags |= of::kDead;
    Move(*dead, {here.x, 5.0f, here.z});
    dead->FixPlacement();
    EXPECT_EQ(Placed(*dead).GetPosition().y, 5.0f);
    EXPECT_FALSE(dead->GameObjectFlags & of::kPlacementRenderPending);

    const auto fixed = Gun(here);
    fixed->GameObjectFlags |= of::kFixedPlacement;
    Move(*fixed, {here.x, 5.0f, here.z});
    fixed->FixPlacement();
    EXPECT_EQ(Placed(*fixed).GetPosition().y, 5.0f);
    EXPECT_EQ(fixed->NextUnitState().RenderTransform.GetMatrix(), Placed(*fixed).GetMatrix())
        << "drawn where it stands";
    EXPECT_FALSE(fixed->GameObjectFlags & of::kPlacementRenderPending);
}

TEST_F(CannonPlacement, WithoutGroundTheDrawnPlacementWaits) {
    const math::vec3 here = CellPoint(2, 2);
    const auto gun = Gun(here);
    Move(*gun, {here.x, 3.0f, here.z});
    // No ground was put under the gun, so it is drawn where it stands, and the mark stays to let a
    // later call fit it.
    gun->FixPlacementRender();
    EXPECT_TRUE(gun->GameObjectFlags & of::kPlacementRenderPending) << "kept for later";
    EXPECT_EQ(gun->NextUnitState().RenderTransform.GetMatrix(), Placed(*gun).GetMatrix());
}

struct JitterCase {
    const char* what;
    float tractorSpeed;
    std::int32_t terrain;
    int detail;
    bool jitters;
};

TEST_F(CannonPlacement, BehindAMovingTractorTheGunJittersByTheGround) {
    const float reach = 0.1f / kGunRadius;
    // Jitter needs a moving tractor, a terrain with a shake factor and enough detail. The speed of
    // -2 shows that reversing counts as moving too.
    const std::vector<JitterCase> cases = {
        {"tractor standing", 0.0f, 0, 1, false},
        {"moving on terrain 1 (shake 1.5)", 2.0f, 1, 1, true},
        {"moving on terrain 2 (shake 0.2)", -2.0f, 2, 1, true},
        {"moving on terrain 9 (no shake)", 2.0f, 9, 1, false},
        {"moving on terrain 12 (none in the table)", 2.0f, 12, 1, false},
        {"moving at low detail", 2.0f, 1, 0, false},
    };
    const math::vec3 here = CellPoint(2, 2);
    for (const JitterCase& test : cases) {
        SCOPED_TRACE(test.what);
        PutGround(here, 2.0f, test.terrain);
        const auto gun = Gun(here);
        const auto tractor = Tractor(CellPoint(2, 3));
        // The speed goes into the tractor's current state, as no ApplyChanges follows that would
        // carry it over from the next one.
        tractor->CurrentUnitStateRef().CurrentSpeed = test.tractorSpeed;
        gun->SetParent(tractor);
        const cannon_testing::ScopedDetail detail(test.detail);
        math::RandomGenerator& random = math::GetPresentationRandom();
        random.SetState(77);
        // A second generator with the same seed repeats the draws made by the gun, so the jitter
        // can be predicted exactly.
        math::RandomGenerator expected(77);
        const float shake = objects::GetTerrainRockFactor(test.terrain);
        // Turned, so that the drawn placement is built anew with the up vector drawn.
        gun->NextStateRef().Transformation.SetAngle(0.5f);
        Move(*gun, {here.x, 0.0f, here.z});
        gun->FixPlacementRender();
        EXPECT_FALSE(gun->GameObjectFlags & of::kPlacementRenderPending);
        const objects::RenderTransformation& drawn = gun->NextUnitState().RenderTransform;
        if (test.jitters) {
            // The order y, x, z matters, because each draw advances the generator. Swapping two of
            // them would give the values to the wrong axes.
            const float dy = expected.NextSignedFloat(reach) * shake;
            const float dx = expected.NextSignedFloat(reach) * shake;
            const float dz = expected.NextSignedFloat(reach) * shake;
            EXPECT_FLOAT_EQ(drawn.GetMatrix().GetTranslation().y, 2.0f + dy);
            // The up vector is compared as drawn, with y at exactly 1, so it is not normalized.
            EXPECT_EQ(drawn.GetUp(), (math::vec3{dx, 1.0f, dz}));
            EXPECT_EQ(random.GetState(), expected.GetState()) << "three draws";
        } else {
            EXPECT_FLOAT_EQ(drawn.GetMatrix().GetTranslation().y, 2.0f);
            EXPECT_NEAR(drawn.GetUp().y, 1.0f, 1e-6f);
            // Checked only where the terrain has a shake factor. On a terrain without one, draws
            // may be made and multiplied by 0, and the test leaves that open.
            if (shake != 0.0f) { EXPECT_EQ(random.GetState(), 77u) << "nothing drawn"; }
        }
        gun->SetParent(nullptr);
        Remove(gun);
        Remove(tractor);
    }
}

TEST_F(CannonPlacement, AShotShakesTheDrawnGunForFiveTicks) {
    const math::vec3 here = CellPoint(2, 2);
    const auto gun = Gun(here);
    SetTick(*gun, 30);
    gun->SyncRenderState();
    gun->CopyLeafState();
    gun->SetRockImpulse(-1, 0.2f);
    const std::int32_t shot = gun->Rocking.Tick;
    // The moments below are counted from this tick, and 0 would mean that no shot was recorded.
    ASSERT_NE(shot, 0);
    GameTimer& timer = GameTimer::Instance();
    const float tick = timer.GetSecondsPerTick();
    const math::mat4x4 still = gun->CurrentState().Transformation.GetMatrix();
    struct Moment {
        float seconds;
        bool moved;
    };
    // The wave is sin(2 pi t): nothing at 0 and at 0.5 s, the largest kick at a quarter.
    for (const Moment moment : {Moment{0.0f, false}, Moment{0.25f, true}, Moment{0.5f, false}}) {
        SCOPED_TRACE(moment.seconds);
        // Only the clock moves, while the gun's epoch stays. With a shot at tick 30 and ticks of
        // 0.1 s, the quarter second is a clock time of 3.25.
        timer.GetClock().SetTime(static_cast<float>(shot) * tick + moment.seconds);
        gun->DoUpdateAnimation(0.0f);
        const math::vec3 at = gun->GetRenderPlacement().GetTranslation();
        if (moment.moved) {
            // Back along its forward axis by a third and up by a half of radius x strength.
            const float kick = kGunRadius * 0.2f;
            EXPECT_NEAR(at.x, here.x - kick / 3.0f, 1e-4f);
            EXPECT_NEAR(at.y, here.y + kick / 2.0f, 1e-4f);
        } else {
            EXPECT_NEAR((at - still.GetTranslation()).Length(), 0.0f, 1e-4f);
        }
        EXPECT_TRUE(gun->RenderFlags & objects::render_flags::kApplied) << "drawn again next frame";
    }
    // Five ticks on the gun is drawn where it stands; at low detail at once.
    gun->NextStateRef().Epoch = shot + 5;
    timer.GetClock().SetTime(static_cast<float>(shot) * tick + 0.25f);
    // Set by hand, so that the check below shows the animation clearing it once the shaking is
    // over.
    gun->RenderFlags |= objects::render_flags::kApplied;
    gun->DoUpdateAnimation(0.0f);
    EXPECT_FALSE(gun->RenderFlags & objects::render_flags::kApplied);
    EXPECT_EQ(gun->GetRenderPlacement(), still);
    // Back at the tick of the shot the gun would shake again, which leaves the low detail as the
    // only reason for it to stand still.
    gun->NextStateRef().Epoch = shot;
    const cannon_testing::ScopedDetail low(0);
    gun->DoUpdateAnimation(0.0f);
    EXPECT_EQ(gun->GetRenderPlacement(), still) << "the interpolated state at detail 0";
}

} // namespace
