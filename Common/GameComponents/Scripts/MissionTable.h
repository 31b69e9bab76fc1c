#pragma once

class Lua;
class Mission;

namespace scripts {

// Pushes the table that mission scripts know as "mission", made from the mission as it is
// now: "Players" ("ByName" and "ById", one script object per player), "Groups",
// "Objectives", "Waypoints" (point tables), "Difficulty" and the constants "easy" 0, "regular"
// 1 and "hardcore" 2. An object whose script class the state lacks is left out.
void PushMissionTable(Lua& lua, Mission& mission);

} // namespace scripts
