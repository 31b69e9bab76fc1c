// A mission whose script creates, detonates, removes and seats objects, exchanges events, reads
// the terrain and calls the table "mission", loaded and saved by the built tool: every line it
// logs is compared, the save holds only the objects the mission loaded with (the created ones
// wait for a tick), and the next load finds no event.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "e2e/ScriptedMissionFixture.h"

namespace {

using namespace e2e_testing;

// The script of the mission: each line it logs is compared with kObjectGlobalsLines.
const char* const kObjectGlobalsLua = R"(
local function show(v)
  if type(v) == 'table' then
    local parts = {}
    for i = 1, #v do parts[i] = show(v[i]) end
    return '{' .. table.concat(parts, ' ') .. '}'
  elseif type(v) == 'number' then
    return string.format('%.6g', v)
  end
  return tostring(v)
end
local function say(...)
  local parts = {}
  for i = 1, select('#', ...) do parts[i] = show((select(i, ...))) end
  _ALERT(table.concat(parts, ' '))
end
local function fails(f) local ok, e = pcall(f) return ok and 'ok' or e end
local function count(...) return select('#', ...) end

say('players', #mission.GetPlayerList(), GetCurrentPlayer().Id)
local truck = CreateObject('Units/truck.dsc', 'Axis', {4, 0, 4}, 0.5)
say('truck', truck.Player.Name, GetObject(truck.Id))
local stray = CreateObject('Units/truck.dsc', 'Nobody', 6, 0, 6)
say('stray', stray.Player.Id, table.concat(stray.Position, ' '))
say('unknown', count(CreateObject('Units/none.dsc', 'Axis', {0, 0, 0})))
local boom = CreateDetonation('Detonations/big.dsc', 'Axis', 2, {1, 0, 1})
say('detonation', boom.Player.Name)
RemoveObject(stray)
say('cargo', AddCargo(truck, 'Units/rifleman.dsc').Id > truck.Id,
  count(AddCargo(truck, 'Units/rifleman.dsc')))

local t = {1, x = {2}}
SetEvent('table', t)
t[1], t.x[1] = 9, 8
say('event table', GetEvent('table')[1], GetEvent('table').x[1])
SetEvent('function', function(a) return a * 2 end)
say('event function', GetEvent('function')(21))
SetEvent('dumped', string.dump(function() return 1 end))
say('event dumped', type(GetEvent('dumped')), loadstring(GetEvent('dumped')))
SetEvent('nil', nil)
say('event nil', IsEventPresent('nil'), count(GetEvent('nil')), count(GetEvent('none')))

say('terrain', GetTerrainPoint({-20, 5, -20}, true), GetTerrainPoint({-20, 5, -20}),
  GetTerrainType({-20, 0, -20}), GetMapSize())

mission.CreateObjectiveCombo({})
mission.CameraAt(1, 2, 3, 45, 30, 100)
local saved = mission.CameraSave()
mission.CameraAt({5, 0, 5}, 45, 30, 100, 2)
mission.CameraRestore(saved)
local eye, back = saved[1], mission.CameraSave()[1]
say('camera', math.abs(eye[1] - back[1]) + math.abs(eye[2] - back[2]) + math.abs(eye[3] - back[3]) < 1e-3)
say('bonus', mission.AddBonus('Nobody', 1), mission.AddBonus(2, 1, 0, 3),
  count(mission.AddBonus(2, 1, 0, 0)), mission.RemoveBonus(true, 1))
say('bonus limit', count(mission.AddBonus(2, 1, 0, 5000)))

say('outside', count(CreateObject('../Descs/Units/truck.dsc', 'Axis', {0, 0, 0})),
  count(AddCargo(CreateObject('Units/truck.dsc', 'Axis', {8, 0, 8}), '../rifleman.dsc')),
  count(CreateDecal('../x', {0, 0, 0})), count(PlayMusic('FS/etc/passwd')))
)";

// Statements that fail with an error at their own line of the script ("ok": they run, after the
// report of an engine failure when one is given).
struct OgFailing {
    const char* statement;
    const char* error;
    const char* report = nullptr;
};
const OgFailing kOgFailing[] = {
    {"GetObject('5')", "Incorrect argument"},
    {"GetGroup(5)", "Incorrect argument"},
    {"SetEvent(5)", "Incorrect argument"},
    {"mission.AddBonus(2, 6)", "Incorrect argument"},
    {"mission.AddBonus(2, 1, 0, 5000)", "ok", "AddBonus: Error in Lua("},
    {"mission.CameraAt()", "Incorrect argument"},
    {"mission.CameraAt({1, 2, 3}, 0/0, 30, 100)", "Incorrect argument"},
    {"CreateObject('', 'Axis', {0, 0, 0})", "Incorrect argument"},
    {"CreateDetonation('Detonations/big.dsc', 'Nobody', 0, {0, 0, 0})", "Incorrect player"},
    {"GetWaypoint(5)", "ok"},
};

// The lines the script logs; "Error in Lua(" lines end there (the rest names files of the run).
const std::vector<std::string> kObjectGlobalsLines = {
    "players 2 1",
    "truck Axis",
    "stray 0 6 0 6",
    "CreateObject: Error in Lua(",
    "unknown 0",
    "detonation Axis",
    "cargo true 0",
    "event table 1 2",
    "event function 42",
    "Incorrect argument",
    "event dumped string",
    "event nil true 1 0",
    "terrain {-20 2 -20} {-20 2 -20} 9 64",
    "camera true",
    "bonus true true 0 true",
    "AddBonus: Error in Lua(",
    "bonus limit 0",
    "CreateObject: Error in Lua(",
    "AddCargo: Error in Lua(",
    "CreateDecal: Error in Lua(",
    "PlayMusic: Error in Lua(",
    "outside 0 0 0 0",
};

// The script with each failing statement called at the end, and the lines it logs.
std::string OgScript(std::vector<std::string>& lines) {
    std::string script = kObjectGlobalsLua;
    lines = kObjectGlobalsLines;
    for (const OgFailing& failing : kOgFailing) {
        const long line = 1 + std::count(script.begin(), script.end(), '\n');
        script += std::string("say(fails(function() ") + failing.statement + " end))\n";
        if (failing.report != nullptr) lines.push_back(failing.report);
        lines.push_back(failing.error == std::string("ok")
                            ? failing.error
                            : "[string \"Mission\"]:" + std::to_string(line) + ": " +
                                  failing.error);
    }
    return script;
}

using ObjectGlobalsMission = ScriptedMission;

TEST_F(ObjectGlobalsMission, TheScriptCallsTheGlobalsAndTheSaveHoldsTheLoadedObjects) {
    const char* const loadAndSave = "console.LoadMission(1, 'm')\nconsole.SaveMission()\n";
    MakeMission("");
    Reports(loadAndSave);
    const std::map<std::string, std::string> plain = ReadFolderFiles(Mission());

    std::vector<std::string> expected;
    MakeMission(OgScript(expected));
    EXPECT_EQ(Reports(loadAndSave), expected) << Log();
    const std::map<std::string, std::string> scripted = ReadFolderFiles(Mission());
    for (const char* file : {"objects.dat", "edit/objects.xml"})
        EXPECT_TRUE(scripted.at(file) == plain.at(file)) << file;

    // The next load starts without the events the script set.
    Write("Media/Missions/Single/m/script.lua",
          "_ALERT(tostring(IsEventPresent('table')) .. ' ' .. tostring(IsEventPresent('nil')))\n");
    EXPECT_EQ(Reports("console.LoadMission(1, 'm')\n"), std::vector<std::string>{"false false"});
}

} // namespace
