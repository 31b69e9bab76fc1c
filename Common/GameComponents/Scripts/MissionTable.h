#pragma once

class Lua;
class Mission;

namespace scripts {

// Pushes the table that mission scripts know as "mission", made from the mission as it is
// now: the 15 functions "CameraAt", "CameraAt2", "CameraFollow", "CameraSave",
// "CameraRestore", "CameraLock", "GetPlayerList", "GetGroupList", "GetObjectiveList",
// "CreateObjectiveCombo", "AddBonus", "RemoveBonus", "OutMessage", "OutScreenMessage",
// "OutTwoScreenMessages"; then "Players" ("ByName" and "ById", one script object per player),
// "Groups", "Objectives", "Waypoints" (point tables), "Difficulty" and the constants "easy" 0,
// "regular" 1 and "hardcore" 2. An object whose script class the state lacks is left out.
// The functions act on the mission that owns the state (Lua::GetOwner).
void PushMissionTable(Lua& lua, Mission& mission);

// The mission owning the state a script function runs in; a state without one fails with a
// common::failure (reported through "_ALERT").
Mission& GetScriptMission(Lua& lua);

// The camera functions of the table (MissionCameraFunctions.cpp). In replay playback each of
// them returns at once, without effect or result; every number they take must be finite.
int CameraAt(Lua& lua);
int CameraAt2(Lua& lua);
int CameraFollow(Lua& lua);
int CameraSave(Lua& lua);
int CameraRestore(Lua& lua);
int CameraLock(Lua& lua);

} // namespace scripts
