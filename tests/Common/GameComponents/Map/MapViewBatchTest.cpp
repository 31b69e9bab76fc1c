// What each view of the map draws of itself: its standing objects' instanced model parts in
// its own batch, rebuilt with the object lists; its debug shapes, rewound at each full update;
// and the decals placed while running, cut in budgeted steps between full updates. Over the
// map folder fixture on the console back end with instance streams in memory.
#include <filesystem>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../Models/InstancingTestSupport.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/Engine/EngineTestSupport.h"
#include "Common/Engine/Texture.h"
#include "Common/GameComponents/Map/Decal.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapCamera.h"
#include "Common/GameComponents/Map/MapRenderCache.h"
#include "Common/GameComponents/Models/InstancingManager.h"
#include "Common/GameComponents/Models/ModelEffectInstance.h"
#include "MapTestSupport.h"
#include "ShownMapObject.h"
#include "Support/MapFolderFixture.h"
#include "Support/TempDir.h"
#include "ViewTestSupport.h"

namespace {

using map::GameMap;
using map::ViewCache;

using ShownObject = map_test::ShownMapObject;
using ShownObjectPtr = map_test::ShownMapObjectPtr;

// The map folder fixture (64 m in leaves of 8 m; object leaves of 32 m) with three houses of
// one model and a tree of another in the object leaf of x < 0, z > 0, a unit of the house
// model beside them, and a house in the opposite object leaf.
class MapViewBatchTest : public ::testing::Test {
protected:
    MapViewBatchTest() {
        map_test::EnsureRegistered();
        testing_support::MakeMapFolder(dir_.Path());
        map_ = std::make_unique<GameMap>();
        map_->Load(poly::CreateDiskContext(dir_.Path().wstring() + L"/"));
        view_ = &map_->GetCache(map_->AddCache(camera_));
        const auto house = instancing_test::RigidModel({{}}, L"house");
        const auto tree = instancing_test::RigidModel({{1, 0.25f}}, L"tree");
        for (const math::vec3& at :
             {math::vec3(-10, 0, 10), math::vec3(-20, 0, 20), math::vec3(-25, 0, 5)})
            houses_.push_back(Place(4, house, at));
        tree_ = Place(6, tree, {-15, 0, 15});
        unit_ = Place(0, house, {-12, 0, 12});
        away_ = Place(4, house, {20, 0, -20});
    }
    ~MapViewBatchTest() override { map_.reset(); }

    ShownObjectPtr Place(std::int32_t category, const boost::intrusive_ptr<models::Model>& model,
                         const math::vec3& at) {
        ShownObjectPtr object(new ShownObject(category, ++lastId_, model, at));
        map_->RegisterObject(object);
        return object;
    }
    void LookAtHouses(map::MapCamera& camera) {
        map_test::LookDown(camera, -28.0f, 28.0f, 40.0f, 2.0f);
    }
    void LookAway(map::MapCamera& camera) {
        map_test::LookDown(camera, 28.0f, -28.0f, 40.0f, 2.0f);
    }
    // No view holds the object, no batch draws it.
    static void ExpectOutOfView(const ShownObject& object) {
        EXPECT_EQ(object.ViewReferences, 0) << object.Id;
        EXPECT_FALSE(object.Instance().IsBatched()) << object.Id;
        EXPECT_EQ(object.Instance().GetBatchMesh(), nullptr) << object.Id;
    }
    // The one batch the houses make in a view: its instance count.
    static std::size_t HouseBatch(const ViewCache& view) {
        if (view.Batch.GetActiveMeshCount() != 1) return 0;
        return view.Batch.GetActiveMesh(0).GetInstances().Size();
    }

    engine_test::ProcessRenderer renderer_{new instancing_test::StreamingConsoleRenderer};
    map_test::ScopedMapParameters parameters_;
    map_test::ScopedNullObject null_;
    testing_support::TempDir dir_;
    std::unique_ptr<GameMap> map_;
    map::MapCamera camera_;
    ViewCache* view_ = nullptr;
    std::int32_t lastId_ = 0;
    std::vector<ShownObjectPtr> houses_;
    ShownObjectPtr tree_, unit_, away_;
};

TEST_F(MapViewBatchTest, HousesComingIntoViewShareOneBatchAndLeaveItWhenTheyGo) {
    LookAtHouses(camera_);
    ASSERT_TRUE(map_->UpdateView(*view_));
    ASSERT_EQ(view_->StaticObjects.size(), 4u);
    EXPECT_EQ(HouseBatch(*view_), 3u) << "one batch of the houses' model";
    ASSERT_EQ(view_->Batch.GetProxies().size(), 1u);
    EXPECT_EQ(view_->Batch.GetProxies()[0]->GetGroups().Size(), 2u)
        << "the tree's other material opened a group of its own";
    for (const ShownObjectPtr& house : houses_) {
        EXPECT_EQ(house->ViewReferences, 1);
        EXPECT_EQ(house->Drawn, 1);
        EXPECT_TRUE(house->Instance().IsBatched());
    }
    EXPECT_FALSE(tree_->Instance().IsBatched()) << "a batch of one is drawn singly";
    EXPECT_EQ(unit_->Drawn, 0) << "units are not drawn into the batch";
    EXPECT_EQ(away_->Drawn, 0);

    // Stale lists are built again with the same camera: each house once in the batch.
    map_->SetFlags(map::MapStaticListsStale);
    EXPECT_FALSE(map_->UpdateView(*view_));
    EXPECT_EQ(HouseBatch(*view_), 3u);
    for (const ShownObjectPtr& house : houses_)
        EXPECT_EQ(house->ViewReferences, 1);

    // Over the other corner: the houses' references go and the lone house makes no batch.
    LookAway(camera_);
    ASSERT_TRUE(map_->UpdateView(*view_));
    EXPECT_EQ(view_->Batch.GetActiveMeshCount(), 0u);
    for (const ShownObjectPtr& house : houses_)
        ExpectOutOfView(*house);
    EXPECT_EQ(away_->ViewReferences, 1);
    EXPECT_EQ(away_->Drawn, 1);
}

TEST_F(MapViewBatchTest, EachOfTwoViewsOfOneLeafHoldsItsHousesOnceAndClearingEmptiesBoth) {
    map::MapCamera second;
    ViewCache& other = map_->GetCache(map_->AddCache(second));
    LookAtHouses(camera_);
    LookAtHouses(second);
    ASSERT_TRUE(map_->UpdateView(*view_));
    EXPECT_EQ(HouseBatch(*view_), 3u);
    ASSERT_TRUE(map_->UpdateView(other));
    EXPECT_EQ(HouseBatch(other), 3u);
    // A model state is drawn by one batch at a time: the last view built takes the houses
    // over, and the first one's batch lets them go instead of reaching them twice.
    ASSERT_EQ(view_->Batch.GetActiveMeshCount(), 1u);
    EXPECT_TRUE(view_->Batch.GetActiveMesh(0).GetInstances().Empty());
    for (const ShownObjectPtr& house : houses_)
        EXPECT_EQ(house->Instance().GetBatchMesh(), &other.Batch.GetActiveMesh(0));
    for (const ShownObjectPtr& house : houses_)
        EXPECT_EQ(house->ViewReferences, 2);
    ASSERT_FALSE(view_->VisibleLeaves.empty());
    EXPECT_EQ(view_->VisibleLeaves[0]->ViewCount, 2);

    map_->ClearCaches();
    for (const ShownObjectPtr& house : houses_)
        ExpectOutOfView(*house);
    EXPECT_EQ(tree_->ViewReferences, 0);
    EXPECT_EQ(unit_->ViewReferences, 0);
    for (std::int32_t i = 0; i < map_->GetPatchTree().GetLeafCount(); ++i)
        EXPECT_EQ(map_->GetPatchTree().GetLeaf(i).ViewCount, 0) << i;
    EXPECT_THROW(map_->GetCache(second.GetId()), common::failure);
}

TEST_F(MapViewBatchTest, AFullUpdateRewindsTheDebugShapesWhichThenStopGrowing) {
    const map::DebugShapeBatch& shapes = view_->DebugShapes;
    // 300 circles a frame: the first line mesh holds 256 of them, the rest go to a second.
    const auto overlays = [&] {
        for (int i = 0; i < 300; ++i)
            view_->DebugShapes.AddCircle(1.0f, 0xFFFFFFFF, math::vec3());
    };
    overlays();
    ASSERT_EQ(shapes.GetLineMeshes().size(), 2u);
    for (int frame = 0; frame < 100; ++frame) {
        // The camera moves a little every frame: each first update runs in full.
        map_test::LookDown(camera_, frame % 2 == 0 ? -28.0f : -27.0f, 28.0f, 40.0f, 2.0f);
        ASSERT_TRUE(map_->UpdateView(*view_));
        EXPECT_EQ(shapes.GetCurrentLineMesh(), 0u);
        EXPECT_EQ(shapes.GetLineMeshes()[0].GetVertexBuffer().GetSize(), 0u);
        overlays();
        EXPECT_FALSE(map_->UpdateView(*view_));
        EXPECT_EQ(shapes.GetCurrentLineMesh(), 1u) << "an update without change keeps them";
    }
    EXPECT_EQ(shapes.GetLineMeshes().size(), 2u);
    EXPECT_EQ(shapes.GetPointMeshes().size(), 1u);
}

TEST_F(MapViewBatchTest, PlacedDecalsAreCutAtAFullUpdateOrInStepsBetweenThem) {
    map_test::SteppingClock clock(400);
    map::DecalDesc desc;
    desc.TextureObject = new render::Texture();
    desc.SizeRange = math::vec2(1.0f, 4.0f);
    std::vector<std::unique_ptr<map::Decal>> decals;
    const auto queue = [&](const math::vec3& at, map::LeafVisibility visibility) -> map::Decal& {
        decals.push_back(std::make_unique<map::Decal>(&desc, at, 2.0f, 0.0f));
        const std::int32_t leaf = map_->GetLeafIndex(*map_->GetPatchTree().FindLeaf(at.x, at.z));
        map_->GetDecals().AddPending(*decals.back(), leaf, visibility);
        return *decals.back();
    };
    const auto cut = [](const map::Decal& decal) {
        return decal.Mesh.GetVertexBuffer().GetSize() > 0;
    };
    // Leaf 26 (x, z in 0..8) holds the fixture's relief, whose mesh the editor's view builds.
    const std::int32_t relief = map_->GetLeafIndex(*map_->GetPatchTree().FindLeaf(4, 4));
    map::Decal& first = queue({4, 0, 4}, map::LeafVisibility::Hidden);
    map::Decal& far = queue({-28, 0, 28}, map::LeafVisibility::Hidden);

    // The camera comes over the relief: its leaf's queued decal is cut at once.
    map_test::LookDown(camera_, 4.0f, 4.0f, 40.0f, 2.0f);
    ASSERT_TRUE(map_->UpdateEditorView(*view_));
    EXPECT_TRUE(cut(first));
    EXPECT_FALSE(cut(far));
    ASSERT_EQ(map_->GetDecals().LeafDecals(relief).Size(), 1u);

    // Placed in view while the camera rests: the steps are suspended, as the map loaded them.
    map::Decal& second = queue({5, 0, 3}, map::LeafVisibility::Visible);
    EXPECT_FALSE(map_->UpdateEditorView(*view_));
    EXPECT_FALSE(cut(second));

    map_->GetDecals().ResumePending();
    map_->GetDecals().SetPendingBudget(0.001f);
    EXPECT_FALSE(map_->UpdateEditorView(*view_));
    EXPECT_TRUE(cut(second));
    EXPECT_FALSE(cut(far)) << "the step ends at a hidden leaf after a visible one";
    EXPECT_EQ(map_->GetDecals().LeafDecals(relief).Size(), 2u);
    std::int32_t cached = 0;
    for (const auto& buffer : map_->GetRenderCache()->GetDecalBuffers())
        cached += buffer.Range.VertexCount;
    EXPECT_EQ(cached, static_cast<std::int32_t>(first.Mesh.GetVertexBuffer().GetSize() +
                                                second.Mesh.GetVertexBuffer().GetSize()))
        << "the first from the cache's rebuild, the second at once";
    EXPECT_FALSE(map_->UpdateEditorView(*view_));
    EXPECT_TRUE(map_->GetDecals().GetPending().empty());
}

} // namespace
