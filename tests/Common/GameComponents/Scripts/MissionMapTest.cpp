#include "Common/GameComponents/Scripts/Mission.h"

#include <iterator>
#include <memory>

#include "../Map/MapTestSupport.h"
#include "../Map/ViewTestSupport.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Containers/SimpleArray.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Support/MapFolderFixture.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// The map fixture as the map of "Missions/Single/m".
class MissionLoadMap : public ::testing::Test {
protected:
    MissionLoadMap() {
        map_test::EnsureRegistered();
        testing_support::MakeMapFolder(dir_ / "Media/Missions/Single/m");
        poly::InitFileSystem();
        poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                        dir_.Path().wstring() + L"/");
        gameMap_.Clear();
    }
    ~MissionLoadMap() override { gameMap_.Clear(); }

    // The views counted in the map's leaves.
    std::int32_t CountedViews() {
        std::int32_t views = 0;
        for (std::int32_t i = 0; i < gameMap_.GetPatchTree().GetLeafCount(); ++i)
            views += gameMap_.GetPatchTree().GetLeaf(i).ViewCount;
        return views;
    }
    // A mission's camera over the sea leaf 0, its view brought up to date.
    static void LookAtLeafZero(Mission& mission) {
        map_test::LookDown(mission.GetCamera(), -28.0f, 28.0f, 40.0f, 2.0f);
        mission.UpdateView(false);
    }
    // Loaded, the fixture's leaves of no kind yet given theirs (27 relief, 28 ocean), so that
    // the next mission, whose camera starts over them, can be made on this map.
    static std::unique_ptr<Mission> LoadedMission() {
        auto mission = std::make_unique<Mission>();
        mission->SetFolder(SingleMission, L"m", false);
        mission->LoadMap();
        common::SimpleArray<unsigned char>& kinds = map::GameMap::Instance().GetPatchTypes();
        kinds[27] = 0;
        kinds[28] = 1;
        LookAtLeafZero(*mission);
        return mission;
    }

    map_test::ScopedMapParameters parameters_;
    testing_support::TempDir dir_;
    map::GameMap& gameMap_ = map::GameMap::Instance();
};

TEST_F(MissionLoadMap, LoadsTheFolderMapAndAttachesTheCameraCache) {
    {
        Mission mission;
        mission.SetFolder(SingleMission, L"m", false);
        mission.LoadMap();
        EXPECT_TRUE(gameMap_.GetFlags() & map::MapLoaded);
        EXPECT_GT(gameMap_.GetPatchTree().GetLeafCount(), 0) << "the trees are built";
        ASSERT_NE(mission.GetViewCache(), nullptr);
        ASSERT_GE(mission.GetCamera().GetId(), 0);
        EXPECT_EQ(mission.GetViewCache(), &gameMap_.GetCache(mission.GetCamera().GetId()));
        mission.Reset();
        EXPECT_EQ(mission.GetViewCache(), nullptr);
    }
}

TEST_F(MissionLoadMap, NoViewOutlivesTheCameraOfItsMission) {
    std::unique_ptr<Mission> first = LoadedMission();
    const std::int32_t firstView = first->GetCamera().GetId();
    ASSERT_GT(CountedViews(), 0);
    first.reset();
    EXPECT_THROW(gameMap_.GetCache(firstView), common::failure);
    EXPECT_EQ(CountedViews(), 0) << "the view went with its mission, uncounted";

    // A second mission on the map still loaded, then loading it again: only its own view.
    auto second = std::make_unique<Mission>();
    LookAtLeafZero(*second);
    const std::int32_t counted = CountedViews();
    EXPECT_GT(counted, 0);
    second.reset();
    second = LoadedMission();
    EXPECT_EQ(CountedViews(), counted);
    const std::int32_t secondView = second->GetCamera().GetId();
    EXPECT_NE(secondView, firstView);
    EXPECT_EQ(gameMap_.GetCache(secondView).Camera, &second->GetCamera());
    EXPECT_THROW(gameMap_.GetCache(firstView), common::failure);
    second.reset();
    EXPECT_THROW(gameMap_.GetCache(secondView), common::failure);
}

} // namespace
