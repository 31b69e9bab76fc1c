-- Descs of several kinds, made from nothing, saved as XML and as binary desc files, read back
-- in both forms and re-saved in place. Values go in as seconds and degrees; the descs keep
-- whole game ticks (10 a second, cut toward zero) and radians, so 0.55 s reads back as 0.5 s.
local kinds = { "Tank", "Soldier", "Airplane", "House", "Mine", "Detonation" }

local function FileName(kind, binary)
  return "example_" .. string.lower(kind) .. (binary and "_binary" or "") .. ".dsc"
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
    desc:Save(FileName(kind, false))
    desc:Save(FileName(kind, true), true)
  end
  _ALERT("example: saved " .. #kinds .. " descs (" .. table.concat(kinds, ", ")
    .. ") as XML and as binary files in Descs/")

  local xml = console.GetXmlMode()
  for _, binary in ipairs({ false, true }) do
    console.SetXmlMode(not binary)
    local resaved = 0
    for _, kind in ipairs(kinds) do
      if console.ResaveDesc(FileName(kind, binary)) then resaved = resaved + 1 end
    end
    local tank = console.LoadDesc(FileName("Tank", binary))
    _ALERT(string.format("example: read the %s files back and re-saved %d; the tank's unload "
      .. "delay 0.55 s reads %.2f s, its micro-AI timeout 2.57 s reads %.2f s, its angle to "
      .. "destination %.1f degrees", binary and "binary" or "XML", resaved, tank.UnloadDelay,
      tank.MicroAIMinTimeout, tank.AngleToDestination))
    console.ReleaseAllDescs()
  end
  console.SetXmlMode(xml)
end
