-- A model and a particle system, read and written back. Models are XML (".xmdl") or binary
-- files; particle systems are binary files.
local function Count(list)
  local count = 0
  while list[count] ~= nil do count = count + 1 end
  return count
end

function ModelExample()
  local model = console.LoadModel("units/tank.xmdl")
  _ALERT(string.format("example: model %s: box %g x %g x %g, %d subset, damage zone %s, "
    .. "frame group %s, locator %s", model.ModelFileName, model.Box[1], model.Box[2],
    model.Box[3], Count(model.Subsets), model.DamageZones[0].Name, model.FrameGroups[0].Name,
    model.Locators[0]))
  -- Saved in the form its name asks for, read back, and saved again in the other.
  model:Save("units/tank.mdl")
  console.LoadModel("units/tank.mdl"):Save("units/tank_copy.xmdl")
  local resaved = console.ResaveModel("units/tank.xmdl") and console.ResaveModel("units/tank.mdl")
  _ALERT("example: saved it as binary units/tank.mdl, that as XML units/tank_copy.xmdl; "
    .. (resaved and "re-saved both in place" or "could not re-save them"))
  console.ReleaseAllModels()

  local system = console.LoadPartSys("fx/smoke.psy")
  local emitter = system.Emitters[0]
  _ALERT(string.format("example: particle system %s: %d emitter, %s of %d particles living %g s; %s",
    system.PartSysFileName, Count(system.Emitters), emitter.Name, emitter.MaxParticles,
    emitter.ParticleLife,
    console.ResavePartSys("fx/smoke.psy") and "re-saved" or "not re-saved"))
end
