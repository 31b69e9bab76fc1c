-- The script of the example mission. A mission runs its script in a Lua state of its own when it
-- loads, then calls PostCreate; the table "mission" shows the players, groups, objectives and
-- way points the script may reach.
local function Names(list)
  local names = {}
  for name in pairs(list) do names[#names + 1] = name end
  table.sort(names)
  return table.concat(names, ", ")
end

function PostCreate()
  local parts = {}
  for _, part in ipairs({ { "players", mission.Players.ByName }, { "groups", mission.Groups },
      { "objectives", mission.Objectives }, { "way points", mission.Waypoints } }) do
    local names = Names(part[2])
    if names ~= "" then parts[#parts + 1] = part[1] .. " " .. names end
  end
  _ALERT("mission script: PostCreate sees " .. table.concat(parts, "; "))
end
