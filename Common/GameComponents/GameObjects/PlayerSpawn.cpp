#include "Common/GameComponents/GameObjects/PlayerSpawn.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <boost/format.hpp>
#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFunctions.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/Sound/SoundManager.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/SpawnCommands.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Reinforcements.h"
#include "Common/GameComponents/GameObjects/Units/UnitGroup.h"

namespace objects {

namespace {

using SpawnOrder = Player::SpawnItem;

// No spawn is ordered while this many objects are in play.
constexpr std::int32_t kSpawnObjectLimit = 4000;

constexpr int kReinforcementArgument = 2;
constexpr int kSpawnNameArgument = 3;
constexpr int kOptionsArgument = 4;

// The lists of argument 2: a table gives the lists of its values in traversal order, a string
// the one list. A value whose text is empty, and any other argument, is no name.
std::vector<ReinforcementDesc> ReadReinforcementLists(Lua& lua) {
    std::vector<ReinforcementDesc> units;
    const auto appendList = [&lua, &units](int index) {
        const std::wstring name = lua.ToString(index);
        if (name.empty()) lua.RaiseError("Incorrect ReinfName", 1);
        const std::vector<ReinforcementDesc>& list =
            managers::ObjectManager::Instance().FindReinforcements(name).ReinforcementList;
        units.insert(units.end(), list.begin(), list.end());
    };
    if (lua.IsTable(kReinforcementArgument)) {
        lua.PushNil();
        while (lua.Next(kReinforcementArgument)) {
            appendList(lua.GetTop());
            lua.Pop(1);
        }
    } else if (lua.IsString(kReinforcementArgument)) {
        appendList(kReinforcementArgument);
    } else {
        lua.RaiseError("Incorrect ReinfName", 1);
    }
    return units;
}

// options[field], when present and not nil: a group's name, or a group whose name is taken
// (anything else is "incorrect object"). No guard of the stack top here: it would drop the
// message of the Lua error on its way out.
void ReadSpawnGroupName(Lua& lua, int options, const char* field, std::wstring& name) {
    lua.GetField(field, options);
    const int value = lua.GetTop();
    if (lua.IsString(value)) {
        name = lua.ToString(value);
    } else if (!lua.IsNil(value)) {
        name = UnitGroup::FromLua(lua, value, 1)->GetGroupName();
    }
    lua.Pop(1);
}

// options[field] present, not nil and false clears the bit.
void ReadSpawnSelectable(Lua& lua, int options, const char* field, std::uint32_t bit,
                         SpawnOrder& order) {
    const Lua::StackTopGuard guard(lua);
    lua.GetField(field, options);
    if (!lua.IsNil(-1) && !lua.ToBoolean(-1)) order.Flags &= ~bit;
}

// "spread": a finite number above 0 spreads the units.
void ReadSpawnSpread(Lua& lua, int options, SpawnOrder& order) {
    const Lua::StackTopGuard guard(lua);
    lua.GetField("spread", options);
    float spread = 0.0f;
    if (scripts::ReadFiniteNumber(lua, lua.GetTop(), spread) && spread > 0.0f) {
        order.Flags |= SpawnOrder::kHasSpread;
        order.Spread = spread;
    }
}

// "commands": the orders of its entries, read while they are tables.
void ReadSpawnOrderCommands(Lua& lua, int options, SpawnOrder& order) {
    lua.GetField("commands", options);
    spawn_commands::ReadList(lua, lua.GetTop(), spawn_commands::Spawner::Player, order.Commands);
    lua.Pop(1);
    if (!order.Commands.empty()) order.Flags |= SpawnOrder::kHasCommands;
}

void ReadSpawnOptions(Lua& lua, int options, SpawnOrder& order) {
    ReadSpawnGroupName(lua, options, "group", order.GroupName);
    ReadSpawnGroupName(lua, options, "cargo_group", order.CargoGroupName);
    ReadSpawnSelectable(lua, options, "selectable", SpawnOrder::kUnitsSelectable, order);
    ReadSpawnSelectable(lua, options, "cargo_selectable", SpawnOrder::kCargoSelectable, order);
    ReadSpawnSpread(lua, options, order);
    ReadSpawnOrderCommands(lua, options, order);
}

} // namespace

int PlayerSpawn(Lua& lua) {
    const boost::intrusive_ptr<Player> player = Player::FromLua(lua, 1, 1);
    if (player->AllianceId == 0) return 0;
    const std::int32_t active = managers::ObjectManager::Instance().ActiveObjectCount;
    if (active >= kSpawnObjectLimit) {
        debug::Log(boost::wformat(L"Lua:Spawn(): too many units (%d)!") % active);
        return 0;
    }
    if (lua.GetTop() < kSpawnNameArgument || !lua.IsString(kSpawnNameArgument))
        lua.RaiseArgumentError(1);
    const std::wstring spawnName = lua.ToString(kSpawnNameArgument);
    const std::vector<Player::SpawnPair>& pairs = player->FindSpawn(spawnName)->Spawns;
    if (pairs.empty()) lua.RaiseError("Incorrect SpawnName", 1);
    const math::vec3 place = pairs.front().Spawn;

    std::vector<ReinforcementDesc> units = ReadReinforcementLists(lua);
    if (units.empty()) return 0;
    if (player->Flags & player_flags::kCurrent)
        SoundManager::Instance().PlayAt(place, L"reinforcement");

    const boost::intrusive_ptr<SpawnOrder> order(new SpawnOrder);
    order->Reinforcement = std::move(units);
    order->SpawnName = spawnName;
    if (lua.IsTable(kOptionsArgument)) ReadSpawnOptions(lua, kOptionsArgument, *order);
    player->SetEventPosition(place);
    player->Spawns.push_back(order);
    return lua.PushBoolean(true);
}

} // namespace objects
