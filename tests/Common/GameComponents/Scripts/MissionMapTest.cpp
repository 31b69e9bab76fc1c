#include "Common/GameComponents/Scripts/Mission.h"

#include <iterator>

#include "../Map/MapTestSupport.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Support/MapFolderFixture.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// The map fixture as the map of "Missions/Single/m".
TEST(MissionLoadMap, LoadsTheFolderMapAndAttachesTheCameraCache) {
    map_test::EnsureRegistered();
    map_test::ScopedMapParameters parameters;
    testing_support::TempDir dir;
    testing_support::MakeMapFolder(dir / "Media/Missions/Single/m");
    poly::InitFileSystem();
    poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                    dir.Path().wstring() + L"/");
    map::GameMap& gameMap = map::GameMap::Instance();
    gameMap.Clear();
    {
        Mission mission;
        mission.SetFolder(SingleMission, L"m", false);
        mission.LoadMap();
        EXPECT_TRUE(gameMap.GetFlags() & map::MapLoaded);
        EXPECT_GT(gameMap.GetPatchTree().GetLeafCount(), 0) << "the trees are built";
        ASSERT_NE(mission.GetViewCache(), nullptr);
        ASSERT_GE(mission.GetCamera().GetId(), 0);
        EXPECT_EQ(mission.GetViewCache(), &gameMap.GetCache(mission.GetCamera().GetId()));
        mission.Reset();
        EXPECT_EQ(mission.GetViewCache(), nullptr);
    }
    gameMap.Clear();
}

} // namespace
