#pragma once
// The orders a spawn table's "commands" give: one key per order, shared by the global "Spawn"
// and the player's reinforcement "Spawn". Each entry of a "commands" array is a table of one
// pair, {key = value}; its first pair (in the table's traversal order) selects the order.
//
//   std::vector<objects::GameObjectCommandPtr> orders;
//   objects::spawn_commands::ReadList(lua, tableIndex, objects::spawn_commands::Spawner::Object,
//                                     orders);
#include <cstdint>
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/GameObjectCommand.h"

class Lua;

namespace objects::spawn_commands {

// Who reads the commands. The global "Spawn" reads its array up to the first nil and passes
// over entries that are no table; the player's reads while the entries are tables.
enum class Spawner : std::uint8_t { Object = 0x1, Player = 0x2 };

// What a key's value must be for an order to be made.
enum class ValueKind {
    Any,       // anything: the order has no payload
    Position,  // a way point name or a point (scripts::ReadPosition)
    GroupName, // a string
    HarborId,  // the id of a harbor on the map
    EventTable // {name = non-empty string, data = any value (true when nil)}
};

// The payload an entry's value gives, read by the key's value kind.
struct SpawnCommandValue;

// One key: the order class it makes (its maker), the order's command id, the value it takes
// and the spawns that know it (a mask of Spawner bits).
struct SpawnCommandKey {
    const char* key;
    GameObjectCommandPtr (*make)(std::int32_t commandId, const SpawnCommandValue& value);
    std::int32_t commandId;
    ValueKind value;
    std::uint8_t spawners;
};

// The keys, in the order the spawns document them.
const std::vector<SpawnCommandKey>& Keys();
// The key of that name the spawner knows; null for any other.
const SpawnCommandKey* FindKey(const std::string& key, Spawner spawner);

// The order of the entry table at the stack index (origin: a script), or null when the entry
// is empty, its key is unknown to the spawner or its value is not what the key takes. A
// "dock" with an id that names no object throws the null object's failure. The stack is left
// as it was.
GameObjectCommandPtr ReadEntry(Lua& lua, int entryIndex, Spawner spawner);

// Appends the orders of the "commands" array at the stack index, in array order, following
// the spawner's loop rule; entries that give no order are passed over. Nothing when the value
// is no table.
void ReadList(Lua& lua, int tableIndex, Spawner spawner, std::vector<GameObjectCommandPtr>& out);

} // namespace objects::spawn_commands
