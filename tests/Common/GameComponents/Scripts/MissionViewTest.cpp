// The mission's view of its map: the view update with what follows a changed view (shadow
// camera, sound listener, unload pass), the camera's first placement with a picked target,
// the renderer's restore call collecting the view's objects again, and the map's render cache
// made by the first view update, not by the load.
#include "Common/GameComponents/Scripts/Mission.h"

#include <cmath>
#include <iterator>

#include <gtest/gtest.h>

#include "../Map/FlatTestPatch.h"
#include "../Map/MapObjectFake.h"
#include "../Map/MapTestSupport.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/Sound/SoundManager.h"
#include "Common/GameComponents/Map/BasePatch.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapRenderCache.h"
#include "Support/MapFolderFixture.h"
#include "Support/TempDir.h"

namespace {

using map_test::FakeMapObject;
using map_test::FakeMapObjectPtr;

// Counts the questions and refuses.
class MissionViewApprover : public map::UnloadApprover {
public:
    bool ApproveUnload(const map::MapLeaf&) override {
        ++asked;
        return false;
    }
    int asked = 0;
};

// The map fixture (64 m, leaf 26 a relief at 10 m over x, z 0..8) as the map of
// "Missions/Single/m", loaded by a mission, with a console renderer.
class MissionViewTest : public ::testing::Test {
protected:
    MissionViewTest() {
        map_test::EnsureRegistered();
        testing_support::MakeMapFolder(dir_ / "Media/Missions/Single/m");
        poly::InitFileSystem();
        poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                        dir_.Path().wstring() + L"/");
        renderer_ = CreateRenderer(render::ConsoleRendererKind);
        gameMap_.Clear();
        mission_ = std::make_unique<Mission>();
        mission_->SetFolder(SingleMission, L"m", false);
        mission_->LoadMap();
    }
    ~MissionViewTest() override {
        mission_->Reset();
        mission_.reset();
        gameMap_.Clear();
        DeleteRenderer();
    }

    // Straight down over (x, z) at 40 m, seeing 2 m around on the ground at 10 m.
    void LookDownAt(float x, float z) {
        map::MapCamera& camera = mission_->GetCamera();
        camera.SetPerspective(2.0f * std::atan(2.0f / 30.0f), 1.0f, 200.0f);
        camera.SetView(math::vec3(x, 40, z), math::vec3(0, -1, 0), math::vec3(0, 0, 1));
        camera.Update();
    }
    map::MapLeaf& Leaf(std::int32_t index) { return gameMap_.GetPatchTree().GetLeaf(index); }
    // Resident ground at 10 m that the map's rays meet.
    void PutGround(std::int32_t index) {
        Leaf(index).Patch = std::make_unique<map_test::FlatTestPatch>(10.0f);
        Leaf(index).State = map::StateResident;
    }

    map_test::ScopedMapParameters parameters_;
    testing_support::TempDir dir_;
    render::Renderer* renderer_ = nullptr;
    map::GameMap& gameMap_ = map::GameMap::Instance();
    std::unique_ptr<Mission> mission_;
};

TEST_F(MissionViewTest, AChangedViewFitsTheShadowCameraAndMovesTheListener) {
    PutGround(0);
    LookDownAt(-28.0f, 28.0f);
    ASSERT_TRUE(mission_->UpdateView(false));
    ASSERT_NE(mission_->GetViewCache(), nullptr);
    EXPECT_EQ(Leaf(0).ViewCount, 1);
    // The light comes down at 45 degrees along -z, its right axis along x: across it the
    // shadow camera is centred on the 4 m footprint, 10 m wider.
    const render::DirLight& light = mission_->GetMainLight();
    ASSERT_NEAR(std::fabs(light.Right.x), 1.0f, 1e-4f);
    EXPECT_NEAR(light.Focus.x, -28.0f, 1e-3f);
    EXPECT_NEAR(light.ShadowWidth, 14.0f, 1e-3f);
    EXPECT_GT(light.ShadowDepthRange, 0.0f);
    EXPECT_TRUE(renderer_->GetShadowState().LightViewProjection == light.GetViewProjection())
        << "the renderer's shadow pass takes the fitted camera";
    EXPECT_EQ(SoundManager::Instance().GetListenerPosition(), math::vec3(-28, 40, 28));

    // Unchanged: nothing follows.
    const math::vec3 focus = light.Focus;
    EXPECT_FALSE(mission_->UpdateView(false));
    EXPECT_EQ(light.Focus, focus);

    // Without a mission name the listener stays where it is.
    mission_->SetFolder(SingleMission, L"", false);
    LookDownAt(-20.0f, 28.0f);
    ASSERT_TRUE(mission_->UpdateView(false));
    EXPECT_NEAR(light.Focus.x, -20.0f, 1e-3f);
    EXPECT_EQ(SoundManager::Instance().GetListenerPosition(), math::vec3(-28, 40, 28));
}

TEST_F(MissionViewTest, TheMapsRenderCacheWaitsForTheFirstViewUpdate) {
    const map::GameMap& seen = gameMap_; // looks without making
    EXPECT_EQ(seen.GetRenderCache(), nullptr) << "the mission's map load made none";
    PutGround(0);
    LookDownAt(-28.0f, 28.0f);
    ASSERT_TRUE(mission_->UpdateView(false));
    ASSERT_NE(seen.GetRenderCache(), nullptr);
    EXPECT_EQ(seen.GetRenderCache()->GetDecalBuffers().size(), 5u);
}

TEST_F(MissionViewTest, TheUnloadPassRunsOnlyWhenAsked) {
    LookDownAt(4.0f, 4.0f);
    mission_->UpdateView(false);
    LookDownAt(-28.0f, 28.0f);
    mission_->UpdateView(false);
    EXPECT_EQ(Leaf(26).State, map::StateResident) << "no unload pass yet";
    mission_->UpdateView(true);
    EXPECT_EQ(Leaf(26).State, map::StateUnloadPending);
    EXPECT_EQ(Leaf(0).State, map::StateResident);
}

TEST_F(MissionViewTest, TheEditorViewLoadsEditablePatchesAndAsksTheApprover) {
    LookDownAt(4.0f, 4.0f);
    EXPECT_TRUE(mission_->UpdateEditorView(false, nullptr));
    ASSERT_TRUE(Leaf(26).Patch);
    EXPECT_EQ(Leaf(26).State, map::StateResident);
    LookDownAt(-28.0f, 28.0f);
    MissionViewApprover approver;
    EXPECT_TRUE(mission_->UpdateEditorView(true, &approver));
    EXPECT_EQ(Leaf(26).State, map::StateUnloadPending) << "the editor's unload pass ran";
    EXPECT_EQ(approver.asked, 0) << "asked only when a modified patch is to be written";
}

TEST_F(MissionViewTest, PlacingTheCameraUpdatesTheViewAndPicksItsTarget) {
    // A narrow view of the origin sees leaf 26 (x, z 0..8), here ground at 10 m that answers
    // the ray down through the origin, and the sea around; not the leaves further off.
    PutGround(26);
    map::MapCameraSettings settings = mission_->GetCamera().GetSettings();
    settings.SetProjection(0.1f, 1.0f, 60.0f);
    mission_->GetCamera().SetSettings(settings, 1.0f);
    mission_->SetCameraChanged(false);
    mission_->InitCameraPosition(true);
    EXPECT_GT(Leaf(26).ViewCount, 0) << "the view was updated before the ray was cast";
    EXPECT_FALSE(mission_->IsCameraChanged()) << "taken by the pick";
    const map::MapCamera& camera = mission_->GetCamera();
    const math::vec3 target = mission_->GetViewCache()->Target;
    EXPECT_NEAR(target.y, 10.0f, 1e-3f);
    EXPECT_NEAR(math::Dot(math::Normalized(target - camera.Eye), camera.Dir), 1.0f, 1e-4f)
        << "the point the camera looks at";

    // Without pick the changed flag stays for the first view update.
    mission_->InitCameraPosition(false);
    EXPECT_TRUE(mission_->IsCameraChanged());
}

TEST_F(MissionViewTest, RestoringTheDeviceCollectsTheViewsObjectsAgain) {
    LookDownAt(-28.0f, 28.0f);
    ASSERT_TRUE(mission_->UpdateView(false));
    // Put into the view's object leaf without marking the lists stale: only a new collection
    // finds it.
    FakeMapObjectPtr house(new FakeMapObject(4, 2));
    house->At({-20, 0, 20});
    gameMap_.RegisterObject(house);
    FakeMapObjectPtr unit(new FakeMapObject(0, 3));
    unit->At({-25, 0, 25});
    gameMap_.RegisterObject(unit);
    EXPECT_FALSE(mission_->UpdateView(false));
    EXPECT_TRUE(mission_->GetViewCache()->StaticObjects.empty());

    mission_->GetReinstancer().RestoreResources();
    const map::ViewCache& cache = *mission_->GetViewCache();
    ASSERT_EQ(cache.StaticObjects.size(), 1u);
    EXPECT_EQ(cache.StaticObjects[0], house);
    ASSERT_EQ(cache.DynamicObjects.size(), 1u);
    EXPECT_EQ(cache.DynamicObjects[0], unit);
    EXPECT_EQ(house->ViewReferences, 1);
    EXPECT_EQ(unit->ViewReferences, 1);
    mission_->GetReinstancer().RestoreResources();
    EXPECT_EQ(house->ViewReferences, 1) << "collected again, still one reference";

    // A mission without a view has nothing to collect.
    mission_->Reset();
    mission_->GetReinstancer().RestoreResources();
    EXPECT_EQ(house->ViewReferences, 0) << "the map's views went with the reset";
}

} // namespace
