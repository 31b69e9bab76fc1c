/*
 * Turns the "commands" of a spawn table into script orders. ReadList walks the array and hands
 * each table to ReadEntry, which takes the first pair, looks its key up for the spawner, reads the
 * value into a SpawnCommandValue and calls the key's maker. The maker picks the payload its order
 * class needs from that value. The key table ties these steps together, so the value kind of a row
 * must fill the fields that its maker reads. Stack guards restore the Lua stack on each way out.
 */
#include "Common/GameComponents/GameObjects/Orders/SpawnCommands.h"

#include <string>
#include <type_traits>

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFunctions.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Orders/ScriptOrderIds.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/ScriptEvents/Event.h"

namespace objects::spawn_commands {

// One carrier for all value kinds: a reader sets only the fields of its kind, and the others keep
// their defaults. For ValueKind::Any nothing is set, so Target stays empty.
struct SpawnCommandValue {
    math::vec3 Point;
    GameObjectPtr Target;
    std::wstring Name;
    scripts::EventPtr Event;
};

namespace {

namespace ids = script_order_ids;

// The leaf id an object must have for "dock" to accept it.
constexpr int kSpawnHarborLeafId = 7;
// The bits 0x1 and 0x2 together, 0x3. FindKey tests a single bit against this mask, so a row with
// kPlayerSpawner (0x2) gives 0 for Spawner::Object (0x1) and stays hidden from it.
constexpr std::uint8_t kBothSpawners =
    static_cast<std::uint8_t>(Spawner::Object) | static_cast<std::uint8_t>(Spawner::Player);
constexpr std::uint8_t kPlayerSpawner = static_cast<std::uint8_t>(Spawner::Player);

// Each payload as the key's value gives it: a move goes straight there (no spread).
MovePayload SpawnPayload(const SpawnCommandValue& v, MovePayload*) {
    return {v.Point, 0.0f};
}
PositionPayload SpawnPayload(const SpawnCommandValue& v, PositionPayload*) {
    return {v.Point};
}
DislocationPayload SpawnPayload(const SpawnCommandValue& v, DislocationPayload*) {
    return {v.Point};
}
NoPayload SpawnPayload(const SpawnCommandValue&, NoPayload*) {
    return {};
}
ObjectPayload SpawnPayload(const SpawnCommandValue& v, ObjectPayload*) {
    return {v.Target};
}
GroupNamePayload SpawnPayload(const SpawnCommandValue& v, GroupNamePayload*) {
    return {v.Name};
}
EventPayload SpawnPayload(const SpawnCommandValue& v, EventPayload*) {
    return {v.Name, v.Event};
}

// A script order of the class; classes of a fixed id keep their own.
template <class SpawnOrder>
GameObjectCommandPtr MakeSpawnOrder(std::int32_t commandId, const SpawnCommandValue& value) {
    using Payload = typename SpawnOrder::PayloadType;
    // The null pointer is never read; its type alone selects the SpawnPayload overload, since
    // functions cannot be overloaded by return type. An order class with another payload needs an
    // overload of its own before it can be put in the table.
    Payload payload = SpawnPayload(value, static_cast<Payload*>(nullptr));
    // Classes with a fixed id have no constructor that takes one, so commandId is ignored for
    // them. Either constructor may throw on a refused target, and nothing here catches it.
    if constexpr (OrderTraits<SpawnOrder>::kId == order_table::kIdFromCaller) {
        return GameObjectCommandPtr(
            new SpawnOrder(commandId, std::move(payload), order_types::kScript));
    } else {
        return GameObjectCommandPtr(new SpawnOrder(std::move(payload), order_types::kScript));
    }
}

// "disconnect" and "undock" both make a ConnectCommand with the disconnect id and no target; they
// differ only in who knows them. "dock" makes the same class with the connect id and a harbor.
// Keys of one name would be resolved to the first row that the spawner knows.
const std::vector<SpawnCommandKey> kSpawnCommandKeys = {
    {"dislocation", &MakeSpawnOrder<ChangeDislocationCommand>, ids::kMove, ValueKind::Position,
     kBothSpawners},
    {"assault", &MakeSpawnOrder<AssaultCommand>, ids::kAssault, ValueKind::Position, kBothSpawners},
    {"unload", &MakeSpawnOrder<UnloadAllCommand>, ids::kUnloadAll, ValueKind::Any, kBothSpawners},
    {"unload_all", &MakeSpawnOrder<UnloadAllScriptCommand>, ids::kUnloadAll, ValueKind::Any,
     kBothSpawners},
    {"unload_to", &MakeSpawnOrder<UnloadToCommand>, ids::kUnloadTo, ValueKind::Position,
     kBothSpawners},
    {"change_group", &MakeSpawnOrder<ChangeGroupCommand>, OrderTraits<ChangeGroupCommand>::kId,
     ValueKind::GroupName, kPlayerSpawner},
    {"change_cargo_group", &MakeSpawnOrder<ChangeCargoGroupCommand>,
     OrderTraits<ChangeCargoGroupCommand>::kId, ValueKind::GroupName, kPlayerSpawner},
    {"attack_place", &MakeSpawnOrder<AttackPlaceCommand>, ids::kAttackPlace, ValueKind::Position,
     kBothSpawners},
    {"disconnect", &MakeSpawnOrder<ConnectCommand>, ids::kDisconnect, ValueKind::Any,
     kBothSpawners},
    {"die", &MakeSpawnOrder<DieCommand>, ids::kDie, ValueKind::Any, kBothSpawners},
    {"disappear", &MakeSpawnOrder<DisappearCommand>, ids::kDie, ValueKind::Any, kBothSpawners},
    {"dock", &MakeSpawnOrder<ConnectCommand>, ids::kConnect, ValueKind::HarborId, kPlayerSpawner},
    {"undock", &MakeSpawnOrder<ConnectCommand>, ids::kDisconnect, ValueKind::Any, kPlayerSpawner},
    {"set_event", &MakeSpawnOrder<SetEventCommand>, OrderTraits<SetEventCommand>::kId,
     ValueKind::EventTable, kBothSpawners},
};

// Relative indices shift with each push, so they are fixed before anything is pushed. With 5
// values on the stack, -1 becomes 5 + (-1) + 1 = 5; an index that is not negative passes through.
int AbsoluteSpawnIndex(const Lua& lua, int index) {
    return index < 0 ? lua.GetTop() + index + 1 : index;
}

// {name = non-empty string, data = value}: the event holds data, or true without it.
bool ReadSpawnEventTable(Lua& lua, int index, SpawnCommandValue& value) {
    // The index must be absolute, because the GetField calls push values. On false, Name may
    // already be written; ReadEntry then drops the whole value.
    if (!lua.IsTable(index)) return false;
    Lua::StackTopGuard guard(lua);
    lua.GetField("name", index);
    if (!lua.IsString(-1)) return false;
    value.Name = lua.ToString(-1);
    if (value.Name.empty()) return false;
    lua.GetField("data", index);
    // Only nil counts as absent: a data of false is kept as the event's value.
    value.Event = lua.IsNil(-1) ? new scripts::Event() : new scripts::Event(lua, -1);
    return true;
}

// The object of the id when it is a harbor; the null object's failure for an id no object has.
bool ReadSpawnHarbor(Lua& lua, int index, SpawnCommandValue& value) {
    if (!lua.IsNumber(index)) return false;
    // There is no test for an empty pointer: an unknown id gives the null object, whose failure
    // leaves ReadEntry and ReadList as an exception. Orders appended before that entry stay in the
    // caller's list. An object of another kind only returns false, so its entry is passed over.
    const map::MapObjectPtr object = map::GameMap::Instance().GetObject(lua.ToInteger(index));
    if (object->GetLeafId() != kSpawnHarborLeafId) return false;
    value.Target = AsGameObject(object);
    return true;
}

// The value at the index as the kind takes it; false when it is not.
bool ReadSpawnValue(Lua& lua, int index, ValueKind kind, SpawnCommandValue& value) {
    switch (kind) {
        case ValueKind::Any:
            return true;
        case ValueKind::Position:
            return scripts::ReadPosition(lua, index, value.Point);
        case ValueKind::GroupName:
            if (!lua.IsString(index)) return false;
            value.Name = lua.ToString(index);
            return true;
        case ValueKind::HarborId:
            return ReadSpawnHarbor(lua, index, value);
        case ValueKind::EventTable:
            return ReadSpawnEventTable(lua, index, value);
    }
    // Reached only for a kind outside the enumerators above.
    return false;
}

} // namespace

const std::vector<SpawnCommandKey>& Keys() {
    return kSpawnCommandKeys;
}

// The result points into the constant table, so the caller neither frees it nor has to copy it.
const SpawnCommandKey* FindKey(const std::string& key, Spawner spawner) {
    for (const SpawnCommandKey& entry : kSpawnCommandKeys) {
        if ((entry.spawners & static_cast<std::uint8_t>(spawner)) != 0 && key == entry.key)
            return &entry;
    }
    return nullptr;
}

GameObjectCommandPtr ReadEntry(Lua& lua, int entryIndex, Spawner spawner) {
    // Called from ReadList with -1 and 4 values on the stack, entry is 4. PushNil and Next then
    // leave the key at 5 and its value at 6, so -2 is the key and GetTop() the value.
    const int entry = AbsoluteSpawnIndex(lua, entryIndex);
    if (!lua.IsTable(entry)) return nullptr;
    Lua::StackTopGuard guard(lua);
    lua.PushNil();
    // For an empty table Next pushes nothing, so there is no pair to read.
    if (!lua.Next(entry)) return nullptr;
    // Only a string key names an order; a number key is passed over without converting it
    // (that would confuse the traversal).
    if (!lua.IsString(-2)) return nullptr;
    const SpawnCommandKey* key = FindKey(lua.ToAnsiString(-2), spawner);
    if (key == nullptr) return nullptr;
    SpawnCommandValue value;
    // GetTop() gives the value's absolute index, which the readers need because they push onto the
    // stack themselves.
    if (!ReadSpawnValue(lua, lua.GetTop(), key->value, value)) return nullptr;
    return key->make(key->commandId, value);
}

void ReadList(Lua& lua, int tableIndex, Spawner spawner, std::vector<GameObjectCommandPtr>& out) {
    const int table = AbsoluteSpawnIndex(lua, tableIndex);
    if (!lua.IsTable(table)) return;
    Lua::StackTopGuard guard(lua);
    for (int i = 1;; ++i) {
        lua.RawGetI(i, table);
        const bool isTable = lua.IsTable(-1);
        // For {{die = true}, 5, {disappear = true}} the Object spawner steps over the 5 and gives
        // two orders; the Player spawner stops there and gives one.
        if (lua.IsNil(-1) || (!isTable && spawner == Spawner::Player)) break;
        if (isTable) {
            if (GameObjectCommandPtr order = ReadEntry(lua, -1, spawner)) out.push_back(order);
        }
        // ReadEntry has removed its own key and value, so this drops just the element; without it
        // the stack would grow with each entry. After a break the guard removes the last element.
        lua.Pop(1);
    }
}

} // namespace objects::spawn_commands
