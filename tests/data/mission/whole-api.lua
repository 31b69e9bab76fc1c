-- The script of the whole-API mission (see README.md): on its first start it brings units in
-- and gives them orders through objects, groups, "Spawn", events, objectives, zones and way
-- points, and completes the objective "Town"; once "Town" is no longer active it does nothing
-- at a start, so a saved mission holds what the first start made. Report () says how far the
-- units are.

local axis, reds = GetPlayer('Axis'), GetPlayer(2)
local alpha = GetGroup('Alpha')
local town = mission.Objectives.Town
local lorry = 'Units/lorry.dsc'

function PostCreate()
  if town.State ~= town.active then return end
  -- Two lorries join "Alpha" around the way point; the group moves them as one to the north.
  for _ = 1, 2 do
    Spawn({desc = lorry, position = 'Depot', radius = 4, group = alpha, fuel = 150})
  end
  alpha:ChangeDislocation({0, 0, 16})
  -- A third drives along the south and raises an event where it stops.
  Spawn({desc = lorry, position = {-16, 0, -16}, destination = {-4, 0, -16}, player = axis,
    health = 50, commands = {{set_event = {name = 'convoy', data = {from = 'Depot', n = 3}}}}})
  -- The Reds' lorry is ordered to die; its death is an event.
  local _, doomed = Spawn({desc = lorry, position = {16, 0, -16}, player = 'Reds',
    commands = {{die = true}}})
  SetupDieEvent(doomed, 'lost')
  -- Reinforcements for later, stored with the Axis.
  axis:Spawn('Armor', 'North', {group = alpha, commands = {{dislocation = 'Depot'}}})
  SetEvent('started', GetWaypoint('Depot'))
  town:Complete(axis)
end

-- "arrived" with what was found once both lorries of "Alpha" stand in zone "North" and both
-- events came; "waiting" before.
function Report()
  local inNorth = alpha:GetUnitCountInZone('North')
  local convoy, lost = GetEvent('convoy'), GetEvent('lost')
  if inNorth < 2 or not convoy or not lost then return 'waiting' end
  return string.format('arrived %d %s %d %d %s %s', inNorth, convoy.from, convoy.n,
    lost, tostring(town:IsCompleted(axis)), tostring(reds:IsUnitPresent()))
end
