#include "Common/GameComponents/Scripts/Mission.h"

#include <filesystem>
#include <string>
#include <vector>

#include "../Map/MapTestSupport.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "Common/GameComponents/Scripts/MissionFile.h"
#include "Common/GameComponents/Scripts/ScriptArchiveTypes.h"
#include "Common/GameComponents/Scripts/WayPoint.h"
#include "Support/MapFolderFixture.h"
#include "Support/TickDriver.h"

#include <gtest/gtest.h>

// The pattern of the behaviour tests end to end: a mission loaded, driven by the tick driver
// while its truck is on the move, saved, and loaded again with the movement where it was; a
// second save gives the same bytes.
namespace {

namespace fs = std::filesystem;
using unit_testing::UnitWorld;

class MissionMovingSave : public ::testing::Test {
protected:
    MissionMovingSave() {
        map_test::EnsureRegistered();
        scripts::RegisterArchiveTypes();
        testing_support::MakeMapFolder(Folder());
        fs::create_directories(Folder() / "edit");
        for (const char* folder : {"Detonations", "Effects"})
            fs::create_directories(world_.Root() / "Media/Descs" / folder);
        UnitWorld::TruckDesc().TerrainDescriptors[0].MaxSpeed = 0.5f;
        UnitWorld::TruckDesc().TerrainDescriptors[0].MaxAcceleration = 0.1f;
        ClearWorld();
    }
    ~MissionMovingSave() override {
        mission_.Reset();
        ClearWorld();
    }

    static void ClearWorld() {
        managers::GroupManager::Instance().Clear();
        managers::WayPointManager::Instance().Clear();
        managers::ObjectManager::Instance().Reset();
        map::GameMap::Instance().Clear();
    }

    fs::path Folder() const { return world_.Root() / "Media/Missions/Single/m"; }
    std::string FileBytes(const std::string& name) const {
        return testing_support::ReadFileBytes(Folder() / name);
    }

    // A mission of one player's truck, as the editor leaves it.
    void WriteMission() {
        mission_.SetFolder(SingleMission, L"m", false);
        mission_.LoadMap();
        managers::ObjectManager& manager = managers::ObjectManager::Instance();
        boost::intrusive_ptr<objects::Player> player(new objects::Player(L"Blue"));
        player->Id = 1;
        player->AllianceId = 1;
        manager.AddPlayer(player);
        manager.SetCurrentPlayer(player);
        manager.PlayerIds = 1;
        const auto truck = UnitWorld::MakeTruck({10, 0, 10});
        truck->SetPlayer(player);
        std::vector<objects::GameObjectPtr> placed = {truck};
        map::GameMap::Instance().RegisterObjects(placed.begin(), placed.end());
        truckId_ = truck->Id;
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

    boost::intrusive_ptr<objects::Unit> Truck() const {
        return objects::AsUnitPtr(
            objects::AsGameObject(map::GameMap::Instance().GetObject(truckId_)));
    }

    UnitWorld world_;
    Mission mission_;
    std::int32_t truckId_ = 0;
};

TEST_F(MissionMovingSave, AMissionSavedMidMoveLoadsWithItsMovement) {
    WriteMission();
    Load();
    const auto truck = Truck();
    ASSERT_TRUE(truck);
    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    truck->StartMoving({40, 0, 40}, 0.0f, false);
    driver.Run(50);
    const objects::UnitState moved = truck->NextUnitState();
    ASSERT_TRUE(truck->MovingFlags & objects::moving_flags::kMoving) << "still under way";
    ASSERT_NE(moved.MovingState, objects::UMS_Stopped);

    mission_.Save(true);
    const std::vector<std::string> files = {"mission.dat", "objects.dat", "edit/objects.xml"};
    std::vector<std::string> saved;
    for (const std::string& file : files)
        saved.push_back(FileBytes(file));

    mission_.Reset();
    ClearWorld();
    Load();
    const auto reloaded = Truck();
    ASSERT_TRUE(reloaded);
    const objects::UnitState& restored = reloaded->NextUnitState();
    EXPECT_EQ(restored.MovingState, moved.MovingState);
    EXPECT_EQ(restored.RouteDestination, moved.RouteDestination);
    EXPECT_EQ(restored.Transformation.GetPosition(), moved.Transformation.GetPosition());
    EXPECT_TRUE(reloaded->MovingFlags & objects::moving_flags::kMoving);

    mission_.Save(true);
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(FileBytes(files[i]), saved[i]) << files[i];
}

} // namespace
