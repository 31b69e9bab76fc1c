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

-- Scripts named twice on the command line share one Lua state.
runs = (runs or 0) + 1
_ALERT("example: run " .. runs .. " done")
