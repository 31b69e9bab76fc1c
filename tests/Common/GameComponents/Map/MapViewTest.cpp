// The map's views: which leaves and objects a camera sees, when an update runs in full, the
// view's footprint on the ground and the shadow camera fitted around it.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/Engine/Light.h"
#include "Common/GameComponents/Map/BasePatch.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapCamera.h"
#include "FlatTestPatch.h"
#include "MapObjectFake.h"
#include "MapTestSupport.h"
#include "ReliefTestPatches.h"
#include "Support/MapFolderFixture.h"
#include "Support/TempDir.h"
#include "ViewTestSupport.h"

namespace {

using map::GameMap;
using map::MapLeaf;
using map_test::FakeMapObject;
using map_test::FakeMapObjectPtr;

std::vector<std::int32_t> ViewIds(const objects::MapObjectList& list) {
    std::vector<std::int32_t> ids;
    for (const map::MapObjectPtr& object : list)
        ids.push_back(object->Id);
    return ids;
}

// The map folder fixture (64 m in 8 x 8 leaves of 8 m; leaf 26 a relief at 10 m over
// x, z in 0..8, the other leaves sea) in a map of the test's own, and a camera with a view.
class MapViewTest : public ::testing::Test {
protected:
    MapViewTest() {
        map_test::EnsureRegistered();
        testing_support::MakeMapFolder(dir_.Path());
        map_ = std::make_unique<GameMap>();
        map_->Load(poly::CreateDiskContext(dir_.Path().wstring() + L"/"));
        cache_ = &map_->GetCache(map_->AddCache(camera_));
    }
    ~MapViewTest() override { map_.reset(); }

    void LookDown(float x, float z, float height, float half) {
        map_test::LookDown(camera_, x, z, height, half);
    }
    MapLeaf& Leaf(std::int32_t index) { return map_->GetPatchTree().GetLeaf(index); }
    std::vector<std::int32_t> VisibleIndices() {
        std::vector<std::int32_t> indices;
        for (const MapLeaf* leaf : cache_->VisibleLeaves)
            indices.push_back(map_->GetLeafIndex(*leaf));
        return indices;
    }
    FakeMapObjectPtr Place(std::int32_t category, std::int32_t id, const math::vec3& at,
                           std::uint32_t flags = 0) {
        FakeMapObjectPtr object(new FakeMapObject(category, id, flags));
        object->At(at);
        map_->RegisterObject(object);
        return object;
    }

    map_test::ScopedMapParameters parameters_;
    map_test::ScopedNullObject null_;
    testing_support::TempDir dir_;
    std::unique_ptr<GameMap> map_;
    map::MapCamera camera_;
    map::ViewCache* cache_ = nullptr;
};

TEST_F(MapViewTest, AFullUpdateCountsTheLeavesInViewOnlyWhenTheCameraMoved) {
    LookDown(4.0f, 4.0f, 40.0f, 2.0f);
    EXPECT_TRUE(map_->UpdateView(*cache_));
    EXPECT_EQ(VisibleIndices(), std::vector<std::int32_t>{26});
    EXPECT_EQ(map_->GetVisibleLeaves(), cache_->VisibleLeaves);
    EXPECT_EQ(Leaf(26).ViewCount, 1);
    EXPECT_EQ(Leaf(26).State, map::StateResident);
    EXPECT_TRUE(Leaf(26).Patch);
    EXPECT_FALSE(camera_.IsChanged(false)) << "the update took the camera's change";

    // Unmoved: nothing is counted again.
    EXPECT_FALSE(map_->UpdateView(*cache_));
    EXPECT_EQ(Leaf(26).ViewCount, 1);

    // Over the corner leaf 0 (x -32..-24, z 24..32): leaf 26 is no longer counted but stays
    // resident until an unload pass.
    LookDown(-28.0f, 28.0f, 40.0f, 2.0f);
    EXPECT_TRUE(map_->UpdateView(*cache_));
    EXPECT_EQ(VisibleIndices(), std::vector<std::int32_t>{0});
    EXPECT_EQ(Leaf(26).ViewCount, 0);
    EXPECT_EQ(Leaf(0).ViewCount, 1);
    EXPECT_EQ(Leaf(26).State, map::StateResident);
    map_->UpdatePatches();
    EXPECT_EQ(Leaf(26).State, map::StateUnloadPending);
    EXPECT_EQ(Leaf(0).State, map::StateResident);
    EXPECT_EQ(map_->GetFlags() & (map::MapRenderCacheStale | map::MapGrassCacheStale), 0u)
        << "the render cache was rebuilt for the leaf that left";
}

TEST_F(MapViewTest, TheViewsObjectListsHoldOneViewReferenceEach) {
    // Object leaves are 32 m: the view over leaf 0 sees the one of x < 0, z > 0.
    const FakeMapObjectPtr unit = Place(0, 4, {-20, 0, 20});
    const FakeMapObjectPtr house = Place(4, 2, {-10, 0, 10});
    const FakeMapObjectPtr tree = Place(6, 1, {-25, 0, 25});
    const FakeMapObjectPtr away = Place(0, 3, {20, 0, -20});
    const FakeMapObjectPtr fogged = Place(1, 5, {20, 0, -20}, objects::object_flags::kFogged);

    LookDown(-28.0f, 28.0f, 40.0f, 2.0f);
    ASSERT_TRUE(map_->UpdateView(*cache_));
    EXPECT_EQ(cache_->ObjectLeaves.size(), 1u);
    EXPECT_EQ(cache_->ChangedObjectLeaves, cache_->ObjectLeaves) << "all of them entered";
    EXPECT_EQ(ViewIds(cache_->StaticObjects), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(ViewIds(cache_->DynamicObjects), (std::vector<std::int32_t>{4, 5}))
        << "units of the leaves in view, and every fogged object";
    for (const FakeMapObjectPtr& seen : {unit, house, tree, fogged})
        EXPECT_EQ(seen->ViewReferences, 1) << seen->Id;
    EXPECT_EQ(away->ViewReferences, 0);
    EXPECT_EQ(map_->GetFlags() & (map::MapStaticListsStale | map::MapDynamicListsStale), 0u);

    // Stale lists (as a moved or removed object leaves them) are rebuilt by an update of an
    // unmoved camera.
    const FakeMapObjectPtr added = Place(3, 7, {-30, 0, 30});
    map_->SetFlags(map::MapStaticListsStale);
    EXPECT_FALSE(map_->UpdateView(*cache_));
    EXPECT_EQ(ViewIds(cache_->StaticObjects), (std::vector<std::int32_t>{1, 2, 7}));
    EXPECT_EQ(house->ViewReferences, 1) << "still one reference after the rebuild";
    EXPECT_EQ(added->ViewReferences, 1);

    // Over the opposite corner: the first object leaf left, the other entered.
    LookDown(28.0f, -28.0f, 40.0f, 2.0f);
    ASSERT_TRUE(map_->UpdateView(*cache_));
    EXPECT_EQ(cache_->ChangedObjectLeaves.size(), 2u);
    EXPECT_EQ(ViewIds(cache_->StaticObjects), std::vector<std::int32_t>{});
    EXPECT_EQ(ViewIds(cache_->DynamicObjects), (std::vector<std::int32_t>{3, 5}));
    EXPECT_EQ(unit->ViewReferences, 0);
    EXPECT_EQ(house->ViewReferences, 0);
    EXPECT_EQ(away->ViewReferences, 1);
    EXPECT_EQ(fogged->ViewReferences, 1);

    // Clearing the views lets go of their objects.
    map_->ClearCaches();
    EXPECT_EQ(away->ViewReferences, 0);
    EXPECT_EQ(fogged->ViewReferences, 0);
}

TEST_F(MapViewTest, AStoredViewGetsTheResourcesOfItsDebugBatchOnce) {
    const map::DebugShapeBatch& shapes = cache_->DebugShapes;
    ASSERT_EQ(1u, shapes.GetLineMeshes().size());
    ASSERT_EQ(1u, shapes.GetPointMeshes().size());
    cache_->DebugShapes.AddCircle(1.0f, 0xFFFFFFFF, math::vec3());
    // The same camera again keeps its view and what it collected.
    EXPECT_EQ(cache_, &map_->GetCache(map_->AddCache(camera_)));
    EXPECT_EQ(16u, shapes.GetLineMeshes()[0].GetVertexBuffer().GetSize());
}

TEST_F(MapViewTest, TheEditorUpdateRunsInFullWhenForcedAndTakesTheFlag) {
    LookDown(4.0f, 4.0f, 40.0f, 2.0f);
    ASSERT_TRUE(map_->UpdateEditorView(*cache_));
    ASSERT_TRUE(Leaf(26).Patch);
    EXPECT_EQ(Leaf(26).State, map::StateResident);

    map_->SetFlags(map::MapForceEditorUpdate);
    EXPECT_FALSE(map_->UpdateView(*cache_)) << "the play view ignores the editor's flag";
    EXPECT_TRUE(map_->GetFlags() & map::MapForceEditorUpdate);
    EXPECT_TRUE(map_->UpdateEditorView(*cache_));
    EXPECT_FALSE(map_->GetFlags() & map::MapForceEditorUpdate);
    EXPECT_EQ(Leaf(26).ViewCount, 1) << "counted once, the previous count released";
    EXPECT_FALSE(map_->UpdateEditorView(*cache_));
}

TEST_F(MapViewTest, TheFootprintLiesOnTheGroundTheViewMeets) {
    // Ground at 10 m over the corner leaf 0 (x -32..-24, z 24..32), resident already: all
    // nine rays meet it, the far corners at the view's half width.
    MapLeaf& ground = Leaf(0);
    ground.Patch = std::make_unique<map_test::FlatTestPatch>(10.0f);
    ground.State = map::StateResident;
    LookDown(-28.0f, 28.0f, 40.0f, 2.0f);
    ASSERT_TRUE(map_->UpdateView(*cache_));
    const map::ViewFootprint& footprint = cache_->Footprint;
    for (const math::vec3& hit : footprint.Hits) {
        EXPECT_NEAR(hit.y, 10.0f, 1e-3f);
        EXPECT_LE(std::fabs(hit.x + 28.0f), 2.0f + 1e-3f);
        EXPECT_LE(std::fabs(hit.z - 28.0f), 2.0f + 1e-3f);
    }
    for (const math::vec3& corner : footprint.Corners) {
        EXPECT_NEAR(corner.y, 10.0f, 1e-3f);
        EXPECT_NEAR(std::fabs(corner.x + 28.0f), 2.0f, 1e-3f);
        EXPECT_NEAR(std::fabs(corner.z - 28.0f), 2.0f, 1e-3f);
    }
    // The in-between rays run between the corner rays: ray 6 halfway from 2 to 3.
    const math::vec3 between = (footprint.Hits[2] + footprint.Hits[3]) * 0.5f;
    EXPECT_NEAR(footprint.Hits[6].x, between.x, 1e-3f);
    EXPECT_NEAR(footprint.Hits[6].z, between.z, 1e-3f);

    // Off the map the rays meet the sea level instead.
    LookDown(200.0f, 200.0f, 40.0f, 2.0f);
    ASSERT_TRUE(map_->UpdateView(*cache_));
    for (const math::vec3& hit : footprint.Hits) {
        EXPECT_NEAR(hit.y, 0.0f, 1e-3f);
        EXPECT_NEAR(hit.x, 200.0f, 3.0f);
    }

    // Looking up meets neither: every point keeps its value.
    const map::ViewFootprint before = footprint;
    camera_.SetView(math::vec3(200, 40, 200), math::vec3(0, 1, 0), math::vec3(0, 0, 1));
    ASSERT_TRUE(map_->UpdateView(*cache_));
    for (int i = 0; i < map::ViewFootprint::kRayCount; ++i)
        EXPECT_EQ(footprint.Hits[i], before.Hits[i]) << i;
    for (int i = 0; i < map::ViewFootprint::kCornerCount; ++i)
        EXPECT_EQ(footprint.Corners[i], before.Corners[i]) << i;
}

TEST_F(MapViewTest, TheFootprintAndTheCameraTargetMeetARelief) {
    // A hill over the corner leaf 0 (x -32..-24, z 24..32): 14 m over its centre, 10 m at its
    // edges, resident; the leaf and the nodes above it span its heights, as a save leaves
    // them.
    MapLeaf& hill = Leaf(0);
    hill.Box.Origin.y = 12.0f;
    hill.Box.Size.y = 2.0f;
    map_->GetPatchTree().PropagateHeight(map_->GetPatchTree().GetFirstLeaf());
    std::unique_ptr<map::ReliefPatch> patch = map_test::MakeReliefPatch(
        hill.Box, [](float x, float z) { return x == -28.0f && z == 28.0f ? 14.0f : 10.0f; });
    const map::ReliefPatch& relief = *patch;
    hill.Patch = std::move(patch);
    hill.State = map::StateResident;
    const auto expectOnTheHill = [&](const math::vec3& point) {
        float ground = 0.0f;
        ASSERT_TRUE(relief.GetBaseHeight(point, ground));
        EXPECT_NEAR(point.y, ground, 1e-3f);
        EXPECT_GT(point.y, 10.5f) << "on the slopes, not the hill's foot or the sea";
    };

    LookDown(-28.0f, 28.0f, 40.0f, 2.0f);
    ASSERT_TRUE(map_->UpdateView(*cache_));
    for (const math::vec3& hit : cache_->Footprint.Hits) {
        SCOPED_TRACE(::testing::Message() << hit.x << ", " << hit.y << ", " << hit.z);
        expectOnTheHill(hit);
    }

    // Looking at the west slope from afar: the slope, not the default ground plane at 3 m.
    camera_.SetView(math::vec3(-40, 18, 28), math::Normalized(math::vec3(1, -0.5f, 0)),
                    math::vec3(0, 1, 0));
    camera_.Update();
    const math::vec3 target = map_->PickCameraTarget(camera_);
    expectOnTheHill(target);
    EXPECT_LT(target.x, -28.0f);
    EXPECT_NEAR(target.z, 28.0f, 1e-3f);
}

TEST(MapViewLight, TheShadowCameraIsFittedAroundTheFootprintAndTheViewsHeights) {
    // A footprint of 40 m along x and 10 m along z, under a light straight down.
    map::ViewFootprint footprint;
    for (int i = 0; i < map::ViewFootprint::kRayCount; ++i)
        footprint.Hits[i] =
            math::vec3(i % 2 == 0 ? -20.0f : 20.0f, 7.0f, i % 3 == 0 ? 3.0f : -7.0f);
    render::DirLight light;
    light.Dir = math::vec3(0, -1, 0);
    light.UpdateOrientation();
    const float alongX = std::fabs(light.Right.x) > 0.5f ? 40.0f : 10.0f;
    const float alongZ = 50.0f - alongX;

    struct Case {
        const char* name;
        float low, high;
        float focusY, depthRange;
    };
    const Case cases[] = {
        // Depth 3 between the heights, plus the fixed margin of 50.
        {"the view's heights", 1.0f, 4.0f, 2.5f, 53.0f},
        // No object leaf in view: the hit points' own heights, a depth of 0.
        {"no heights", math::MAX_FLOAT, -math::MAX_FLOAT, 7.0f, 50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        footprint.FitLightCamera(light, c.low, c.high);
        EXPECT_NEAR(light.Focus.x, 0.0f, 1e-3f);
        EXPECT_NEAR(light.Focus.y, c.focusY, 1e-3f);
        EXPECT_NEAR(light.Focus.z, -2.0f, 1e-3f);
        EXPECT_NEAR(light.ShadowWidth, alongX + 10.0f, 1e-3f);
        EXPECT_NEAR(light.Height, alongZ + 10.0f, 1e-3f);
        EXPECT_NEAR(light.ShadowDepthRange, c.depthRange, 1e-3f);
    }
}

} // namespace
