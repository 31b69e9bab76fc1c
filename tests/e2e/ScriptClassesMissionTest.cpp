// A mission whose script reads, writes and queries its objects, players, group and objectives
// through their script classes, loaded and saved by the built tool; saved, the files hold what the
// script changed, and a reload reads it back.
//
// The mission ("mission.dat" of mission-started.hex up to its objectives, then
// mission-script-classes-tail.hex; "edit/objects.xml" of objects-script-classes.xml): the Axis
// (player 1) has a tank manned by a gunner in group "Alpha", four riflemen in a row, a barn with
// a defender in its garrison (and a stormer of the Reds), a trench a rifleman holds and
// the trench it links to, and a bridge; the Reds (player 2) a scout among the riflemen. Zones
// "North" (leaves 0 and 1) and "South" (1, 2 and 10,000, a leaf off the map) share leaf 1. The
// objectives: "Bridge" proceeding for the Reds, "Hill" completed, "Town" active, taken at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Support/HexText.h"
#include "e2e/ConsoleToolFixture.h"
#include "e2e/MissionFolderFixture.h"
#include "e2e/MissionScripts.h"
#include "e2e/UnitModelFixtures.h"

namespace {

using namespace e2e_testing;

const char* const kScriptClassDescs = R"(
unit("Soldier", "Units/rifleman.dsc", { Name = "Rifleman", Health = 10, CanBeCrew = true,
  ModelName = "soldier.xmdl", UnitType = 1, TargetType = 3 })
unit("Tank", "Units/panzer.dsc", { Name = "Panzer", Health = 120, Crew = 1, Fuel = 120,
  CrewDescName = "Units/rifleman.dsc", CrewDescriptors = seats(1), UnitType = 4, TargetType = 5 })
unit("House", "Houses/barn.dsc", { Name = "Barn", Health = 1000, Garrison = 2,
  ModelName = "barn.xmdl" })
unit("Trench", "Trenches/line.dsc", { Name = "Line" })
unit("Bridge", "Bridges/span.dsc", { Name = "Span", Health = 100 })
)";

// The mission's script: helpers, then one block per class. Each line it logs is compared.
const char* const kScriptClassesLua = R"(
local function show(v)
  if type(v) == 'table' then
    local parts = {}
    for i = 1, #v do parts[i] = show(v[i]) end
    return '{' .. table.concat(parts, ' ') .. '}'
  elseif type(v) == 'userdata' then
    return v.Name or '?'
  end
  return tostring(v)
end
local function say(...)
  local parts = {}
  for i = 1, select('#', ...) do parts[i] = show((select(i, ...))) end
  _ALERT(table.concat(parts, ' '))
end
local function fails(f) local ok, e = pcall(f) return ok and 'ok' or e end
local function names(list)
  local n = {}
  for _, o in ipairs(list) do n[#n + 1] = o.Name end
  table.sort(n)
  return table.concat(n, ',')
end

local axis, reds = mission.Players.ByName.Axis, mission.Players.ById[2]
local alpha = mission.Groups.Alpha
local bridge, hill, town = mission.Objectives.Bridge, mission.Objectives.Hill, mission.Objectives.Town
local my = {}
for _, o in ipairs(axis:GetObjectList()) do my[o.Name] = o end
for _, o in ipairs(reds:GetObjectList()) do my[o.Name] = o end
say('objects', names(axis:GetObjectList()), names(reds:GetObjectList()))

-- Players
for _, key in ipairs({'Name', 'Id', 'CountryName', 'ColorName', 'Alliance', 'DefeatTimer',
    'Country', 'Color', 'ScoreAddition'}) do
  say('player', key, axis[key], reds[key])
end
say('lost', #axis.Lost, axis.Lost[0], axis:GetLost(0), axis:GetScore())
say('units near', axis:GetUnitCount({-10, 0, -20}, 4), axis:IsUnitPresent({-10, 0, -20}, 4),
  axis:GetUnitCount({-10, 0, -20}, 4.01), axis:GetUnitCount(), axis:GetActiveCount(),
  axis:GetActiveCount({16, 0, 16}, 1), reds:IsUnitPresent({-10, 0, -20}, 4))
for _, zone in ipairs({'North', 'South'}) do
  say('zone', zone, names(axis:GetZoneObjects(zone)), axis:GetObjectCountInZone(zone),
    axis:GetUnitCountInZone(zone), axis:GetEnemyCountInZone(zone),
    names(reds:GetZoneObjects(zone)))
end
local allies = axis:GetAllies()
say('allies', allies.count, #allies[0], #allies[15], allies[16])
say('enemies', axis:GetVisibleEnemies({0, 0, 0}, 100).count, axis:GetVisibleEnemyCount())
reds.Color = 8
reds:SetDefeatTimer(2.55)
say('reds', reds.ColorName, reds.DefeatTimer, reds:IsWin(), reds:Win(), reds:IsWin())
axis:AddScore(5)
say('axis', axis.ScoreAddition, axis:GetScore())

-- Objects
local tank, gunner = my.Panzer, my.Gunner
for _, key in ipairs({'Id', 'ObjectClass', 'Name', 'DescName', 'PlayerId', 'AllianceId', 'Ammo',
    'AmmoPercent', 'Fuel', 'FuelPercent', 'IsCargo', 'UnitType', 'TargetType', 'TargetCost',
    'Container', 'Player', 'Health', 'Position', 'Angle'}) do
  say('tank', key, key == 'Angle' and tank[key] + 0 or tank[key])
end
say('desc', tank.Desc.Name, tank.Desc.Crew)
say('gunner', gunner.Container, gunner.IsCargo, gunner.ObjectClass)
say('barn', my.Barn.ObjectClass, my.Barn.Room, my.Defender.Container)
say('trench', my.Line.Room, my.Spur.Room, my.Span.IsBroken, my.Span.ObjectClass)
local rifle = my.Rifle4
rifle.Health = 0.5
local low = rifle.Health
rifle.Health = 7
rifle.Position = {30, 0, -30}
rifle.Note = 'kept'
say('writes', low, rifle.Health, rifle.Position, rifle.Note, my.Rifle3.Note)
say('die', my.Rifle3:Die(), my.Scout:Disappear(true), my.Rifle1:SetSelectable(false),
  my.Span:SetStrategic())

-- The group
for _, key in ipairs({'Name', 'Player', 'UnitList', 'UnitListCount', 'CrewCounter',
    'CargoCounter', 'MicroAIBehaviour'}) do
  say('group', key, alpha[key])
end
say('counters', alpha.UnitCounters[1], alpha.UnitCounters[4], alpha.MAIB_Cautious)
for i = 1, 4 do alpha:AddUnit(my['Rifle' .. i]) end
say('joined', alpha:GetCount(), alpha:GetUnitCount(), alpha:UpdateUnitCounters(),
  alpha:GetUnitCounter(1), alpha:GetUnitCounter(4), alpha.CrewCounter)
alpha:RemoveUnit(my.Rifle3)
alpha:RemoveUnit(my.Rifle4)
local percent, now = alpha:GetPercentUnitCounters(), alpha:GetCurrentUnitCounters()
say('left', alpha:GetCount(), now[1], percent[1], percent[4], percent[2], percent.crew)
alpha.MicroAIBehaviour = alpha.MAIB_Agressive
say('near', alpha:GetUnitCountNearPosition({-10, 0, -20}, 3), alpha:GetUnitCountInZone('South'),
  alpha:IsUnitsInZone('North'))

-- Objectives
for _, o in ipairs({bridge, hill, town}) do
  say('objective', o.Name, o.NameId, o.PlayerId, o.Alliance, o.CurrentPlayerId,
    o.CurrentAlliance, o.Timer, o.State, o.Position, o.Timeout)
end
say('states', bridge.active, bridge.disabled, bridge.completed, bridge.failed, bridge.proceeding)
say('bridge', bridge:Flush(), bridge.State, bridge:Proceed(axis), bridge.State, bridge.Timer,
  bridge.CurrentPlayerId)
say('town', town:Proceed(reds), town.State, town.PlayerId, town:IsCompleted(reds),
  town:IsFailed(axis))
hill.Position = {5, 6, 7}
say('hill', hill:Fail(), hill.State, hill.Alliance, hill:IsFailed(reds), hill.Position)

)";

// What the script logs before its errors.
const std::vector<std::string> kScriptClassesLines = {
    "objects Barn,Defender,Gunner,Line,Panzer,Rifle1,Rifle2,Rifle3,Rifle4,Rifleman,Span,Spur "
    "Scout,Stormer",
    "player Name Axis Reds",
    "player Id 1 2",
    "player CountryName germany ussr",
    "player ColorName red blue",
    "player Alliance 1 2",
    "player DefeatTimer -1 -1",
    "player Country 1 5",
    "player Color 3 1",
    "player ScoreAddition 7 0",
    // "Lost" is t[0..30]; the score adds the killed stat's 100.
    "lost 30 0 0 107",
    // Rifle1 and Rifle2 in the sphere, Rifle3 exactly at its radius (out, in a larger one); the
    // gunner is crew, the defender a passenger of the barn, as he is in play, so counted; the
    // barn and the defender in it are active; the scout is at the radius too.
    "units near 2 true 3 7 8 2 false",
    // Leaf 1 holds the defender (in the barn) and the rifleman at (1, 0); leaf 2 the tank and the
    // riflemen; the leaf 10,000 is skipped; no list of visible enemies is filled.
    "zone North Defender,Rifleman 2 2 0 ",
    "zone South Defender,Panzer,Rifle1,Rifle2,Rifle3,Rifle4,Rifleman 7 7 0 Scout",
    "allies 0 0 0 nil",
    "enemies 0 0",
    // 2.55 s: 25 ticks.
    "reds white 2.5 false nil true",
    "axis 12 112",
    "tank Id 1",
    "tank ObjectClass Tank",
    "tank Name Panzer",
    "tank DescName Units/panzer.dsc",
    "tank PlayerId 1",
    "tank AllianceId 1",
    "tank Ammo 0",
    "tank AmmoPercent 0",
    "tank Fuel 60",
    "tank FuelPercent 50",
    "tank IsCargo false",
    "tank UnitType 4",
    "tank TargetType 5",
    "tank TargetCost 0",
    "tank Container nil",
    "tank Player Axis",
    "tank Health 120",
    "tank Position {-20 0 -20}",
    "tank Angle 0",
    "desc Panzer 1",
    "gunner Panzer false Soldier",
    "barn House 1 Barn",
    "trench 2 0 false Bridge",
    // Health 0.5 stores 0; the position read is the current one until the change applies.
    "writes 0 7 {-4 0 -20} kept nil",
    "die true true true true",
    "group Name Alpha",
    "group Player Axis",
    "group UnitList {Panzer}",
    "group UnitListCount 1",
    "group CrewCounter 0",
    "group CargoCounter 0",
    "group MicroAIBehaviour 2",
    // The start counted the tank (unit type 4).
    "counters 0 1 3",
    "joined 5 5 true 4 1 0",
    // Two of the four riflemen left: 50 percent; 100 where nothing was counted.
    "left 3 2 50 100 100 100",
    "near 2 3 false",
    "objective Bridge 5 0 0 2 2 2.5 4 {10 0 20} 3",
    "objective Hill -1 1 2 1 2 0 2 nil 0",
    "objective Town -1 0 0 0 0 0 0 nil 0",
    "states 0 1 2 3 4",
    // Flushed, then taken by the Axis for its timeout; the town taken at once.
    "bridge true 0 true 4 3 1",
    "town true 2 2 true true",
    "hill true 3 0 true {5 6 7}",
};

// Statements that fail, each run by the script on a line of its own, and what they raise.
struct FailingStatement {
    const char* statement;
    const char* error;
};
const FailingStatement kFailingStatements[] = {
    {"tank.Id = 5", "write protected value(Id)"},
    {"tank.Health = '10'", "Incorrect argument"},
    {"tank.Position = 1", "Incorrect argument"},
    {"tank.Angle = 1/0", "Incorrect argument"},
    {"tank.Die(axis)", "incorrect object"},
    {"tank.Die({})", "incorrect object"},
    {"tank.Die(newproxy(true))", "incorrect object"},
    {"tank.Player = alpha", "incorrect object"},
    {"alpha.MicroAIBehaviour = 4", "Incorrect argument for (MicroAIBehaviour)"},
    {"alpha:GetUnitCounter(31)", "Incorrect argument"},
    {"alpha.GetCount(axis)", "incorrect object"},
    {"bridge.Position = {1, 2}", "Incorrect argument"},
    {"bridge.Timeout = 0/0", "Incorrect argument"},
    {"bridge.Proceed(5, axis)", "incorrect object"},
    {"reds.Name = 'x'", "write protected value(Name)"},
    {"reds.Country = 8", "Incorrect argument"},
    {"reds:GetLost(31)", "Incorrect argument"},
    {"reds:SetDefeatTimer(1e30)", "Incorrect argument"},
    {"axis.GetObjectList(tank)", "incorrect object"},
};

// The mission's script with the failing statements at its end; the lines they log.
std::string MissionScript(std::vector<std::string>& errors) {
    std::string script = kScriptClassesLua;
    for (const FailingStatement& failing : kFailingStatements) {
        const long line = 1 + std::count(script.begin(), script.end(), '\n');
        script += std::string("say(fails(function() ") + failing.statement + " end))\n";
        errors.push_back("[string \"Mission\"]:" + std::to_string(line) + ": " + failing.error);
    }
    return script;
}

// The three objectives as the save writes them after the script: the bridge proceeding for the
// Axis (its timer and holders stored), the hill failed with the position the script gave, the
// town completed by the Reds.
const char* const kSavedObjectivesHex = R"(
00 00  03 00 00 00  00 00 00 00  00 00   # the vector, count 3, the pointer
24 00  01 00  04 00 00 00                # MissionObjective*: class 36, object 4
06 00 00 00  42 00 72 00 69 00 64 00 67 00 65 00   # "Bridge"
01 00 00 00  04 00 00 00                 # Flags 1, State 4
00 00 20 41  00 00 00 00  00 00 a0 41    # Position 10 0 20
00 00 00 00  00 00 00 00  00 00 40 40    # PlayerId 0, AllianceId 0, Timeout 3
1e 00 00 00  01 00 00 00  01 00 00 00    # Timer 30, CurrentPlayerId 1, CurrentAllianceId 1
01 00 00 00  05 00 00 00  06 00 00 00  ff ff ff ff  00 00 00 00  00 00 00 00
24 00  05 00 00 00                       # object 5
04 00 00 00  48 00 69 00 6c 00 6c 00     # "Hill"
01 00 00 00  03 00 00 00                 # Flags 1, State 3: no timer
00 00 a0 40  00 00 c0 40  00 00 e0 40    # Position 5 6 7
00 00 00 00  00 00 00 00  00 00 00 00    # PlayerId 0, AllianceId 0, Timeout 0
00 00 00 00  ff ff ff ff  ff ff ff ff  ff ff ff ff  00 00 00 00  00 00 00 00
24 00  06 00 00 00                       # object 6
04 00 00 00  54 00 6f 00 77 00 6e 00     # "Town"
00 00 00 00  02 00 00 00                 # Flags 0, State 2
02 00 00 00  02 00 00 00  00 00 00 00    # PlayerId 2, AllianceId 2, Timeout 0
00 00 00 00  ff ff ff ff  ff ff ff ff  ff ff ff ff  00 00 00 00  00 00 00 00
)";

// The group "Alpha" as the save writes it after the script.
const char* const kSavedGroupHex = R"(
35 00  01 00  07 00 00 00                # Group*: class 53, object 7
03 00 00 00  05 00 00 00  41 00 6c 00 70 00 68 00 61 00  01 00 00 00   # Id 3, "Alpha", player 1
1f 00 00 00                              # 31 counters
00 00 00 00  04 00 00 00  00 00 00 00  00 00 00 00  01 00 00 00   # types 0 to 4
00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00   # 5 to 10
00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00   # 11 to 16
00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00   # 17 to 22
00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00   # 23 to 28
00 00 00 00  00 00 00 00                 # 29 and 30
00 00 00 00  00 00 00 00                 # CrewCounter, CargoCounter
01 00 00 00  00 00 00 00                 # MicroAIBehaviour 1, AIFlags 0
)";

// After the reload, what the first script left.
const char* const kReadBackLua = R"(
local function say(...)
  local parts = {}
  for i = 1, select('#', ...) do parts[i] = tostring((select(i, ...))) end
  _ALERT(table.concat(parts, ' '))
end
local axis, reds = mission.Players.ByName.Axis, mission.Players.ByName.Reds
local alpha = mission.Groups.Alpha
for _, name in ipairs({'Bridge', 'Hill', 'Town'}) do
  local o = mission.Objectives[name]
  local p = o.Position
  say('objective', name, o.State, o.Timer, o.PlayerId, o.Alliance, o.CurrentPlayerId,
    o.CurrentAlliance, p and table.concat(p, ' '))
end
say('players', reds.ColorName, reds.DefeatTimer, axis.ScoreAddition)
local names = {}
for _, unit in ipairs(alpha.UnitList) do names[#names + 1] = unit.Name end
say('group', table.concat(names, ','), alpha:GetUnitCounter(1), alpha:GetUnitCounter(4),
  alpha.MicroAIBehaviour)
local my = {}
for _, o in ipairs(axis:GetObjectList()) do my[o.Name] = o end
say('rifle', my.Rifle4.Health, table.concat(my.Rifle4.Position, ' '), tostring(my.Rifle4.Note))
)";

// What the second script reads. The start counts the group's members again (two riflemen are
// left); the position written stays unapplied, so the saved one is the old; a key of no
// property is not saved.
const std::vector<std::string> kReadBackLines = {
    "objective Bridge 4 3 0 0 1 1 10 0 20", "objective Hill 3 0 0 0 0 0 5 6 7",
    "objective Town 2 0 2 2 2 2 nil",       "players white 2.5 12",
    "group Panzer,Rifle1,Rifle2 2 1 1",     "rifle 7 -4 0 -20 nil",
};

class ScriptClassesMission : public ConsoleTool {
protected:
    void SetUp() override {
        ConsoleTool::SetUp();
        for (const char* folder : {"Units", "Houses", "Trenches", "Bridges"})
            fs::create_directories(dir_ / "Media/Descs" / folder);
        fs::create_directories(dir_ / "Media/Models");
        Write("Media/Models/barn.xmdl", BarnModel());
        Write("Media/Models/soldier.xmdl", SoldierModel());
        Write("descs.lua",
              std::string("local binary = false\n") + kUnitDescHelpersLua + kScriptClassDescs);
        ASSERT_EQ(0, Run({"./descs.lua"})) << Log();
        fs::remove(dir_ / "HV3Console.log");

        MissionParts parts;
        parts.MissionFile.clear();
        parts.BinaryObjects.clear();
        parts.XmlObjects = "objects-script-classes";
        parts.Script = MissionScript(errors_);
        WriteMissionFolder(Mission(), parts);
        const std::string mission = MissionBytes();
        ASSERT_FALSE(mission.empty());
        testing_support::WriteFileBytes(Mission() / "mission.dat", mission);
    }

    fs::path Mission() const { return dir_ / "Media/Missions/Single/classes"; }

    // mission-started.hex up to its objectives, then the tail.
    static std::string MissionBytes() {
        const std::string started = testing_support::ReadFileBytes(fs::path(HV3_TEST_DATA_DIR) /
                                                                   "mission/mission-started.hex");
        const std::string tail = testing_support::ReadFileBytes(
            fs::path(HV3_TEST_DATA_DIR) / "mission/mission-script-classes-tail.hex");
        const std::size_t objectives = started.find("# \"Objectives\"");
        if (objectives == std::string::npos || tail.empty()) return std::string();
        return testing_support::DecodeHexText(started.substr(0, objectives) + tail,
                                              "mission-script-classes");
    }

    // The log lines of the run, without the tool's own.
    std::vector<std::string> Reports(const std::string& script) {
        Write("t.lua", script);
        EXPECT_EQ(0, Run({"./t.lua"})) << ReadFileBytes(dir_ / "stderr.txt");
        std::vector<std::string> reports;
        for (const std::string& line : LogLines())
            if (line.find("HV3Console") == std::string::npos) reports.push_back(line);
        return reports;
    }

    std::vector<std::string> errors_;
};

TEST_F(ScriptClassesMission, TheScriptSeesAndChangesEveryClassAndTheSaveKeepsIt) {
    std::vector<std::string> expected = kScriptClassesLines;
    expected.insert(expected.end(), errors_.begin(), errors_.end());
    const char* const loadAndSave = "console.LoadMission(1, 'classes')\nconsole.SaveMission()\n";
    EXPECT_EQ(Reports(loadAndSave), expected) << Log();

    // The objectives as the script left them, a timer only for the one proceeding.
    const std::map<std::string, std::string> saved = ReadFolderFiles(Mission());
    ASSERT_EQ(saved.count("mission.dat"), 1u);
    EXPECT_NE(saved.at("mission.dat")
                  .find(testing_support::DecodeHexText(kSavedObjectivesHex, "objectives")),
              std::string::npos);
    // The group's snapshot the script took: four riflemen (unit type 1) and the tank (4); the
    // behaviour it set.
    EXPECT_NE(saved.at("mission.dat").find(testing_support::DecodeHexText(kSavedGroupHex, "group")),
              std::string::npos);
    // Rifle3's die order and the scout's disappear order wait in their queues.
    ASSERT_EQ(saved.count("edit/objects.xml"), 1u);
    const std::string& objects = saved.at("edit/objects.xml");
    for (const auto& [name, order] : {std::pair<std::string, std::string>{"Rifle3", "DieCommand"},
                                      {"Scout", "DisappearCommand"}}) {
        const std::size_t at = objects.find("<Name>" + name + "</Name>");
        const std::size_t end = objects.find("</Object>", at);
        ASSERT_NE(end, std::string::npos) << name;
        EXPECT_NE(objects.substr(at, end - at).find("class_name=\"" + order + "\""),
                  std::string::npos)
            << name;
    }

    // Loaded again: what the script left, and saved again, the same files.
    Write("Media/Missions/Single/classes/script.lua", kReadBackLua);
    EXPECT_EQ(Reports(loadAndSave), kReadBackLines) << Log();

    // Loaded and saved once more, both files keep every byte.
    const std::map<std::string, std::string> again = ReadFolderFiles(Mission());
    EXPECT_EQ(Reports(loadAndSave), kReadBackLines) << Log();
    const std::map<std::string, std::string> third = ReadFolderFiles(Mission());
    EXPECT_TRUE(third.at("mission.dat") == again.at("mission.dat"));
    EXPECT_TRUE(third.at("edit/objects.xml") == again.at("edit/objects.xml"));
}

} // namespace
