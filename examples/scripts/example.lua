-- The example run: each step reports through _ALERT, so the log tells what the tool did.
_ALERT("example: HV3Console runs " .. _VERSION)

local commands = {}
for name in pairs(console) do commands[#commands + 1] = name end
table.sort(commands)
_ALERT("example: the console table offers " .. #commands .. " commands"
  .. (#commands > 0 and (": " .. table.concat(commands, ", ")) or ""))

runs = (runs or 0) + 1
_ALERT("example: run " .. runs .. " done")
