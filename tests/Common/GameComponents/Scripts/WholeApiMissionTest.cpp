// The whole-API mission of tests/data/mission/ (README.md there): its script brings in units
// with "Spawn" and orders them through objects, groups, events, objectives, zones and way
// points on its first start. The built tool loads and saves it, and saves it again byte for
// byte; played here tick by tick, its own report says when the units arrived and what the
// events held, and the saved mission keeps it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/TriggerDesc.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "MissionScriptEval.h"
#include "Support/FolderFiles.h"
#include "Support/HexText.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* kWaTownTaken =
    "mission.Objectives.Town.State == mission.Objectives.Town.completed";

std::string WaFixture(const std::string& name) {
    return testing_support::ReadFileBytes(fs::path(HV3_TEST_DATA_DIR) / "mission" / name);
}

class WholeApiMission : public mission_testing::ToolResaveWorld {
protected:
    // The mission's parts, as README.md of the data names them, in the folder "Single/m".
    void SetUp() override {
        WriteDesc(L"Triggers/mark.dsc", new objects::TriggerDesc);
        WriteDesc(L"Units/lorry.dsc", TractorDesc());
        const std::string started = WaFixture("mission-started.hex");
        const std::string tail = WaFixture("mission-script-classes-tail.hex");
        const std::size_t objectives = started.find("# \"Objectives\"");
        ASSERT_NE(objectives, std::string::npos);
        ASSERT_FALSE(tail.empty());
        testing_support::WriteFileBytes(
            Folder() / "mission.dat",
            testing_support::DecodeHexText(started.substr(0, objectives) + tail, "mission.dat"));
        testing_support::WriteFileBytes(Folder() / "edit/objects.xml",
                                        WaFixture("objects-two-triggers.xml"));
        testing_support::WriteFileBytes(Folder() / "script.lua", WaFixture("whole-api.lua"));
    }

    std::string Eval(const std::string& expression) {
        return mission_testing::EvalInMission(mission_, expression);
    }
};

TEST_F(WholeApiMission, TheToolActsOnceThenKeepsEveryByte) {
    const ToolRun first = RunTool(world_.Root(), kResaveScript);
    EXPECT_EQ(first.exitCode, 0) << first.output;
    // The Axis is the current player: it hears its reinforcement, of a scheme the tool's
    // sounds do not have.
    EXPECT_EQ(ScriptLines(first),
              std::vector<std::string>{"PlaySound: sound scheme \"reinforcement\" not found"});
    const FolderFiles saved = SavedFiles(Folder());
    ASSERT_TRUE(saved.count("objects.dat"));

    const ToolRun second = RunTool(world_.Root(), kResaveScript);
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_TRUE(second.reports.empty()) << "the script did nothing on its second start";
    EXPECT_EQ(testing_support::FolderDifferences(SavedFiles(Folder()), saved), "");

    // What the first start did to the mission is saved: the objective taken, the
    // reinforcement order. The lorries it spawned waited for the first tick in the map's
    // queue: they are not saved, so no later load has them twice.
    Load();
    EXPECT_EQ(Eval(kWaTownTaken), "true");
    EXPECT_EQ(managers::ObjectManager::Instance().GetPlayer(1)->Spawns.size(), 2u);
    EXPECT_EQ(Eval("#GetPlayer(1):GetObjectList() .. ' ' .. #GetPlayer(2):GetObjectList()"), "0 2")
        << "the two triggers of the Reds";
    EXPECT_EQ(Eval("#GetGroup('Alpha'):GetUnitList()"), "0");
}

TEST_F(WholeApiMission, PlayedTickByTickItReportsTheArrivalAndTheEvents) {
    Load();
    OpenGround();
    EXPECT_EQ(Eval(kWaTownTaken), "true");
    EXPECT_EQ(Eval("Report()"), "waiting");
    const std::int32_t lastId = managers::ObjectManager::Instance().ObjectIds;
    EXPECT_EQ(lastId, 16) << "four lorries after the twelve ids the mission had given";

    testing_support::TickDriver driver;
    std::string report = "waiting";
    for (int tick = 0; tick < 1500 && report == "waiting"; ++tick) {
        driver.Step();
        report = Eval("Report()");
    }
    // Both of "Alpha" in "North", the convoy's event with its table, the Reds' lorry's death
    // with its id, the objective taken, and the Reds without units.
    EXPECT_EQ(report, "arrived 2 Depot 3 16 true false") << "after " << driver.GetTick();
    EXPECT_EQ(Eval("GetEvent('started')[2]"), "2") << "the way point's height";

    mission_.Save(Mission::RewriteAllPatches);
    Reload();
    EXPECT_EQ(Eval(kWaTownTaken), "true");
    EXPECT_EQ(Eval("GetGroup('Alpha'):GetUnitCountInZone('North')"), "2");
    EXPECT_EQ(Eval("GetPlayer(2):IsUnitPresent()"), "false");
    EXPECT_EQ(Eval("GetObject(15).Health"), "30") << "the convoy's half of 60";
    const auto axis = managers::ObjectManager::Instance().GetPlayer(1);
    ASSERT_EQ(axis->Spawns.size(), 2u) << "the mission's order and the script's";
    EXPECT_EQ(axis->Spawns[1]->SpawnName, L"North");
    EXPECT_EQ(axis->Spawns[1]->GroupName, L"Alpha");
    EXPECT_EQ(axis->Spawns[1]->Flags, 7u);
}

} // namespace
