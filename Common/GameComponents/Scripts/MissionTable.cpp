#include "Common/GameComponents/Scripts/MissionTable.h"

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFunctions.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "Common/GameComponents/Scripts/Mission.h"
#include "Common/GameComponents/Scripts/WayPoint.h"

namespace scripts {

namespace {

// The difficulty constants of the table "mission".
struct MissionDifficultyName {
    const char* name;
    int value;
};
const MissionDifficultyName kMissionDifficultyNames[] = {
    {"easy", 0},
    {"regular", 1},
    {"hardcore", 2},
};

// "Players": {ByName = name -> player, ById = Id -> player}, one script object per player.
void PushMissionPlayers(Lua& lua, const managers::ObjectManager& objects) {
    lua.CreateTable(0, 2);
    lua.CreateTable(0, 0);
    lua.CreateTable(0, 0);
    for (const boost::intrusive_ptr<objects::Player>& player : objects.GetPlayers()) {
        // A class not registered (yet) leaves the player out.
        if (!player || !player->PushToLua(lua)) continue;
        lua.PushValue(-1);
        lua.SetField(player->Name, -4);
        lua.RawSetI(player->Id, -2);
    }
    lua.SetField("ById", -3);
    lua.SetField("ByName", -2);
}

// Name -> script object, for each entry whose class the state has.
template <class Map>
void PushNamedObjects(Lua& lua, const Map& entries) {
    lua.CreateTable(0, 0);
    for (const auto& [name, object] : entries) {
        if (!object || !object->PushToLua(lua)) continue;
        lua.SetField(name, -2);
    }
}

} // namespace

void PushMissionTable(Lua& lua, Mission& mission) {
    lua.CreateTable(0, 8);
    PushMissionPlayers(lua, managers::ObjectManager::Instance());
    lua.SetField("Players", -2);
    PushNamedObjects(lua, managers::GroupManager::Instance().GetGroups());
    lua.SetField("Groups", -2);
    lua.CreateTable(0, 0);
    for (const boost::intrusive_ptr<scripts::MissionObjective>& objective :
         mission.GetObjectives()) {
        if (!objective || !objective->PushToLua(lua)) continue;
        lua.SetField(objective->Name, -2);
    }
    lua.SetField("Objectives", -2);
    lua.CreateTable(0, 0);
    for (const scripts::WayPoint& wayPoint : managers::WayPointManager::Instance().GetWayPoints()) {
        scripts::PushPoint(lua, wayPoint.Coords);
        lua.SetField(wayPoint.Name, -2);
    }
    lua.SetField("Waypoints", -2);
    lua.PushInteger(mission.GetDifficulty());
    lua.SetField("Difficulty", -2);
    for (const MissionDifficultyName& constant : kMissionDifficultyNames) {
        lua.PushInteger(constant.value);
        lua.SetField(constant.name, -2);
    }
}

} // namespace scripts
