#pragma once
// A mission folder "Single/m" on the hand-made map in a world of desc files (by default the
// tests' unit kinds), for tests that play a mission for some ticks and save it: the world
// cleared around each test, the mission loaded and the saved files read back.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Map/MapTestSupport.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "Common/GameComponents/Scripts/Mission.h"
#include "Common/GameComponents/Scripts/MissionFile.h"
#include "Common/GameComponents/Scripts/ScriptArchiveTypes.h"
#include "Common/GameComponents/Scripts/WayPoint.h"
#include "Support/MapFolderFixture.h"

namespace mission_testing {

template <class World>
class MissionPlayWorldOf : public ::testing::Test {
protected:
    MissionPlayWorldOf() {
        map_test::EnsureRegistered();
        scripts::RegisterArchiveTypes();
        testing_support::MakeMapFolder(Folder());
        std::filesystem::create_directories(Folder() / "edit");
        // A mission load preloads the descs of these folders.
        for (const char* folder : {"Detonations", "Effects"})
            std::filesystem::create_directories(world_.Root() / "Media/Descs" / folder);
        ClearWorld();
    }
    ~MissionPlayWorldOf() override {
        mission_.Reset();
        ClearWorld();
    }

    static void ClearWorld() {
        managers::GroupManager::Instance().Clear();
        managers::WayPointManager::Instance().Clear();
        managers::ObjectManager::Instance().Reset();
        map::GameMap::Instance().Clear();
    }

    std::filesystem::path Folder() const { return world_.Root() / "Media/Missions/Single/m"; }
    std::string FileBytes(const std::string& name) const {
        return testing_support::ReadFileBytes(Folder() / name);
    }

    // The mission folder set and its map loaded, with player "Blue" (id 1, alliance 1) as the
    // current player: what the editor starts a mission with.
    boost::intrusive_ptr<objects::Player> StartMission() {
        mission_.SetFolder(SingleMission, L"m", false);
        mission_.LoadMap();
        managers::ObjectManager& manager = managers::ObjectManager::Instance();
        boost::intrusive_ptr<objects::Player> player(new objects::Player(L"Blue"));
        player->Id = 1;
        player->AllianceId = 1;
        manager.AddPlayer(player);
        manager.SetCurrentPlayer(player);
        manager.PlayerIds = 1;
        return player;
    }

    // The objects on the mission's map and the mission file written as the editor leaves it;
    // then the world is cleared, for the test to load the mission.
    void WriteMissionWith(std::vector<objects::GameObjectPtr> placed) {
        map::GameMap::Instance().RegisterObjects(placed.begin(), placed.end());
        placed.clear();
        mission_serial::WriteMissionFile(mission_, map::GameMap::Instance(),
                                         mission_serial::MissionSaveMode::RewriteAllPatches,
                                         "MissionFile", L"mission.dat", mission_.GetFolder());
        mission_.Reset();
        ClearWorld();
    }

    void Load() {
        mission_.Load(SingleMission, L"m");
        ASSERT_TRUE(mission_.IsLoaded()) << common::ToUtf8(mission_.GetLastError());
    }

    World world_;
    Mission mission_;
};

using MissionPlayWorld = MissionPlayWorldOf<unit_testing::UnitWorld>;

} // namespace mission_testing
