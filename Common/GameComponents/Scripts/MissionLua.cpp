// The mission's own Lua state: what its script sees and how the script is started.
#include "Common/GameComponents/Scripts/Mission.h"

#include "Common/BaseComponents/Lua/LuaFunctions.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "Common/GameComponents/Scripts/UtilityFunctions.h"
#include "Common/GameComponents/Scripts/WayPoint.h"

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

// ReleaseLua (): asks the mission to release its state.
int ReleaseLua(Lua& lua) {
    if (auto* mission = static_cast<Mission*>(lua.GetOwner())) mission->RequestRelease();
    return 0;
}

// "Players": {ByName = name -> player, ById = Id -> player}, one script object per player.
void PushMissionPlayers(Lua& lua, const managers::ObjectManager& objects) {
    lua.CreateTable(0, 2);
    lua.CreateTable(0, 0);
    lua.CreateTable(0, 0);
    for (const boost::intrusive_ptr<objects::Player>& player : objects.GetPlayers()) {
        // A class not registered (yet) leaves the player out.
        if (!player || !lua.PushObject(player, L"Player")) continue;
        lua.PushValue(-1);
        lua.SetField(player->Name, -4);
        lua.RawSetI(player->Id, -2);
    }
    lua.SetField("ById", -3);
    lua.SetField("ByName", -2);
}

// Name -> script object of the class, for each entry whose object the class can take.
template <class Map>
void PushNamedObjects(Lua& lua, const Map& entries, const wchar_t* className) {
    lua.CreateTable(0, 0);
    for (const auto& [name, object] : entries) {
        if (!object || !lua.PushObject(object, className)) continue;
        lua.SetField(name, -2);
    }
}

} // namespace

void Mission::InitLua() {
    if (scriptText_.empty()) {
        lua_.Close();
        return;
    }
    lua_.Open(Lua::Profile::Restricted);
    lua_.SetOwner(this);
    const int top = lua_.GetTop();

    RegisterUtilityFunctions(lua_);

    lua_.CreateTable(0, 8);
    PushMissionPlayers(lua_, objectManager_);
    lua_.SetField("Players", -2);
    PushNamedObjects(lua_, managers::GroupManager::Instance().GetGroups(), L"Group");
    lua_.SetField("Groups", -2);
    lua_.CreateTable(0, 0);
    for (const boost::intrusive_ptr<scripts::MissionObjective>& objective : objectives_) {
        if (!objective || !lua_.PushObject(objective, L"MissionObjective")) continue;
        lua_.SetField(objective->Name, -2);
    }
    lua_.SetField("Objectives", -2);
    lua_.CreateTable(0, 0);
    for (const scripts::WayPoint& wayPoint : managers::WayPointManager::Instance().GetWayPoints()) {
        scripts::PushPoint(lua_, wayPoint.Coords);
        lua_.SetField(wayPoint.Name, -2);
    }
    lua_.SetField("Waypoints", -2);
    lua_.PushInteger(difficulty_);
    lua_.SetField("Difficulty", -2);
    for (const MissionDifficultyName& constant : kMissionDifficultyNames) {
        lua_.PushInteger(constant.value);
        lua_.SetField(constant.name, -2);
    }
    lua_.SetGlobal("mission");
    lua_.RegisterGlobalFunction("ReleaseLua", &ReleaseLua);

    lua_.DoString(scriptText_, L"Mission");
    lua_.SetTop(top);
    lua_.CollectGarbage();
}

void Mission::RunScript() {
    InitLua();
    if (lua_.IsOpen()) {
        const int top = lua_.GetTop();
        lua_.GetGlobal("PostCreate");
        if (lua_.IsFunction(-1)) lua_.Call(0, 0);
        lua_.SetTop(top);
        lua_.CollectGarbage();
    }
    savedLuaData_.reset();
}
