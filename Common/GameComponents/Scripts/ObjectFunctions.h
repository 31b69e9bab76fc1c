#pragma once
// The object and order globals of a mission's Lua state.
class Lua;

// Installs, in this order: "GetObject", "CreateDecal", "CreateObject", "CreateDetonation",
// "RemoveObject", "AddCargo", "AddConnected", "Spawn" (Spawn.h), the event functions
// "SetEvent", "GetEvent", "GetClearEvent", "ClearEvent", "IsEventPresent", then "SetupDieEvent",
// "GetTerrainPoint", "GetTerrainType", "PlaySound", "PlaySound2D", "PlayMusic", "GetGameTime",
// "GetGameEpoch", "GetRandomRadiusPoint", "GetGroup", "GetWaypoint", "GetMapSize", "GetZoneId",
// "GetPlayer", "GetCurrentPlayer". The stack top is left as it was.
//
// A wrong argument raises "Incorrect argument" at the calling script line; a failure of the
// engine (a desc that does not load, a name leaving its folder) reaches "_ALERT" and the script
// gets no result. Objects created here wait in the map's added list until the next tick.
void RegisterObjectFunctions(Lua& lua);

namespace scripts {

// The world queries among the globals above (WorldFunctions.cpp).
int SetupDieEvent(Lua& lua);
int GetTerrainPoint(Lua& lua);
int GetTerrainType(Lua& lua);
int PlaySound(Lua& lua);
int PlaySound2D(Lua& lua);
int PlayMusic(Lua& lua);
int GetGameTime(Lua& lua);
int GetGameEpoch(Lua& lua);
int GetRandomRadiusPoint(Lua& lua);
int GetGroup(Lua& lua);
int GetWaypoint(Lua& lua);
int GetMapSize(Lua& lua);
int GetZoneId(Lua& lua);
int GetPlayer(Lua& lua);
int GetCurrentPlayer(Lua& lua);

} // namespace scripts
