// The script class "Player". A player of alliance 0 takes no part in the battle (inert): its
// queries count nothing and its lists are not given.
#include "Common/GameComponents/GameObjects/Player.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFunctions.h"
#include "Common/GameComponents/GameObjects/Countries.h"
#include "Common/GameComponents/GameObjects/Descs/DescUnits.h"
#include "Common/GameComponents/GameObjects/PlayerSpawn.h"
#include "Common/GameComponents/GameObjects/ScriptSupport.h"
#include "Common/GameComponents/GameObjects/ZoneCollectors.h"
#include "Common/GameComponents/Map/ZoneArg.h"

namespace objects {

namespace {

using PlayerRef = boost::intrusive_ptr<Player>;
using PlayerObjectList = std::vector<GameObjectPtr>;

// Loss counters are indexed by unit type; the index 0 of "PlayerGetLost" and "PlayerClearLost"
// stands for all of them.
constexpr std::int32_t kLastLostIndex = Player::kLostCounterCount - 1;

PlayerRef PlayerSelf(Lua& lua) {
    return Player::FromLua(lua, 1, 1);
}

bool IsInertPlayer(const Player& player) {
    return player.AllianceId == 0;
}

// Scores add as the game's 32-bit integers do: wrapping, never undefined.
std::int32_t WrappingScoreSum(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// An integer property in 0 .. count - 1.
int WritePlayerIndexValue(Lua& lua, std::int32_t& field, std::int32_t count) {
    if (!lua.IsNumber(3)) return GameObject::kValueBad;
    const int value = lua.ToInteger(3);
    if (value < 0 || value >= count) return GameObject::kValueBad;
    field = value;
    return GameObject::kValueDone;
}

const ScriptProperty<Player> kPlayerProperties[] = {
    {"Name", [](Lua& lua, Player& p) { return lua.PushString(p.Name); }, nullptr},
    {"Id", [](Lua& lua, Player& p) { return lua.PushInteger(p.Id); }, nullptr},
    {"CountryName", [](Lua& lua, Player& p) { return lua.PushString(GetCountryName(p.Country)); },
     nullptr},
    {"ColorName", [](Lua& lua, Player& p) { return lua.PushString(GetPlayerColorName(p.Color)); },
     nullptr},
    {"Alliance", [](Lua& lua, Player& p) { return lua.PushInteger(p.AllianceId); }, nullptr},
    {"Lost",
     [](Lua& lua, Player& p) {
         return p.LostCounters ? PushCountersToLua(lua, p.LostCounters.get(), p.LostCountersNum)
                               : 0;
     },
     nullptr},
    {"DefeatTimer",
     [](Lua& lua, Player& p) {
         return lua.PushNumber(p.DefeatTimeout < 0 ? -1.0f
                                                   : units::TicksToSeconds(p.DefeatTimeout));
     },
     nullptr},
    {"Country", [](Lua& lua, Player& p) { return lua.PushInteger(p.Country); },
     [](Lua& lua, Player& p) { return WritePlayerIndexValue(lua, p.Country, kCountryCount); }},
    {"Color", [](Lua& lua, Player& p) { return lua.PushInteger(p.Color); },
     [](Lua& lua, Player& p) { return WritePlayerIndexValue(lua, p.Color, kPlayerColorCount); }},
    {"ScoreAddition", [](Lua& lua, Player& p) { return lua.PushInteger(p.ScoreAddition); },
     [](Lua& lua, Player& p) {
         if (!lua.IsNumber(3)) return static_cast<int>(GameObject::kValueBad);
         p.ScoreAddition = lua.ToInteger(3);
         return static_cast<int>(GameObject::kValueDone);
     }},
};

// __GetValue (player, key)
int PlayerGetValue(Lua& lua) {
    const PlayerRef player = Player::FromLua(lua, 1, 2);
    return ReadScriptProperty(kPlayerProperties, lua, *player, lua.ToAnsiString(2));
}

// __SetValue (player, key, value)
int PlayerSetValue(Lua& lua) {
    const PlayerRef player = Player::FromLua(lua, 1, 2);
    const std::string key = lua.ToAnsiString(2);
    return AnswerSetValue(lua, WriteScriptProperty(kPlayerProperties, lua, *player, key), key);
}

// --- objects in a zone ---

int PushObjectCount(Lua& lua, const ObjectIdSet& objects) {
    return lua.PushInteger(static_cast<int>(objects.size()));
}

// (zone): what the collector finds of the player's in the zone, answered by the answer.
template <class Collector, int (*Answer)(Lua&, const ObjectIdSet&)>
int PlayerZoneQuery(Lua& lua) {
    const PlayerRef player = PlayerSelf(lua);
    if (lua.GetTop() < 2) lua.RaiseArgumentError(1);
    if (IsInertPlayer(*player)) return 0;
    const map::Zone& zone = scripts::GetZoneArg(lua, 2);
    Collector collector(*player);
    collector.CollectZone(&zone);
    return Answer(lua, collector.GetObjects());
}

// --- objects of the player, in a sphere or all ---

// The sphere that may follow the player: null when nothing follows; an argument error when
// what follows is no point and radius.
const ScriptSphere* ReadPlayerSphere(Lua& lua, ScriptSphere& sphere) {
    if (lua.GetTop() < 2) return nullptr;
    if (ReadSphere(lua, 2, sphere) == 0) lua.RaiseArgumentError(1);
    return &sphere;
}

// How many of the player's objects are of the kind (inside the sphere), up to the limit.
int CountPlayerObjects(const Player& player, const ScriptSphere* sphere,
                       bool (*kind)(const GameObject&), int limit) {
    int count = 0;
    if (sphere != nullptr) {
        // Only the objects standing near the sphere, in list order.
        player.ForEachObjectNear(sphere->Centre, sphere->Radius, [&](const GameObjectPtr& object) {
            if (count != limit && object && kind(*object) && sphere->Contains(*object)) ++count;
        });
        return count;
    }
    for (const GameObjectPtr& object : player.GetObjects()) {
        if (!kind(*object)) continue;
        if (++count == limit) break;
    }
    return count;
}

// ([point, radius]): the number of objects of the kind, or whether there is one.
template <bool (*Kind)(const GameObject&), bool Presence>
int PlayerCountQuery(Lua& lua) {
    const PlayerRef player = PlayerSelf(lua);
    ScriptSphere sphere;
    const ScriptSphere* within = ReadPlayerSphere(lua, sphere);
    const int count =
        IsInertPlayer(*player) ? 0 : CountPlayerObjects(*player, within, Kind, Presence ? 1 : -1);
    return Presence ? lua.PushBoolean(count > 0) : lua.PushInteger(count);
}

// ([point, radius]): a list of the player's by target type. List: a member that reads as a
// PlayerObjectList.
template <auto List>
int PlayerTypeTableQuery(Lua& lua) {
    const PlayerRef player = PlayerSelf(lua);
    ScriptSphere sphere;
    const ScriptSphere* within = ReadPlayerSphere(lua, sphere);
    if (IsInertPlayer(*player)) return 0;
    const PlayerObjectList& list = (*player).*List;
    return PushObjectTableByTargetType(lua, list, within);
}

int PlayerGetObjectList(Lua& lua) {
    const PlayerRef player = PlayerSelf(lua);
    return IsInertPlayer(*player) ? 0 : PushObjectListToLua(lua, player->GetObjects());
}

int PlayerGetObjectCount(Lua& lua) {
    const PlayerRef player = PlayerSelf(lua);
    return IsInertPlayer(*player) ? 0
                                  : lua.PushInteger(static_cast<int>(player->GetObjects().size()));
}

int PlayerGetVisibleEnemyCount(Lua& lua) {
    const PlayerRef player = PlayerSelf(lua);
    return IsInertPlayer(*player)
               ? 0
               : lua.PushInteger(static_cast<int>(player->VisibleEnemies.size()));
}

// --- losses, defeat, victory, score ---

// Argument 2: a loss counter index 0 .. 30.
std::int32_t ReadPlayerLostIndex(Lua& lua) {
    int index = 0;
    if (!scripts::ReadFiniteInteger(lua, 2, index) || index < 0 || index > kLastLostIndex)
        lua.RaiseArgumentError(1);
    return index;
}

// PlayerGetLost (index): a counter, for 0 their sum; nothing without counters (or beyond those a
// file held).
int PlayerGetLost(Lua& lua) {
    const PlayerRef player = PlayerSelf(lua);
    const std::int32_t index = ReadPlayerLostIndex(lua);
    if (!player->LostCounters) return 0;
    if (index != 0)
        return index < player->LostCountersNum ? lua.PushInteger(player->LostCounters[index]) : 0;
    std::int32_t sum = 0;
    for (std::int32_t type = 0; type < player->LostCountersNum; ++type)
        sum = WrappingScoreSum(sum, player->LostCounters[type]);
    return lua.PushInteger(sum);
}

// PlayerClearLost (index): a counter, for 0 every one.
int PlayerClearLost(Lua& lua) {
    const PlayerRef player = PlayerSelf(lua);
    const std::int32_t index = ReadPlayerLostIndex(lua);
    if (!player->LostCounters) return 0;
    if (index == 0) {
        std::fill_n(player->LostCounters.get(), player->LostCountersNum, 0);
    } else if (index < player->LostCountersNum) {
        player->LostCounters[index] = 0;
    } else {
        return 0;
    }
    return lua.PushBoolean(true);
}

// PlayerSetDefeatTimer (seconds): a time whose ticks are no int is an argument error.
int PlayerSetDefeatTimer(Lua& lua) {
    const PlayerRef player = PlayerSelf(lua);
    std::int32_t ticks = 0;
    if (!lua.IsNumber(2) || !units::ScriptSecondsToTicks(lua.ToNumber(2), ticks))
        lua.RaiseArgumentError(1);
    player->DefeatTimeout = ticks;
    return 0;
}

int PlayerClearDefeatTimer(Lua& lua) {
    PlayerSelf(lua)->DefeatTimeout = -1;
    return 0;
}

template <std::uint32_t Flag>
int TestPlayerFlag(Lua& lua) {
    return lua.PushBoolean((PlayerSelf(lua)->Flags & Flag) != 0);
}

template <std::uint32_t Flag>
int SetPlayerFlag(Lua& lua) {
    PlayerSelf(lua)->Flags |= Flag;
    return 0;
}

int PlayerAddScore(Lua& lua) {
    const PlayerRef player = PlayerSelf(lua);
    if (!lua.IsNumber(2)) lua.RaiseArgumentError(1);
    player->ScoreAddition = WrappingScoreSum(player->ScoreAddition, lua.ToInteger(2));
    return 0;
}

int PlayerGetScore(Lua& lua) {
    const PlayerRef player = PlayerSelf(lua);
    return lua.PushInteger(WrappingScoreSum(player->ScoreAddition, player->KilledStat.Score));
}

// The methods in the order of the class table.
const ScriptMethod kPlayerMethods[] = {
    {"GetZoneObjects", &PlayerZoneQuery<ZoneObjectCollector, &PushObjectSetToLua>},
    {"GetObjectCountInZone", &PlayerZoneQuery<ZoneObjectCollector, &PushObjectCount>},
    {"GetUnitCountInZone", &PlayerZoneQuery<ZoneUnitCollector, &PushObjectCount>},
    {"GetEnemyCountInZone", &PlayerZoneQuery<ZoneEnemyCollector, &PushObjectCount>},
    {"GetObjectList", &PlayerGetObjectList},
    {"GetObjectCount", &PlayerGetObjectCount},
    {"GetActiveCount", &PlayerCountQuery<&IsActiveObject, false>},
    {"IsActivePresent", &PlayerCountQuery<&IsActiveObject, true>},
    {"GetUnitCount", &PlayerCountQuery<&IsFreeUnit, false>},
    {"IsUnitPresent", &PlayerCountQuery<&IsFreeUnit, true>},
    {"GetAllies", &PlayerTypeTableQuery<&Player::Allies>},
    {"GetVisibleEnemies", &PlayerTypeTableQuery<&Player::VisibleEnemies>},
    {"GetVisibleEnemyCount", &PlayerGetVisibleEnemyCount},
    {"GetVisibleNeutrals", &PlayerTypeTableQuery<&Player::VisibleNeutrals>},
    {"Spawn", &PlayerSpawn},
    {"GetLost", &PlayerGetLost},
    {"ClearLost", &PlayerClearLost},
    {"SetDefeatTimer", &PlayerSetDefeatTimer},
    {"ClearDefeatTimer", &PlayerClearDefeatTimer},
    {"IsDefeat", &TestPlayerFlag<player_flags::kDefeated>},
    {"IsWin", &TestPlayerFlag<player_flags::kWon>},
    {"Defeat", &SetPlayerFlag<player_flags::kDefeated>},
    {"Win", &SetPlayerFlag<player_flags::kWon>},
    {"AddScore", &PlayerAddScore},
    {"GetScore", &PlayerGetScore},
};

// t[i] = name and t[name] = i for the names of a table, under the field of the class table.
void SetPlayerNameTable(Lua& lua, const char* field, std::int32_t count,
                        const std::wstring& (*name)(std::int32_t)) {
    lua.CreateTable(count, count);
    for (std::int32_t i = 0; i < count; ++i) {
        lua.PushString(name(i));
        lua.RawSetI(i, -2);
        lua.PushInteger(i);
        lua.SetField(name(i), -2);
    }
    lua.SetField(field, -2);
}

} // namespace

void Player::RegisterLuaClass(Lua& lua) {
    const Lua::StackTopGuard guard(lua);
    lua.RegisterClass(L"Player", 4 + static_cast<int>(std::size(kPlayerMethods)));
    lua.RegisterFunction("__GetValue", &PlayerGetValue);
    lua.RegisterFunction("__SetValue", &PlayerSetValue);
    for (const ScriptMethod& method : kPlayerMethods)
        lua.RegisterFunction(method.name, method.function);
    SetPlayerNameTable(lua, "color", kPlayerColorCount, &GetPlayerColorName);
    SetPlayerNameTable(lua, "country", kCountryCount, &GetCountryName);
}

int Player::PushToLua(Lua& lua) {
    return lua.PushObject(this, L"Player") ? 1 : 0;
}

boost::intrusive_ptr<Player> Player::FromLua(Lua& lua, int index, int level) {
    return lua.ToObjectOf<Player>(index, level);
}

} // namespace objects
