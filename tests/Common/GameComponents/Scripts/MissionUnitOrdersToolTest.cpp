// A mission whose script gives its units orders through their script classes, reads and writes
// their properties and logs what it gets, loaded and saved by the built tool: every logged line
// is compared; loaded here again, the units hold the queued orders and groups the script gave,
// and the tool saves them again byte for byte.
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <boost/format.hpp>

#include "Common/BaseComponents/Math/Box.h"
#include "Common/GameComponents/GameObjects/Descs/AirfieldDesc.h"
#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TriggerDesc.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/UnitKinds/LandUnitWorld.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/Zone.h"
#include "Common/GameComponents/Models/ModelFile.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "MissionScriptLog.h"
#include "Support/FolderFiles.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

using objects::GameObjectCommand;
using State = GameObjectCommand::State;

constexpr const wchar_t* kUotSoldier = L"Units/rifleman.dsc";
constexpr const wchar_t* kUotTank = L"Units/heavy.dsc";
constexpr const wchar_t* kUotTractor = L"Units/tractor.dsc";
constexpr const wchar_t* kUotAirfield = L"Units/airfield.dsc";
constexpr const wchar_t* kUotScout = L"Units/scout.dsc";
constexpr const wchar_t* kUotMark = L"Triggers/mark.dsc";
constexpr std::int32_t kUotScoutIcon = 6;

// The script; its first line names the objects by the ids the test gives them.
// Then the logging helpers (MissionScriptLog.h), then this.
const char* const kUotScript = R"(local crewman
for _, o in ipairs(GetPlayer(1):GetObjectList()) do
  if o.Container and o.ObjectClass == 'Soldier' then crewman = o end
end

say('move', mover:ChangeDislocation({20, 0, 20}), mover:ChangeDislocation(30, 0, 30, 30, true))
say('zone', zoner:MoveToZone('North'), zoner:MoveToZone(7))
say(fails(function() zoner:MoveToZone('Empty') end))
say('attack', tank:AttackObject(mover), tank:AttackObject(zoner, {1, 2, 3}, true))
say(fails(function() tank:AttackObject(nil) end))
say('tow', mover:Connect(towed), mover:Disconnect(), mover:Unload())
say(fails(function() boarder:Board(mover) end))
say(fails(function() boarder:Board(mark, true) end))
say('board', boarder:Board(mover, false))
say(fails(function() tank:ChangeGroup('Alpha') end))
say('group orders', tank:ChangeGroup('Alpha', false), tank:ChangeGroup(GetGroup('Bravo'), true),
  tank:ChangeGroup(nil, true))
say('scout', count(bare:SendScout({40, 0, 40})), field:SendScout({40, 0, 40}))
say('reads', tank.UnitTypeName, tank.Ammo1Percent, tank.Room, field.CargoCount,
  mover.IsConnected, towed.IsConnected, mover.Parent, towed.Parent.Id == hauler.Id, mover.Group)
say(fails(function() tank.Ammo1 = 5 end))
zoner.Group = 'Bravo'
mover.Group = GetGroup('Alpha')
say('groups', zoner.Group.Name, mover.Group.Name)
say('crew', crewman.ObjectClass, count(crewman:ChangeDislocation({1, 0, 1})))
)";

// The lines it logs, errors at the line of their statement.
const std::vector<std::string> kUotLines = {
    "move true true",
    "zone true false",
    "[string \"Mission\"]:20: Empty Zone",
    "attack true true",
    "[string \"Mission\"]:22: Incorrect argument",
    "tow false false false",
    "ok", // a soldier's Board takes the queue flag as optional
    "[string \"Mission\"]:25: Incorrect argument",
    "board true",
    "[string \"Mission\"]:27: Incorrect argument",
    "group orders true true true",
    "scout 0 true",
    "reads Heavy 0 0 1 false true nil true nil",
    "[string \"Mission\"]:33: write protected value(Ammo1)",
    "groups Bravo Alpha",
    "crew Soldier 0",
};

struct UotIds {
    std::int32_t mover, zoner, tank, hauler, towed, boarder, mark, bare, field;
};

class MissionUnitOrdersTool : public mission_testing::ToolResaveWorld {
protected:
    void SetUp() override {
        boost::intrusive_ptr<objects::SoldierDesc> soldier(new objects::SoldierDesc);
        soldier->Name = L"Rifleman";
        soldier->Health = 10.0f;
        soldier->CanBeCrew = true;
        soldier->ModelFile = L"soldier.xmdl";
        WriteDesc(kUotSoldier, soldier);
        boost::intrusive_ptr<objects::TankDesc> tank(new objects::TankDesc);
        tank->Name = L"Heavy";
        tank->UnitTypeName = L"Heavy";
        tank->Health = 200.0f;
        tank->Crew = 1;
        tank->CrewDescName = kUotSoldier;
        tank->CrewDescriptors.resize(1);
        WriteDesc(kUotTank, tank);
        WriteDesc(kUotTractor, TractorDesc());
        boost::intrusive_ptr<objects::AirfieldDesc> airfield(new objects::AirfieldDesc);
        airfield->Name = L"Field";
        airfield->Health = 500.0f;
        airfield->Passengers = 3;
        airfield->PassengersDescriptors.resize(3);
        WriteDesc(kUotAirfield, airfield);
        boost::intrusive_ptr<objects::AirplaneDesc> scout(new objects::AirplaneDesc);
        scout->Name = L"Scout";
        scout->Health = 50.0f;
        scout->AirplaneType = 0;
        scout->IconIndex = kUotScoutIcon;
        WriteDesc(kUotScout, scout);
        WriteDesc(kUotMark, new objects::TriggerDesc);
        std::filesystem::create_directories(world_.Root() / "Media/Models");
        const boost::intrusive_ptr<models::Model> model =
            desc_testing::MakeModel(object_testing::LandUnitWorld::SoldierModelShape());
        model->Box = math::box(math::vec3::ZERO, {0.5f, 1.0f, 0.5f});
        models::SaveModelFile(model, L"soldier.xmdl");
    }

    static boost::intrusive_ptr<scripts::Group> UotGroup(const wchar_t* name) {
        boost::intrusive_ptr<scripts::Group> group(new scripts::Group);
        group->Name = name;
        managers::GroupManager::Instance().Add(group);
        return group;
    }

    // The units, the groups "Alpha" and "Bravo", the zones "North" (7) and "Empty" (8, no
    // leaves) and the script.
    void WriteUotMission() {
        WriteMission([this](const PlayerPtr& player) {
            map::GameMap& gameMap = map::GameMap::Instance();
            map::Zone north(7);
            north.Name = L"North";
            north.Leaves = {gameMap.FindObjectLeafIndex(16.0f, 16.0f)};
            map::Zone empty(8);
            empty.Name = L"Empty";
            EXPECT_TRUE(gameMap.GetZones().Insert(north, map::GameMap::GetObjectLeafCount()));
            EXPECT_TRUE(gameMap.GetZones().Insert(empty, map::GameMap::GetObjectLeafCount()));
            UotGroup(L"Alpha");
            UotGroup(L"Bravo");
            std::vector<objects::GameObjectPtr> placed;
            auto place = [&](const wchar_t* desc, const math::vec3& at) {
                placed.push_back(MakeObject(desc, at, player));
                return placed.back();
            };
            ids_.mover = place(kUotTractor, {10, 0, 10})->Id;
            ids_.zoner = place(kUotTractor, {-10, 0, 10})->Id;
            ids_.tank = place(kUotTank, {10, 0, -10})->Id;
            const objects::UnitPtr hauler = objects::AsUnitPtr(place(kUotTractor, {-20, 0, -20}));
            const objects::UnitPtr towed = objects::AsUnitPtr(place(kUotTractor, {-20, 0, -26}));
            hauler->Child = towed;
            towed->Parent = hauler;
            ids_.hauler = hauler->Id;
            ids_.towed = towed->Id;
            ids_.boarder = place(kUotSoldier, {0, 0, 5})->Id;
            ids_.mark = place(kUotMark, {5, 0, 0})->Id;
            ids_.bare = place(kUotAirfield, {20, 0, -20})->Id;
            const objects::UnitPtr field = objects::AsUnitPtr(place(kUotAirfield, {-20, 0, 20}));
            field->AddPassenger(MakeObject(kUotScout, {-20, 0, 20}, player), -1);
            ids_.field = field->Id;
            return placed;
        });
        const std::string names =
            (boost::format("local mover, zoner, tank, hauler, towed, boarder, mark, bare, field = "
                           "GetObject(%d), GetObject(%d), GetObject(%d), GetObject(%d), "
                           "GetObject(%d), GetObject(%d), GetObject(%d), GetObject(%d), "
                           "GetObject(%d)") %
             ids_.mover % ids_.zoner % ids_.tank % ids_.hauler % ids_.towed % ids_.boarder %
             ids_.mark % ids_.bare % ids_.field)
                .str();
        testing_support::WriteFileBytes(Folder() / "script.lua",
                                        names + mission_testing::kMissionScriptLog + kUotScript);
    }

    UotIds ids_{};
};

TEST_F(MissionUnitOrdersTool, TheScriptsOrdersAndGroupsAreSavedAndKeptByteForByte) {
    WriteUotMission();
    const ToolRun run =
        RunTool(world_.Root(), "console.LoadMission(1, 'm')\nconsole.SaveMission()\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ScriptLines(run), kUotLines);
    EXPECT_NE(FileBytes("edit/objects.xml").find("<GroupName>Bravo</GroupName>"),
              std::string::npos);

    // Loaded here without its script: the orders and groups the tool saved.
    std::filesystem::remove(Folder() / "script.lua");
    Reload();
    const auto mover = UnitById(ids_.mover);
    ASSERT_TRUE(mover);
    ASSERT_EQ(mover->MicroAICommands.size(), 2u);
    const auto* appended = OrderAt<objects::ChangeDislocationCommand>(*mover, 1);
    ASSERT_NE(appended, nullptr);
    EXPECT_EQ(appended->Dislocation, math::vec3(30, 0, 30));
    EXPECT_EQ(appended->DistanceToDest, 30.0f);
    EXPECT_EQ(appended->GetCmdId(), 11);
    EXPECT_EQ(appended->GetOrderType(), objects::order_types::kScript);
    ASSERT_TRUE(mover->GetGroupRef());
    EXPECT_EQ(mover->GetGroupRef()->GetGroupName(), L"Alpha");

    const auto zoner = UnitById(ids_.zoner);
    ASSERT_TRUE(zoner);
    ASSERT_EQ(zoner->MicroAICommands.size(), 1u);
    const auto* zone = OrderAt<objects::MoveToZoneCommand>(*zoner, 0);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->Zone, 7);
    ASSERT_TRUE(zoner->GetGroupRef());
    EXPECT_EQ(zoner->GetGroupRef()->GetGroupName(), L"Bravo");

    const auto tank = UnitById(ids_.tank);
    ASSERT_TRUE(tank);
    ASSERT_EQ(tank->MicroAICommands.size(), 5u);
    const auto* attack = OrderAt<objects::AttackObjectCommand>(*tank, 1);
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->GetState(), State::Interrupted) << "the group change replaced it";
    EXPECT_EQ(attack->PointOnObject, math::vec3(1, 2, 3));
    ASSERT_TRUE(attack->Object);
    EXPECT_EQ(attack->Object->Id, ids_.zoner);
    const auto* noGroup = OrderAt<objects::ChangeGroupCommand>(*tank, 4);
    ASSERT_NE(noGroup, nullptr);
    EXPECT_EQ(noGroup->GroupName, L"");
    EXPECT_EQ(OrderAt<objects::ChangeGroupCommand>(*tank, 3)->GroupName, L"Bravo");
    for (const objects::GameObjectPtr& member : tank->Crew.Members)
        EXPECT_TRUE(member->MicroAICommands.empty()) << "a crew member takes no script order";

    const auto boarder = UnitById(ids_.boarder);
    ASSERT_TRUE(boarder);
    const auto* board = OrderAt<objects::BoardCommand>(*boarder, 0);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->Object->Id, ids_.mover);

    const auto field = UnitById(ids_.field);
    ASSERT_TRUE(field);
    const auto* start = OrderAt<objects::StartPlane>(*field, 0);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->IconIndex, kUotScoutIcon);
    EXPECT_EQ(start->Position, math::vec3(40, 0, 40));
    EXPECT_EQ(start->GetCmdId(), 17);
    EXPECT_TRUE(UnitById(ids_.bare)->MicroAICommands.empty());

    EXPECT_EQ(ResaveWithTool(), "");
}

} // namespace
