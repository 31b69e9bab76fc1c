-- Descs of several kinds, made from nothing, saved as XML and as binary desc files, read back
-- in both forms and re-saved in place. Values go in as seconds and degrees; the descs keep
-- whole game ticks (10 a second, cut toward zero) and radians, so 0.55 s reads back as 0.5 s.
local kinds = { "Tank", "Soldier", "Airplane", "House", "Mine", "Detonation" }

local function Describe(desc)
  local text = string.format("%s \"%s\": unload delay %.2f s", desc.Class, desc.Name,
    desc.UnloadDelay)
  if desc.TerrainSpeeds then
    text = text .. string.format(", angle to destination %.1f degrees, micro-AI timeout %.2f s",
      desc.AngleToDestination, desc.MicroAIMinTimeout)
  end
  return text
end

function DescExample()
  for _, kind in ipairs(kinds) do
    local desc = console.CreateDesc(kind)
    desc.Name = "Example " .. kind
    desc.ModelName = "Models/example_" .. string.lower(kind) .. ".xmdl"
    desc.UnloadDelay = 0.55
    if desc.TerrainSpeeds then
      desc.AngleToDestination = 90
      desc.MicroAIMinTimeout = 2.57
    end
    desc:Save("example_" .. string.lower(kind) .. ".dsc")
    desc:Save("example_" .. string.lower(kind) .. "_binary.dsc", true)
  end
  _ALERT("example: saved " .. #kinds .. " descs as XML and as binary files in Descs/")

  local xml = console.SetXmlMode(true)
  for _, kind in ipairs(kinds) do
    local name = "example_" .. string.lower(kind) .. ".dsc"
    _ALERT("example: XML    " .. Describe(console.LoadDesc(name))
      .. (console.ResaveDesc(name) and ", re-saved" or ", not re-saved"))
  end
  console.ReleaseAllDescs()
  console.SetXmlMode(false)
  for _, kind in ipairs(kinds) do
    local name = "example_" .. string.lower(kind) .. "_binary.dsc"
    _ALERT("example: binary " .. Describe(console.LoadDesc(name))
      .. (console.ResaveDesc(name) and ", re-saved" or ", not re-saved"))
  end
  console.ReleaseAllDescs()
  console.SetXmlMode(xml)
end
