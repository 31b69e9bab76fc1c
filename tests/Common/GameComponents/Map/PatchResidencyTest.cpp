// Patches coming and going with the views on the map's own clock: the play and editor unload
// passes, one-off temporary loads, and the view caches' bookkeeping.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapCamera.h"
#include "MapObjectFake.h"
#include "MapTestSupport.h"
#include "Platform/Win32/Clock.h"
#include "Support/MapFolderFixture.h"
#include "Support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using map::GameMap;
using map::MapLeaf;
using map::ViewKind;

// A counter of 1000 ticks per second that moves only when told to.
class ResidencyClock : public platform::Clock {
public:
    std::int64_t PerformanceCounter() override { return counter; }
    std::int64_t PerformanceFrequency() override { return 1000; }
    std::uint32_t TimeGetTime() override { return static_cast<std::uint32_t>(counter); }
    std::int64_t counter = 1000;
};

// Answers as told and counts the questions.
class TestApprover : public map::UnloadApprover {
public:
    bool ApproveUnload(const MapLeaf&) override {
        ++asked;
        return answer;
    }
    bool answer = false;
    int asked = 0;
};

// The folder fixture loaded into a map of the test's own, whose patch clock is the test's.
class PatchResidencyTest : public ::testing::Test {
protected:
    PatchResidencyTest() {
        map_test::EnsureRegistered();
        platform::SetClock(&clock_);
        map_ = std::make_unique<GameMap>();
        testing_support::MakeMapFolder(dir_.Path());
        map_->Load(poly::CreateDiskContext(dir_.Path().wstring() + L"/"));
    }
    ~PatchResidencyTest() override {
        map_.reset();
        platform::SetClock(nullptr);
    }

    // Moves the clock on to the given map time and runs the play pass.
    void PlayAt(float seconds) {
        SetTime(seconds);
        map_->UpdatePatches();
    }
    void EditorAt(float seconds, map::UnloadApprover* approver) {
        SetTime(seconds);
        map_->UnloadPatches(approver);
    }
    void SetTime(float seconds) {
        clock_.counter = 1000 + static_cast<std::int64_t>(seconds * 1000.0f + 0.5f);
    }
    MapLeaf& Leaf(std::int32_t index) { return map_->GetPatchTree().GetLeaf(index); }
    bool IsResident(const MapLeaf& leaf) {
        const GameMap::LeafPointers& resident = map_->GetResidentLeaves();
        return std::count(resident.begin(), resident.end(), &leaf) == 1;
    }

    map_test::ScopedMapParameters parameters_;
    ResidencyClock clock_;
    testing_support::TempDir dir_;
    std::unique_ptr<GameMap> map_;
};

TEST_F(PatchResidencyTest, APatchLeavesSixtySecondsAfterTheLastViewLostIt) {
    MapLeaf& leaf = Leaf(26);
    ASSERT_TRUE(map_->CountVisibleLeaf(leaf, ViewKind::Play));
    EXPECT_EQ(leaf.State, map::StateResident);
    ASSERT_TRUE(leaf.Patch);
    EXPECT_TRUE(IsResident(leaf));
    PlayAt(100.0f);
    EXPECT_EQ(leaf.State, map::StateResident);

    GameMap::UncountVisibleLeaf(leaf);
    PlayAt(110.0f);
    EXPECT_EQ(leaf.State, map::StateUnloadPending);
    EXPECT_EQ(leaf.UnloadStamp, 110.0f);
    PlayAt(169.9f);
    EXPECT_EQ(leaf.State, map::StateUnloadPending);
    EXPECT_TRUE(leaf.Patch);
    PlayAt(170.0f);
    EXPECT_FALSE(leaf.Patch);
    EXPECT_EQ(leaf.State, leaf.LoadFrom);
    EXPECT_FALSE(IsResident(leaf));
}

TEST_F(PatchResidencyTest, ALeafSeenAgainWithinTheDelayIsRevivedNotReloaded) {
    MapLeaf& leaf = Leaf(26);
    map_->CountVisibleLeaf(leaf, ViewKind::Play);
    const map::BasePatch* patch = leaf.Patch.get();
    GameMap::UncountVisibleLeaf(leaf);
    PlayAt(10.0f);
    ASSERT_EQ(leaf.State, map::StateUnloadPending);
    EXPECT_TRUE(map_->CountVisibleLeaf(leaf, ViewKind::Play));
    EXPECT_EQ(leaf.State, map::StateResident);
    EXPECT_EQ(leaf.Patch.get(), patch);
    EXPECT_EQ(map_->GetResidentLeaves().size(), 1u);
    PlayAt(100.0f);
    EXPECT_EQ(leaf.Patch.get(), patch);
    // Counted by a view and resident already: nothing to do.
    EXPECT_FALSE(map_->CountVisibleLeaf(leaf, ViewKind::Play));
    EXPECT_EQ(leaf.ViewCount, 2);
}

// Asks the map for the ground under it when it settles.
class GroundProbe : public map_test::FakeMapObject {
public:
    GroundProbe(GameMap& map, std::int32_t category, std::int32_t id, std::uint32_t flags)
        : FakeMapObject(category, id, flags), map_(map) {}
    void FixPlacement() override {
        FakeMapObject::FixPlacement();
        float height = 0.0f;
        groundAnswered = map_.GetGroundHeight(GetCurrentMatrix().GetTranslation(), height);
    }
    bool groundAnswered = false;

private:
    GameMap& map_;
};

TEST_F(PatchResidencyTest, ObjectsOnALoadedLeafSettleOnItsPatch) {
    map_test::ScopedNullObject null;
    // A patch leaf with files whose square keeps clear of some object leaf: the far stand
    // stands in that object leaf, out of the refresh's reach.
    MapLeaf* chosen = nullptr;
    math::vec3 away;
    for (const std::int32_t index : {26, 27, 28}) {
        const math::box& square = Leaf(index).Box;
        for (const map::ObjectLeaf& objectLeaf : map_->GetObjectTree().GetLeaves()) {
            const math::box& o = objectLeaf.Box;
            const bool apart = std::fabs(o.Origin.x - square.Origin.x) > o.Size.x + square.Size.x ||
                               std::fabs(o.Origin.z - square.Origin.z) > o.Size.z + square.Size.z;
            if (apart && chosen == nullptr) {
                chosen = &Leaf(index);
                away = o.Origin;
            }
        }
    }
    ASSERT_NE(chosen, nullptr) << "the fixture has such a leaf";
    MapLeaf& leaf = *chosen;
    const math::vec3 centre = leaf.Box.Origin;
    namespace of = objects::object_flags;
    // A stand on the leaf, one far away, and a category-2 object waiting for its drawn place.
    boost::intrusive_ptr<GroundProbe> stand(new GroundProbe(*map_, 5, 1, 0));
    stand->At(centre);
    boost::intrusive_ptr<GroundProbe> far(new GroundProbe(*map_, 5, 2, 0));
    far->At(away);
    boost::intrusive_ptr<GroundProbe> pending(
        new GroundProbe(*map_, 2, 3, of::kPlacementRenderPending));
    pending->At(centre);
    // Units are fogged: they stand on the leaf outside its object leaves.
    boost::intrusive_ptr<GroundProbe> unit(
        new GroundProbe(*map_, 0, 4, of::kFogged | of::kPlacementRenderPending));
    unit->At(centre + math::vec3(3, 0, 3));
    unit->NextAt(centre + math::vec3(4, 0, 3));
    boost::intrusive_ptr<GroundProbe> farUnit(
        new GroundProbe(*map_, 0, 5, of::kFogged | of::kPlacementRenderPending));
    farUnit->At(away);
    for (const auto& object : {stand, far, pending, unit, farUnit})
        map_->RegisterObject(object);

    ASSERT_TRUE(map_->CountVisibleLeaf(leaf, ViewKind::Editor));
    EXPECT_EQ(stand->Fixed, 1);
    EXPECT_EQ(stand->Applied, 1);
    EXPECT_TRUE(stand->groundAnswered) << "the new patch answers while the objects settle";
    EXPECT_EQ(far->Fixed, 0);
    EXPECT_EQ(pending->RenderFixed, 0) << "the editor settles, it does not finish";

    map_->UncountVisibleLeaf(leaf);
    PlayAt(200.0f);
    PlayAt(300.0f);
    ASSERT_FALSE(leaf.Patch);
    ASSERT_TRUE(map_->CountVisibleLeaf(leaf, ViewKind::Play));
    EXPECT_EQ(pending->RenderFixed, 1);
    EXPECT_EQ(pending->Copied, 1);
    EXPECT_EQ(unit->RenderFixed, 1) << "the unit gets its drawn placement";
    EXPECT_EQ(unit->Copied, 1);
    EXPECT_EQ(unit->GetCurrentMatrix().GetTranslation(), centre + math::vec3(4, 0, 3))
        << "and its next state";
    EXPECT_FALSE(unit->GameObjectFlags & of::kPlacementRenderPending);
    EXPECT_EQ(farUnit->RenderFixed, 0) << "a unit on another leaf waits for its own";
    EXPECT_EQ(stand->Fixed, 1) << "play only finishes pending placements";
    EXPECT_EQ(stand->RenderFixed, 0);
    for (const auto& object : {stand, far, pending, unit, farUnit})
        map_->UnregisterObject(*object);
}

TEST_F(PatchResidencyTest, ALeafOfTwoViewsWaitsForBoth) {
    MapLeaf& leaf = Leaf(5); // an ocean leaf: made in memory
    map_->CountVisibleLeaf(leaf, ViewKind::Play);
    map_->CountVisibleLeaf(leaf, ViewKind::Play);
    EXPECT_EQ(leaf.ViewCount, 2);
    EXPECT_EQ(leaf.Patch->GetKind(), map::OceanKind);
    GameMap::UncountVisibleLeaf(leaf);
    PlayAt(100.0f);
    EXPECT_EQ(leaf.State, map::StateResident);
    GameMap::UncountVisibleLeaf(leaf);
    PlayAt(101.0f);
    EXPECT_EQ(leaf.State, map::StateUnloadPending);
    PlayAt(161.0f);
    EXPECT_FALSE(leaf.Patch);
}

TEST_F(PatchResidencyTest, TheEditorWritesModifiedPatchesToTheEditingCopyWhenApproved) {
    MapLeaf& leaf = Leaf(26);
    map_->CountVisibleLeaf(leaf, ViewKind::Editor);
    leaf.Patch->SetModified(true);
    GameMap::UncountVisibleLeaf(leaf);
    TestApprover approver;
    EditorAt(5.0f, &approver);
    EXPECT_EQ(leaf.State, map::StateUnloadPending);
    EXPECT_EQ(approver.asked, 0);

    // Refused: kept in memory, its delay starts again.
    EditorAt(65.0f, &approver);
    EXPECT_EQ(approver.asked, 1);
    EXPECT_TRUE(leaf.Patch);
    EXPECT_EQ(leaf.UnloadStamp, 65.0f);
    EditorAt(124.0f, &approver);
    EXPECT_EQ(approver.asked, 1);

    // Approved, but the editing copy cannot be written: still pending, tried again later.
    approver.answer = true;
    fs::create_directories(dir_.Path() / "edit" / "temp" / "patch001a.dat" / "in-the-way");
    EditorAt(125.0f, &approver);
    EXPECT_TRUE(leaf.Patch);
    EXPECT_EQ(leaf.State, map::StateUnloadPending);
    EXPECT_TRUE(IsResident(leaf));
    fs::remove_all(dir_.Path() / "edit" / "temp" / "patch001a.dat");
    EditorAt(126.0f, &approver);
    EXPECT_FALSE(leaf.Patch);
    EXPECT_FALSE(IsResident(leaf));
    EXPECT_EQ(leaf.LoadFrom, map::SourceEditCopy);
    EXPECT_EQ(leaf.State, map::SourceEditCopy);
    EXPECT_TRUE(fs::exists(dir_.Path() / "edit" / "temp" / "patch001a.dat"));
    EXPECT_TRUE(fs::exists(dir_.Path() / "edit" / "temp" / "hm001a.dat"));

    // Seen again, it comes from the editing copy and counts as modified.
    map_->CountVisibleLeaf(leaf, ViewKind::Editor);
    ASSERT_TRUE(leaf.Patch);
    EXPECT_TRUE(leaf.Patch->IsModified());
}

TEST_F(PatchResidencyTest, UnmodifiedPatchesLeaveTheEditorWithoutAsking) {
    MapLeaf& leaf = Leaf(26);
    map_->CountVisibleLeaf(leaf, ViewKind::Editor);
    GameMap::UncountVisibleLeaf(leaf);
    TestApprover approver;
    EditorAt(1.0f, &approver);
    EditorAt(61.0f, &approver);
    EXPECT_EQ(approver.asked, 0);
    EXPECT_FALSE(leaf.Patch);
    EXPECT_EQ(leaf.State, map::SourceSavedFiles);
    EXPECT_FALSE(fs::exists(dir_.Path() / "edit" / "temp" / "patch001a.dat"));
}

TEST_F(PatchResidencyTest, TemporaryPatchesGoAfterTenSeconds) {
    MapLeaf& leaf = Leaf(26);
    SetTime(3.0f);
    map_->GetPatchClock().Update();
    ASSERT_TRUE(map_->LoadTemporaryPatch(leaf));
    EXPECT_EQ(leaf.Temporary, 1);
    EXPECT_EQ(leaf.TemporaryStamp, 3.0f);
    EXPECT_FALSE(map_->LoadTemporaryPatch(leaf)); // loaded already
    EXPECT_FALSE(leaf.HasResidentPatch());        // the height queries do not use it
    PlayAt(12.9f);
    EXPECT_TRUE(leaf.Patch);
    PlayAt(13.0f);
    EXPECT_FALSE(leaf.Patch);
    EXPECT_EQ(leaf.Temporary, 0);
    EXPECT_TRUE(map_->GetTemporaryLeaves().empty());
}

TEST_F(PatchResidencyTest, AViewTakesATemporaryPatchOver) {
    MapLeaf& leaf = Leaf(26);
    ASSERT_TRUE(map_->LoadTemporaryPatch(leaf));
    ASSERT_TRUE(map_->CountVisibleLeaf(leaf, ViewKind::Play));
    EXPECT_EQ(leaf.Temporary, 0);
    EXPECT_EQ(leaf.State, map::StateResident);
    EXPECT_TRUE(leaf.HasResidentPatch());
    EXPECT_TRUE(map_->GetTemporaryLeaves().empty());
    PlayAt(20.0f);
    EXPECT_TRUE(leaf.Patch);
    // A resident leaf takes no temporary patch.
    EXPECT_FALSE(map_->LoadTemporaryPatch(leaf));
}

TEST_F(PatchResidencyTest, ViewCachesByCameraIndex) {
    map::MapCamera first;
    map::MapCamera second;
    EXPECT_EQ(map_->AddCache(first), 0);
    EXPECT_EQ(map_->AddCache(second), 1);
    EXPECT_EQ(map_->AddCache(first), 0); // known already: the table keeps its cache
    EXPECT_EQ(map_->GetCache(1).Camera, &second);
    map::MapCamera numbered;
    numbered.SetId(9);
    EXPECT_EQ(map_->AddCache(numbered), 9);
    map::MapCamera third;
    EXPECT_EQ(map_->AddCache(third), 4); // the next index moved on with every call
    try {
        map_->GetCache(7);
        ADD_FAILURE() << "found";
    } catch (const common::failure& failure) {
        EXPECT_NE(failure.GetText().find(L"Cache[7] not found"), std::wstring::npos);
    }

    // Clearing the caches uncounts what they saw.
    MapLeaf& leaf = Leaf(5);
    map_->CountVisibleLeaf(leaf, ViewKind::Play);
    map_->GetCache(0).VisibleLeaves.push_back(&leaf);
    map_->ClearCaches();
    EXPECT_EQ(leaf.ViewCount, 0);
    EXPECT_THROW(map_->GetCache(0), common::failure);
    map::MapCamera fourth;
    EXPECT_EQ(map_->AddCache(fourth), 5);
}

} // namespace
