-- The example run: each step reports through _ALERT, so the log tells what the tool did.
_ALERT("example: HV3Console runs " .. _VERSION)

-- dofile reads through the virtual file system, here from the mounted "Scripts" folder.
dofile("Scripts/greeting.lua")
_ALERT("example: Scripts/greeting.lua says " .. Greeting("example"))

local commands = {}
for name in pairs(console) do commands[#commands + 1] = name end
table.sort(commands)
_ALERT("example: the console table offers " .. #commands .. " commands"
  .. (#commands > 0 and (": " .. table.concat(commands, ", ")) or ""))

-- Desc files are XML or binary; a script may switch for its own work and switch back.
local xml = console.GetXmlMode()
local previous = console.SetXmlMode(false)
_ALERT("example: XML desc files " .. tostring(xml) .. "; switched to binary (XML was "
  .. tostring(previous) .. ", is now " .. tostring(console.GetXmlMode()) .. ")")
console.SetXmlMode(previous)

-- The damage formulas: target kind 1 (a unit), power 90, armor 1, distance 5.
_ALERT("example: a direct hit on a unit takes " .. console.CalcDirectDamage(1, 90, 1, 5)
  .. ", a splash at half strength " .. console.CalcSplashDamage(1, 90, 1, 0.5))

-- A command that fails reports through _ALERT, and the script goes on.
console.CreateDesc("NoSuchKind")

-- Descs of several kinds through both archive forms (Media/Scripts/descs.lua).
dofile("Scripts/descs.lua")
DescExample()

-- A model and a particle system (Media/Scripts/models.lua).
dofile("Scripts/models.lua")
ModelExample()

-- A mission with its map, objects and script (Media/Scripts/missions.lua).
dofile("Scripts/missions.lua")
MissionExample()

_ALERT("example: done")
