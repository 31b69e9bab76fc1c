// The table "mission": its snapshots of the mission and its functions but the camera's.
#include "Common/GameComponents/Scripts/MissionTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFunctions.h"
#include "Common/GameComponents/GameObjects/Countries.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/ScriptSupport.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "Common/GameComponents/Scripts/MessageTable.h"
#include "Common/GameComponents/Scripts/Mission.h"
#include "Common/GameComponents/Scripts/WayPoint.h"

namespace scripts {

namespace {

using ObjectiveRef = boost::intrusive_ptr<MissionObjective>;

// The bonus type whose orders carry a parameter.
constexpr std::int32_t kParameterBonusType = 6;
// Orders one AddBonus call appends at most: the list is never emptied, so a script's count
// would otherwise take all memory.
constexpr std::int32_t kMaxBonusCount = 1000;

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

void PushObjectives(Lua& lua, const std::vector<ObjectiveRef>& objectives) {
    lua.CreateTable(0, 0);
    for (const ObjectiveRef& objective : objectives) {
        if (!objective || !objective->PushToLua(lua)) continue;
        lua.SetField(objective->Name, -2);
    }
}

// GetPlayerList (): the players at 1, 2 … in list order, without gaps.
int GetPlayerList(Lua& lua) {
    const auto& players = managers::ObjectManager::Instance().GetPlayers();
    lua.CreateTable(static_cast<int>(players.size()), 0);
    int count = 0;
    for (const boost::intrusive_ptr<objects::Player>& player : players) {
        if (player && player->PushToLua(lua)) lua.RawSetI(++count, -2);
    }
    return 1;
}

// GetGroupList (): name -> group.
int GetGroupList(Lua& lua) {
    PushNamedObjects(lua, managers::GroupManager::Instance().GetGroups());
    return 1;
}

// GetObjectiveList (): name -> objective.
int GetObjectiveList(Lua& lua) {
    PushObjectives(lua, GetScriptMission(lua).GetObjectives());
    return 1;
}

// CreateObjectiveCombo ({objective, …}): the set, ordered by name, joins the combinations
// unless one holds the same already.
int CreateObjectiveCombo(Lua& lua) {
    if (!lua.IsTable(1)) lua.RaiseArgumentError(1);
    std::vector<ObjectiveRef> combo;
    lua.PushNil();
    while (lua.Next(1)) {
        combo.push_back(MissionObjective::FromLua(lua, lua.GetTop(), 1));
        lua.Pop(1);
    }
    if (combo.empty()) return 0;
    std::stable_sort(combo.begin(), combo.end(), [](const ObjectiveRef& a, const ObjectiveRef& b) {
        return a->Name < b->Name;
    });
    auto& combos = GetScriptMission(lua).GetObjectiveCombos();
    if (std::find(combos.begin(), combos.end(), combo) == combos.end()) combos.push_back(combo);
    return 0;
}

// The bonus type at 2 and, for type 6, its parameter at 3 (-1 for other types).
void ReadBonus(Lua& lua, BonusOrder& order) {
    if (lua.GetTop() < 2 || !lua.IsNumber(2)) lua.RaiseArgumentError(1);
    order.BonusType = lua.ToInteger(2);
    if (order.BonusType == kParameterBonusType) {
        if (!lua.IsNumber(3)) lua.RaiseArgumentError(1);
        order.Parameter = lua.ToInteger(3);
    }
}

std::int32_t PlayerIdByName(Lua& lua, int index) {
    return managers::ObjectManager::Instance().GetPlayerByName(lua.ToString(index))->Id;
}

// AddBonus (player, type, [parameter], [count]): count orders 43 for a player that exists.
int AddBonus(Lua& lua) {
    BonusOrder order;
    ReadBonus(lua, order);
    int count = 1;
    if (lua.GetTop() > 3 && lua.IsNumber(4)) {
        count = lua.ToInteger(4);
        if (count < 1) return 0;
        if (count > kMaxBonusCount)
            throw COMMON_FAILURE(L"Bonus count %d above %d") % count % kMaxBonusCount;
    }
    if (lua.IsNumber(1)) {
        order.PlayerId = lua.ToInteger(1);
    } else if (lua.IsString(1)) {
        order.PlayerId = PlayerIdByName(lua, 1);
    } else {
        order.PlayerId = objects::Player::FromLua(lua, 1, 1)->Id;
    }
    if (order.PlayerId != 0) {
        std::vector<BonusOrder>& orders = GetScriptMission(lua).GetBonusOrders();
        orders.insert(orders.end(), static_cast<std::size_t>(count), order);
    }
    return lua.PushBoolean(true);
}

// RemoveBonus (player, type, [parameter]): one order 44; a player given as anything but an id,
// a name or a player object adds none.
int RemoveBonus(Lua& lua) {
    BonusOrder order;
    order.Code = BonusOrder::RemoveBonus;
    ReadBonus(lua, order);
    if (lua.IsNumber(1)) {
        order.PlayerId = lua.ToInteger(1);
    } else if (lua.IsString(1)) {
        order.PlayerId = PlayerIdByName(lua, 1);
    } else if (const auto player = boost::dynamic_pointer_cast<objects::Player>(lua.ToObject(1))) {
        order.PlayerId = player->Id;
    }
    if (order.PlayerId != 0) GetScriptMission(lua).GetBonusOrders().push_back(order);
    return lua.PushBoolean(true);
}

const std::wstring& CurrentCountryName() {
    return objects::GetCountryName(managers::ObjectManager::Instance().GetCurrentPlayer()->Country);
}

// A colour text read as the 32-bit C library's strtoul reads it: base by prefix ("0x" hex, "0"
// octal, else decimal), up to the first character that does not fit, nothing readable 0, a
// value beyond 32 bits 0xFFFFFFFF and a minus sign negating modulo 2^32.
std::uint32_t ReadColorText(const std::string& text) {
    const char* start = text.c_str();
    while (*start == ' ' || (*start >= '\t' && *start <= '\r'))
        ++start;
    const bool negative = *start == '-';
    if (*start == '-' || *start == '+') ++start;
    // A sign of its own would be read once more.
    if (*start == '-' || *start == '+') return 0;
    errno = 0;
    const unsigned long long value = std::strtoull(start, nullptr, 0);
    if (errno == ERANGE || value > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    const auto magnitude = static_cast<std::uint32_t>(value);
    return negative ? 0u - magnitude : magnitude;
}

// OutMessage (id)
int OutMessage(Lua& lua) {
    if (!lua.IsNumber(1)) lua.RaiseArgumentError(1);
    MessageTable::Instance().OutMessage(lua.ToInteger(1), CurrentCountryName(), 0);
    return 0;
}

// OutScreenMessage (id, seconds, colour text)
int OutScreenMessage(Lua& lua) {
    if (lua.GetTop() < 3 || !lua.IsNumber(1) || !lua.IsNumber(2) || !lua.IsString(3))
        lua.RaiseArgumentError(1);
    MessageTable::Instance().OutScreenMessage(lua.ToInteger(1), CurrentCountryName(),
                                              static_cast<float>(lua.ToNumber(2)),
                                              ReadColorText(lua.ToAnsiString(3)));
    return 0;
}

// OutTwoScreenMessages (first id, second id, seconds, colour text)
int OutTwoScreenMessages(Lua& lua) {
    if (lua.GetTop() < 4 || !lua.IsNumber(1) || !lua.IsNumber(2) || !lua.IsNumber(3) ||
        !lua.IsString(4))
        lua.RaiseArgumentError(1);
    MessageTable::Instance().OutTwoScreenMessages(
        lua.ToInteger(1), lua.ToInteger(2), CurrentCountryName(),
        static_cast<float>(lua.ToNumber(3)), ReadColorText(lua.ToAnsiString(4)));
    return 0;
}

const objects::ScriptMethod kMissionFunctions[] = {
    {"CameraAt", &CameraAt},
    {"CameraAt2", &CameraAt2},
    {"CameraFollow", &CameraFollow},
    {"CameraSave", &CameraSave},
    {"CameraRestore", &CameraRestore},
    {"CameraLock", &CameraLock},
    {"GetPlayerList", &GetPlayerList},
    {"GetGroupList", &GetGroupList},
    {"GetObjectiveList", &GetObjectiveList},
    {"CreateObjectiveCombo", &CreateObjectiveCombo},
    {"AddBonus", &AddBonus},
    {"RemoveBonus", &RemoveBonus},
    {"OutMessage", &OutMessage},
    {"OutScreenMessage", &OutScreenMessage},
    {"OutTwoScreenMessages", &OutTwoScreenMessages},
};

} // namespace

Mission& GetScriptMission(Lua& lua) {
    auto* mission = static_cast<Mission*>(lua.GetOwner());
    if (mission == nullptr) throw COMMON_FAILURE(L"The Lua state belongs to no mission");
    return *mission;
}

void PushMissionTable(Lua& lua, Mission& mission) {
    lua.CreateTable(0, 8 + static_cast<int>(std::size(kMissionFunctions)));
    for (const objects::ScriptMethod& entry : kMissionFunctions)
        lua.RegisterFunction(entry.name, entry.function);
    PushMissionPlayers(lua, managers::ObjectManager::Instance());
    lua.SetField("Players", -2);
    PushNamedObjects(lua, managers::GroupManager::Instance().GetGroups());
    lua.SetField("Groups", -2);
    PushObjectives(lua, mission.GetObjectives());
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
