/*
 * Looks up the map zone that a script argument stands for. Both public functions share the same
 * lookup and differ in how they treat a miss: GetZoneArg throws, ReadZoneArg returns null.
 */
#include "Common/GameComponents/Map/ZoneArg.h"

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFunctions.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/Zone.h"

namespace scripts {

namespace {

const map::Zone* FindZoneArg(Lua& lua, int index) {
    map::GameMap& gameMap = map::GameMap::Instance();
    // The string test comes first and settles the matter: a name that matches no zone is not tried
    // again as an id.
    if (lua.IsString(index)) return gameMap.FindZone(lua.ToString(index));
    // NaN would round to the id 0: a number that is no finite id names no zone.
    double id = 0.0;
    if (ReadFiniteNumber(lua, index, id)) return gameMap.GetZones().GetZone(lua.ToInteger(index));
    return nullptr;
}

} // namespace

const map::Zone& GetZoneArg(Lua& lua, int index) {
    const map::Zone* zone = FindZoneArg(lua, index);
    if (zone == nullptr) throw COMMON_FAILURE(L"Incorrect ZoneName");
    return *zone;
}

const map::Zone* ReadZoneArg(Lua& lua, int index) {
    const map::Zone* zone = FindZoneArg(lua, index);
    return zone != nullptr && !zone->Leaves.empty() ? zone : nullptr;
}

} // namespace scripts
