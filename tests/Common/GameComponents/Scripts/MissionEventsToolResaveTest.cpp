// A mission whose script sets up a die event, sets events and adds a truck once, saved while a
// truck drives toward a point with a set-event order waiting behind its move, is loaded and
// saved by the built tool (which runs the script again) with every byte kept; loaded again here,
// the truck reaches the order and the script reads the event it raises.
#include <string>
#include <vector>

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"
#include "ToolResaveWorld.h"

#include "MissionScriptEval.h"

#include <gtest/gtest.h>

namespace {

constexpr const wchar_t* kMetTruck = L"Units/lorry.dsc";

// Run at every start, in the test's process and in the tool alike: the die event named again,
// and the second truck added only when the mission has none yet (a saved mission holds it).
const wchar_t* const kMetScript = L"function PostCreate()\n"
                                  L"  SetupDieEvent(1, 'LorryLost')\n"
                                  L"  SetEvent('started', {at = GetGameTime()})\n"
                                  L"  if #GetPlayer(1):GetObjectList() < 2 then\n"
                                  L"    CreateObject('Units/lorry.dsc', 'Blue', {-20, 0, -20}, 1)\n"
                                  L"  end\n"
                                  L"end\n";

class MissionEventsToolResave : public mission_testing::ToolResaveWorld {
protected:
    void SetUp() override {
        boost::intrusive_ptr<objects::VehicleDesc> lorry(new objects::VehicleDesc);
        lorry->Name = L"Lorry";
        lorry->Health = 60.0f;
        lorry->Fuel = 40;
        for (auto& terrain : lorry->TerrainDescriptors) {
            terrain.MaxSpeed = 0.5f;
            terrain.MaxAcceleration = 0.1f;
        }
        WriteDesc(kMetTruck, lorry);
        ScriptEventStore::Instance().Clear();
    }
    void TearDown() override { ScriptEventStore::Instance().Clear(); }

    std::string Eval(const std::string& expression) {
        return mission_testing::EvalInMission(mission_, expression);
    }
};

TEST_F(MissionEventsToolResave, TheToolKeepsEveryByteAndTheEventsComeWhenReached) {
    mission_.SetScriptText(kMetScript);
    WriteMission([](const PlayerPtr& player) {
        return std::vector<objects::GameObjectPtr>{MakeObject(kMetTruck, {10, 0, 10}, player)};
    });
    Load();
    OpenGround();
    const auto lorry = UnitById(1);
    ASSERT_TRUE(lorry);
    EXPECT_EQ(lorry->DieEventName, L"LorryLost");
    const objects::GameObjectCommandPtr move(new objects::ChangeDislocationCommand(
        11, {math::vec3(-24, 0, 24), 0.0f}, objects::order_types::kScript));
    move->Add(*lorry, objects::AddMode::Append);
    const objects::GameObjectCommandPtr arrived(
        new objects::SetEventCommand({L"arrived", nullptr}, objects::order_types::kScript));
    arrived->Add(*lorry, objects::AddMode::Append);

    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    driver.Run(30);
    ASSERT_TRUE(lorry->MovingFlags & objects::moving_flags::kMoving) << "under way";
    EXPECT_EQ(Eval("IsEventPresent('arrived')"), "false");
    EXPECT_EQ(Eval("#GetPlayer(1):GetObjectList()"), "2") << "the script's lorry is on the map";

    EXPECT_EQ(ResaveWithTool(), "");

    // The saved map holds the open ground now (the routes point into its cells).
    Reload();
    const auto reloaded = UnitById(1);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(Eval("#GetPlayer(1):GetObjectList()"), "2") << "the script added none";
    EXPECT_EQ(Eval("IsEventPresent('arrived')"), "false");
    testing_support::TickDriver more;
    for (int tick = 0; tick < 600 && !ScriptEventStore::Instance().IsEventPresent(L"arrived");
         ++tick)
        more.Step();
    EXPECT_EQ(Eval("GetClearEvent('arrived')"), "true") << "the order behind the move was reached";
    EXPECT_EQ(Eval("IsEventPresent('started')"), "true");
}

} // namespace
