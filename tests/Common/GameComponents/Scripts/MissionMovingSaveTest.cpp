#include "Common/GameComponents/Scripts/Mission.h"

#include <filesystem>
#include <string>
#include <vector>

#include "../Map/MapTestSupport.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "Common/GameComponents/Scripts/ScriptArchiveTypes.h"
#include "Common/GameComponents/Scripts/WayPoint.h"
#include "MissionPlayWorld.h"
#include "Support/MapFolderFixture.h"

#include <gtest/gtest.h>

// The pattern of the behaviour tests end to end: a mission loaded, driven by the tick driver
// while its truck is on the move, saved, and loaded again with the movement where it was;
// every further load and save gives the same bytes.
namespace {

using unit_testing::UnitWorld;

class MissionMovingSave : public mission_testing::MissionPlayWorld {
protected:
    // A mission of one player's truck, as the editor leaves it.
    void WriteMission() {
        const boost::intrusive_ptr<objects::Player> player = StartMission();
        const auto truck = UnitWorld::MakeTruck({10, 0, 10});
        truck->SetPlayer(player);
        truckId_ = truck->Id;
        WriteMissionWith({truck});
    }

    boost::intrusive_ptr<objects::Unit> Truck() const {
        return objects::AsUnitPtr(
            objects::AsGameObject(map::GameMap::Instance().GetObject(truckId_)));
    }

    std::int32_t truckId_ = 0;
};

TEST_F(MissionMovingSave, AMissionSavedMidMoveLoadsWithItsMovement) {
    WriteMission();
    Load();
    const auto truck = Truck();
    ASSERT_TRUE(truck);
    // Open ground for the truck's path: the map's 64 m in cells of 8, where it drives.
    map_test::BuildGrid(map::GameMap::Instance().GetGridMap(), 8, 8, 10.0f,
                        [](map::Cell& cell, std::int32_t, std::int32_t) {
                            cell.VehiclePassability = 10;
                            cell.HumanPassability = 10;
                        });
    ASSERT_EQ(&UnitWorld::TruckDesc(), &truck->GetUnitDesc());
    UnitWorld::TruckDesc().TerrainDescriptors[0].MaxSpeed = 0.5f;
    UnitWorld::TruckDesc().TerrainDescriptors[0].MaxAcceleration = 0.1f;
    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    truck->StartMoving({-24, 10, -24}, 0.0f, false);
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

    // Saved right after loading, the truck counts as shown again, which units do not keep
    // (in play the visibility hid it): that bit aside, the record is the one saved in play,
    // and from then on every load and save keeps every byte.
    mission_.Save(true);
    std::string xml = FileBytes("edit/objects.xml");
    const std::size_t shown = xml.find("<Flags>1026</Flags>");
    ASSERT_NE(shown, std::string::npos);
    EXPECT_EQ(xml.replace(shown, 19, "<Flags>2</Flags>"), saved[2]);
    for (std::size_t i = 0; i < files.size(); ++i)
        saved[i] = FileBytes(files[i]);
    mission_.Reset();
    ClearWorld();
    Load();
    mission_.Save(true);
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(FileBytes(files[i]), saved[i]) << files[i];
}

} // namespace
