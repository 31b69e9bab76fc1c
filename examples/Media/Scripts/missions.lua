-- Missions: the descs their objects name made, a mission loaded (its map, objects and script),
-- its objects listed, saved under a new name, that loaded and saved in place; then the list of
-- the single-player missions rebuilt from their descriptions.
local function Desc(kind, file, fields)
  local desc = console.CreateDesc(kind)
  for key, value in pairs(fields) do desc[key] = value end
  desc:Save(file)
end

local function Seats(n)
  local list = {}
  for i = 0, n - 1 do list[i] = { Locator = -1, Animation = 3 } end
  return list
end

function MissionExample()
  Desc("Soldier", "Units/rifleman.dsc", { Name = "Rifleman", Health = 10, CanBeCrew = true,
    ModelName = "soldier.xmdl" })
  Desc("Tank", "Units/panzer.dsc", { Name = "Panzer", Health = 120, Crew = 1,
    CrewDescName = "Units/rifleman.dsc", CrewDescriptors = Seats(1),
    ModelName = "units/tank.xmdl" })
  Desc("House", "Houses/barn.dsc", { Name = "Barn", Health = 1000, Garrison = 2,
    ModelName = "barn.xmdl" })
  Desc("Trench", "Trenches/line.dsc", { Name = "Line" })
  Desc("Bridge", "Bridges/span.dsc", { Name = "Span", Health = 100 })
  Desc("Trigger", "Triggers/mark.dsc", {})

  console.LoadMission(1, "bridgehead")
  local list = console.GetMissionDescList(1, "bridgehead") or {}
  local ids = {}
  for id in pairs(list) do ids[#ids + 1] = id end
  table.sort(ids)
  local objects = {}
  for _, id in ipairs(ids) do objects[#objects + 1] = id .. " " .. list[id] end
  _ALERT("example: mission bridgehead holds " .. #ids .. " objects: "
    .. table.concat(objects, ", "))

  console.SaveMission("bridgehead_saved")
  console.LoadMission(1, "bridgehead_saved")
  console.SaveMission()
  _ALERT("example: saved it as bridgehead_saved (its map, mission and objects files), loaded "
    .. "that and saved it in place")
  if console.UpdateBase(1) then
    _ALERT("example: rebuilt the list of single-player missions, Missions/Single/missions.xml")
  end
end
