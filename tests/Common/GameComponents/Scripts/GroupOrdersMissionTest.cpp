// Group orders given by a mission's script while the mission loads: queued, saved with the
// units, given again alike by the next load, and carried out tick by tick.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/GameComponents/GameObjects/Descs/TrenchDesc.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Map/Zone.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "Common/GameComponents/Scripts/MissionFile.h"
#include "MissionPlayWorld.h"
#include "Support/TempDir.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

using unit_testing::UnitWorld;

// Where the units stand when the mission starts: two trucks in each of three groups, one alone
// in a fourth; alone in groups that get no order of their own (the script finds units through
// their groups), a rifleman, another rifleman and a parked truck for him to board.
struct GomPlace {
    const wchar_t* group;
    math::vec3 at;
    bool soldier;
};
const GomPlace kGomPlaces[] = {
    {L"Alpha", {-24, 0, -24}, false}, {L"Alpha", {-18, 0, -24}, false},
    {L"Bravo", {-24, 0, 20}, false},  {L"Bravo", {-18, 0, 20}, false},
    {L"Delta", {-24, 0, 0}, false},   {L"Delta", {-18, 0, 0}, false},
    {L"Charlie", {0, 0, -24}, false}, {L"Echo", {24, 0, -24}, true},
    {L"Foxtrot", {4, 0, -24}, true},  {L"Golf", {10, 0, -24}, false},
    {L"Hotel", {-14, 0, -14}, true},
};
const wchar_t* const kGomTrench = L"Trenches/line.dsc";

// Every order method once, each result logged.
const char* const kGomScript = R"(
local function report(name, ...) log(name .. " " .. tostring(...)) end
local groups = mission.Groups
-- The member that is no truck's crew.
local function outside(group)
  for _, unit in ipairs(group:GetUnitList()) do
    if unit.Container == nil then return unit end
  end
end
local loner = outside(groups.Echo)
local rifleman = outside(groups.Foxtrot)
local carrier = outside(groups.Golf)
report("Assault", groups.Charlie:Assault({0, 0, 20}))
report("ChangeDislocation", groups.Alpha:ChangeDislocation({10, 0, -10}, true, 8))
report("MoveToZone", groups.Bravo:MoveToZone("Depot"))
report("MoveToZoneFormation", groups.Delta:MoveToZone("Depot", false, true))
report("MoveUnitToZone", groups.Charlie:MoveUnitToZone(loner, "Depot"))
report("Board", groups.Charlie:Board(carrier, rifleman))
local trench
for _, object in ipairs(mission.Players.ById[1]:GetObjectList()) do
  if object.DescName == "Trenches/line.dsc" then trench = object end
end
report("BoardTrench", groups.Charlie:Board(trench, outside(groups.Hotel)))
)";

// Every unit but the parked truck gets an order from the script.
constexpr std::size_t kGomCarrier = 9;

// An order as "<class> <id> <origin> [point spread] [#target]", to compare orders given apart.
std::string GomOrder(const objects::GameObjectCommand& order) {
    std::ostringstream text;
    text << typeid(order).name() << " " << order.GetCmdId() << " " << order.GetOrderType();
    if (const auto* move = dynamic_cast<const objects::MovePayload*>(&order)) {
        text << std::setprecision(9) << " (" << move->Dislocation.x << "," << move->Dislocation.y
             << "," << move->Dislocation.z << ") " << move->DistanceToDest;
    }
    if (const auto* target = dynamic_cast<const objects::ObjectPayload*>(&order))
        text << " #" << target->Object->Id;
    if (const auto* place = dynamic_cast<const objects::TrenchPayload*>(&order))
        text << " #" << place->Trench->Id << "@" << place->Position;
    return text.str();
}

// The mission's group of the name, made when there is none yet.
boost::intrusive_ptr<scripts::Group> GomGroup(const wchar_t* name) {
    managers::GroupManager& groups = managers::GroupManager::Instance();
    if (const auto group = groups.Find(name)) return group;
    boost::intrusive_ptr<scripts::Group> group(new scripts::Group);
    group->Name = name;
    groups.Add(group);
    return group;
}

class GroupOrdersMission : public mission_testing::MissionPlayWorld {
protected:
    // The trucks and the riflemen move on open ground; their desc files say so, as a mission
    // load reads them again.
    GroupOrdersMission() {
        for (const wchar_t* name : {UnitWorld::kTruck, UnitWorld::kRifleman}) {
            const descs::DescPtr desc(&world_.Desc(name));
            auto& unitDesc = static_cast<objects::UnitDesc&>(world_.Desc(name));
            // Terrain 0 is the grid's; a speed on terrain 2 makes the kind a mover.
            for (const int terrain : {0, 2}) {
                unitDesc.TerrainDescriptors[terrain].MaxSpeed = 0.5f;
                unitDesc.TerrainDescriptors[terrain].MaxAcceleration = 0.1f;
            }
            world_.WriteDesc(name, desc);
        }
        world_.WriteDesc(kGomTrench, new objects::TrenchDesc);
    }

    // The mission as the editor leaves it, with its grid of open ground at 10 m, the zone
    // "Depot" over the object leaf of (0 … 32)² and the script.
    void WriteMission() {
        const boost::intrusive_ptr<objects::Player> player = StartMission();
        map::GameMap& gameMap = map::GameMap::Instance();
        map_test::BuildGrid(gameMap.GetGridMap(), 8, 8, 10.0f,
                            [](map::Cell& cell, std::int32_t, std::int32_t) {
                                cell.VehiclePassability = 10;
                                cell.HumanPassability = 10;
                            });
        map::Zone depot(5);
        depot.Name = L"Depot";
        depot.Leaves = {gameMap.FindObjectLeafIndex(16.0f, 16.0f)};
        ASSERT_TRUE(gameMap.GetZones().Insert(depot, map::GameMap::GetObjectLeafCount()));
        std::vector<objects::GameObjectPtr> placed;
        for (const GomPlace& place : kGomPlaces) {
            objects::UnitPtr unit;
            if (place.soldier)
                unit = UnitWorld::MakeSoldier(place.at);
            else
                unit = UnitWorld::MakeTruck(place.at);
            unit->SetPlayer(player);
            if (place.group != nullptr) unit->JoinGroup(GomGroup(place.group));
            placed.push_back(unit);
            ids_.push_back(unit->Id);
        }
        // A trench of two free places, the second nearer the rifleman of "Hotel".
        objects::Transformation at;
        at.SetPosition({-10, 0, -10});
        const auto trench =
            boost::dynamic_pointer_cast<objects::Trench>(objects::CreateGameObject(kGomTrench, at));
        ASSERT_TRUE(trench);
        trench->SetPlayer(player);
        objects::TrenchPosition free;
        free.Position = {-8, 0, -10};
        trench->Positions = {free, free};
        trench->Positions[1].Position = {-12, 0, -12};
        placed.push_back(trench);
        gameMap.RegisterObjects(placed.begin(), placed.end());
        placed.clear();
        mission_serial::WriteMissionFile(mission_, gameMap,
                                         mission_serial::MissionSaveMode::RewriteAllPatches,
                                         "MissionFile", L"mission.dat", mission_.GetFolder());
        testing_support::WriteFileBytes(Folder() / "script.lua", kGomScript);
        mission_.Reset();
        ClearWorld();
    }

    objects::UnitPtr UnitAt(std::size_t index) const {
        return objects::AsUnitPtr(
            objects::AsGameObject(map::GameMap::Instance().GetObject(ids_[index])));
    }

    // The saved files, in a fixed order.
    std::vector<std::string> SavedFiles() {
        mission_.Save(true);
        std::vector<std::string> saved;
        for (const char* file : {"mission.dat", "objects.dat", "edit/objects.xml"})
            saved.push_back(FileBytes(file));
        return saved;
    }

    std::vector<std::int32_t> ids_;
};

TEST_F(GroupOrdersMission, OrdersGivenDuringTheLoadAreSavedAndGivenAlikeAgain) {
    WriteMission();
    std::vector<std::string> log;
    {
        testing_support::LogCapture capture;
        Load();
        log = capture.Lines();
    }
    std::string logged;
    for (const std::string& line : log)
        logged += line + "\n";
    for (const char* line :
         {"Assault true", "ChangeDislocation true", "MoveToZone true", "MoveToZoneFormation true",
          "MoveUnitToZone true", "Board true", "BoardTrench true"})
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line << " in\n" << logged;

    // The orders queued, one each: what the script asked of each unit.
    const struct {
        std::size_t unit;
        bool (*is)(const objects::GameObjectCommand*);
    } queued[] = {
        {0, [](auto c) { return dynamic_cast<const objects::GroupMoveCommand*>(c) != nullptr; }},
        {2, [](auto c) { return dynamic_cast<const objects::AssaultCommand*>(c) != nullptr; }},
        {4, [](auto c) { return dynamic_cast<const objects::GroupMoveCommand*>(c) != nullptr; }},
        {6, [](auto c) { return dynamic_cast<const objects::AssaultCommand*>(c) != nullptr; }},
        {7,
         [](auto c) {
             return dynamic_cast<const objects::ChangeDislocationCommand*>(c) != nullptr;
         }},
        {8, [](auto c) { return dynamic_cast<const objects::BoardCommand*>(c) != nullptr; }},
        {10,
         [](auto c) {
             const auto* order = dynamic_cast<const objects::BoardToTrenchCommand*>(c);
             return order != nullptr && order->Position == 1;
         }},
    };
    for (const auto& q : queued) {
        const objects::UnitPtr unit = UnitAt(q.unit);
        ASSERT_TRUE(unit) << q.unit;
        ASSERT_EQ(unit->MicroAICommands.size(), 1u) << q.unit;
        EXPECT_TRUE(q.is(unit->MicroAICommands.front().get())) << q.unit;
    }

    std::vector<std::string> given;
    for (std::size_t index = 0; index < ids_.size(); ++index)
        given.push_back(index == kGomCarrier ? std::string()
                                             : GomOrder(*UnitAt(index)->MicroAICommands.back()));
    const std::string saved = SavedFiles()[2];
    for (const char* stored :
         {"\"GroupMoveCommand\"", "\"AssaultCommand\"", "\"ChangeDislocationCommand\"",
          "\"BoardCommand\"", "\"BoardToTrenchCommand\""})
        EXPECT_NE(saved.find(stored), std::string::npos) << stored;

    // The next load restores the orders; the script gives each unit the same order again, from
    // the same draws, which interrupts the restored one (it leaves the queue at the unit's next
    // tick).
    mission_.Reset();
    ClearWorld();
    Load();
    for (std::size_t index = 0; index < ids_.size(); ++index) {
        if (index == kGomCarrier) continue;
        const objects::CommandQueue& queue = UnitAt(index)->MicroAICommands;
        ASSERT_EQ(queue.size(), 2u) << index;
        EXPECT_EQ(GomOrder(*queue.front()), given[index]) << index << ": restored";
        EXPECT_EQ(queue.front()->GetState(), objects::GameObjectCommand::State::Interrupted);
        EXPECT_EQ(GomOrder(*queue.back()), given[index]) << index << ": given again";
        EXPECT_EQ(queue.back()->GetState(), objects::GameObjectCommand::State::New);
    }
}

TEST_F(GroupOrdersMission, TheUnitsCarryTheOrdersOutAndTheMissionReloads) {
    WriteMission();
    Load();
    // Each unit's destination and the spread it may stop within, as queued.
    struct Goal {
        objects::UnitPtr unit;
        math::vec3 to;
        float spread;
    };
    std::vector<Goal> goals;
    for (std::size_t index = 0; index < 8; ++index) {
        const objects::UnitPtr unit = UnitAt(index);
        ASSERT_TRUE(unit);
        const auto* move = dynamic_cast<const objects::MovePayload*>(unit->GetFrontCommand().get());
        ASSERT_NE(move, nullptr) << index;
        goals.push_back({unit, move->Dislocation, move->DistanceToDest});
    }
    const objects::UnitPtr carrier = UnitAt(kGomCarrier);
    const objects::UnitPtr rifleman = UnitAt(8);

    testing_support::TickDriver driver;
    driver.Run(600);
    for (const Goal& goal : goals) {
        const float reach = std::max(goal.spread, goal.unit->GetUnitDesc().DistanceToDestination);
        const math::vec3 at = goal.unit->GetPosition();
        EXPECT_LE(std::hypot(at.x - goal.to.x, at.z - goal.to.z), reach + 1.0f)
            << goal.unit->Id << " at " << at.x << "," << at.z;
    }
    EXPECT_TRUE(carrier->Passengers.Contains(rifleman.get())) << "aboard the truck";

    // Saved and loaded again: the units stand where they stopped, the rifleman rides along.
    const math::vec3 stood = goals[0].unit->GetPosition();
    const std::int32_t riflemanId = rifleman->Id;
    goals.clear();
    mission_.Save(true);
    mission_.Reset();
    ClearWorld();
    Load();
    ASSERT_TRUE(UnitAt(0) && UnitAt(kGomCarrier));
    EXPECT_EQ(UnitAt(0)->GetPosition(), stood);
    bool aboard = false;
    UnitAt(kGomCarrier)->Passengers.ForEachMember([&](objects::GameObject& member) {
        aboard = aboard || member.Id == riflemanId;
    });
    EXPECT_TRUE(aboard);
}

// The same orders given by the mission's script in play, not while it loads: the built tool,
// whose load runs the script but gives no orders, keeps every byte of the saved mission.
constexpr const wchar_t* kGomTractor = L"Units/tractor.dsc";

// Defines the orders; the test gives them. Answers the results.
const char* const kGomPlayScript = R"(
function GiveOrders()
  local groups = mission.Groups
  return tostring(groups.Alpha:ChangeDislocation({10, 0, -10}, true, 8)) .. " " ..
         tostring(groups.Bravo:MoveToZone("Depot")) .. " " ..
         tostring(groups.Delta:MoveToZone("Depot", false, true)) .. " " ..
         tostring(groups.Charlie:Assault({0, 0, 20}))
end
)";

class GroupOrdersToolResave : public mission_testing::ToolResaveWorld {
protected:
    void SetUp() override {
        const boost::intrusive_ptr<objects::VehicleDesc> tractor = TractorDesc();
        tractor->DistanceToDestination = 2.0f;
        WriteDesc(kGomTractor, tractor);
    }

    // The tractors' orders, front first, in id order.
    static std::vector<std::string> Orders(std::int32_t count) {
        std::vector<std::string> orders;
        for (std::int32_t id = 1; id <= count; ++id) {
            const auto unit = UnitById(id);
            if (!unit) return {};
            for (const objects::GameObjectCommandPtr& order : unit->MicroAICommands)
                orders.push_back(std::to_string(id) + ": " + GomOrder(*order));
        }
        return orders;
    }
};

TEST_F(GroupOrdersToolResave, OrdersGivenInPlayKeepEveryByteThroughTheTool) {
    const struct {
        const wchar_t* group;
        math::vec3 at;
    } tractors[] = {{L"Alpha", {-24, 0, -24}}, {L"Alpha", {-18, 0, -24}}, {L"Bravo", {-24, 0, 20}},
                    {L"Bravo", {-18, 0, 20}},  {L"Delta", {-24, 0, 0}},   {L"Delta", {-18, 0, 0}},
                    {L"Charlie", {0, 0, -24}}};
    const std::int32_t count = static_cast<std::int32_t>(std::size(tractors));
    WriteMission([&](const PlayerPtr& player) {
        map::GameMap& gameMap = map::GameMap::Instance();
        map::Zone depot(5);
        depot.Name = L"Depot";
        depot.Leaves = {gameMap.FindObjectLeafIndex(16.0f, 16.0f)};
        gameMap.GetZones().Insert(depot, map::GameMap::GetObjectLeafCount());
        std::vector<objects::GameObjectPtr> placed;
        for (const auto& tractor : tractors) {
            placed.push_back(MakeObject(kGomTractor, tractor.at, player));
            objects::AsUnit(placed.back().get())->JoinGroup(GomGroup(tractor.group));
        }
        return placed;
    });
    testing_support::WriteFileBytes(Folder() / "script.lua", kGomPlayScript);
    Load();
    OpenGround();
    testing_support::TickDriver::SetRandomState(7);
    testing_support::TickDriver driver;
    {
        Lua& lua = mission_.GetLua();
        const Lua::StackTopGuard guard(lua);
        lua.GetGlobal("GiveOrders");
        ASSERT_TRUE(lua.Call(0, 1));
        EXPECT_EQ(lua.ToAnsiString(-1), "true true true true");
    }
    driver.Run(20);
    const std::vector<std::string> given = Orders(count);
    ASSERT_EQ(given.size(), static_cast<std::size_t>(count)) << "one order each, under way";
    ASSERT_TRUE(UnitById(1)->MovingFlags & objects::moving_flags::kMoving);

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    EXPECT_EQ(Orders(count), given);
}

TEST_F(GroupOrdersToolResave, AMemberKeepsTheBehaviourItsOrderGaveItThroughTheTool) {
    WriteMission([](const PlayerPtr& player) {
        std::vector<objects::GameObjectPtr> placed;
        for (const math::vec3& at : {math::vec3{-24, 0, -24}, math::vec3{-18, 0, -24}}) {
            placed.push_back(MakeObject(kGomTractor, at, player));
            objects::AsUnit(placed.back().get())->JoinGroup(GomGroup(L"Alpha"));
        }
        return placed;
    });
    Load();
    OpenGround();
    testing_support::TickDriver driver;
    // The first tractor alone is told to be cautious; the group stays normal.
    const auto ordered = UnitById(1);
    ASSERT_TRUE(ordered);
    const objects::GameObjectCommandPtr cautious(
        new objects::ChangeMicroAIBehaviourCommand(-1, {3}, objects::order_types::kInterface));
    cautious->Add(*ordered, objects::AddMode::Replace);
    driver.Run(3);
    ASSERT_EQ(ordered->MicroAIBehaviour, 3);
    ASSERT_EQ(UnitById(2)->MicroAIBehaviour, 2);

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    EXPECT_EQ(UnitById(1)->MicroAIBehaviour, 3);
    EXPECT_EQ(UnitById(2)->MicroAIBehaviour, 2);
    const auto group = managers::GroupManager::Instance().Find(L"Alpha");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GetUnits().size(), 2u) << "both back in their group";
}

} // namespace
