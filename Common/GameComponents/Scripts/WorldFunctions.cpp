// The object globals that query the world: die events, the terrain, sounds and music, the game
// clock, random points, groups, way points, the map's size, zones and players.
#include <cmath>
#include <string>

#include "Common/BaseComponents/Common/Exception.h"

#include "Common/BaseComponents/FileSystem/NameBelowFolder.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFunctions.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/Engine/Sound/SoundManager.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/Cell.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/Zone.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "Common/GameComponents/Scripts/ObjectFunctions.h"
#include "Common/GameComponents/Scripts/WayPoint.h"

namespace scripts {

namespace {

constexpr std::int32_t kWaterTerrain = 9;
// Candidates GetRandomRadiusPoint tries before it gives up.
constexpr int kRandomPointTries = 11;
constexpr int kMusicChannel = 1;

// Argument 1 as a non-empty string.
std::wstring ReadName(Lua& lua) {
    if (!lua.IsString(1)) lua.RaiseArgumentError(1);
    std::wstring name = lua.ToString(1);
    if (name.empty()) lua.RaiseArgumentError(1);
    return name;
}

int PushPlayer(Lua& lua, const boost::intrusive_ptr<objects::Player>& player) {
    return player && player->Id != 0 ? player->PushToLua(lua) : 0;
}

} // namespace

// SetupDieEvent (object or id, event name): the event the object raises, with its id, when it
// dies; any other first value does nothing.
int SetupDieEvent(Lua& lua) {
    if (lua.GetTop() < 2 || !lua.IsString(2)) lua.RaiseArgumentError(1);
    objects::GameObjectPtr object;
    if (lua.IsNumber(1)) {
        object = objects::AsGameObject(map::GameMap::Instance().GetObject(lua.ToInteger(1)));
    } else if (lua.IsUserData(1)) {
        object = objects::GameObject::FromLua(lua, 1, 1);
    }
    if (object && object->Id != 0) object->DieEventName = lua.ToString(2);
    return 0;
}

// GetTerrainPoint (point, [not below sea level]): {x, ground height, z}.
int GetTerrainPoint(Lua& lua) {
    math::vec3 point;
    const int taken = RequirePoint(lua, 1, point);
    map::GameMap& map = map::GameMap::Instance();
    if (!map.GetGridMap().HasCells()) throw COMMON_FAILURE(L"The map has no cells");
    float height = map.GetCellHeight(point);
    if (lua.ToBoolean(1 + taken) && height < 0.0f) height = 0.0f;
    return PushPoint(lua, point.x, height, point.z);
}

// GetTerrainType (point)
int GetTerrainType(Lua& lua) {
    math::vec3 point;
    RequirePoint(lua, 1, point);
    return lua.PushInteger(map::GameMap::Instance().GetTerrainType(point));
}

// PlaySound (scheme, point)
int PlaySound(Lua& lua) {
    const std::wstring scheme = ReadName(lua);
    math::vec3 point;
    RequirePoint(lua, 2, point);
    SoundManager::Instance().PlayAt(point, scheme);
    return 0;
}

// PlaySound2D (scheme)
int PlaySound2D(Lua& lua) {
    SoundManager::Instance().PlayInterface(ReadName(lua), SoundManager::InterfaceMode::Replace);
    return 0;
}

// PlayMusic (file name): a file of the game's folders only, as the state's script loaders take.
int PlayMusic(Lua& lua) {
    const std::wstring name = ReadName(lua);
    poly::CheckGameFolderPath(name);
    SoundManager::Instance().PlayMusic(kMusicChannel, name, SoundManager::ChannelVolume);
    return 0;
}

// GetGameTime (): seconds.
int GetGameTime(Lua& lua) {
    const GameTimer& timer = GameTimer::Instance();
    return lua.PushNumber(static_cast<float>(timer.GetTick()) * timer.GetSecondsPerTick());
}

// GetGameEpoch (): the clock's base tick.
int GetGameEpoch(Lua& lua) {
    return lua.PushNumber(GameTimer::Instance().GetBaseTick());
}

// GetRandomRadiusPoint (point, radius): a point of the map within the radius, at the ground's
// height (the sea's over water), drawn from the game generator; nothing when the point lies
// outside the map or no draw fell inside it.
int GetRandomRadiusPoint(Lua& lua) {
    map::GameMap& map = map::GameMap::Instance();
    math::vec3 point;
    const int taken = ReadPoint(lua, 1, point);
    float radius = 0.0f;
    if (taken == 0 || !map.IsInside(point) || !ReadFiniteNumber(lua, 1 + taken, radius)) return 0;
    math::RandomGenerator& random = math::GetGameRandom();
    for (int attempt = 0;; ++attempt) {
        const float r = random.NextFloat(radius);
        const float a = random.NextSignedFloat(math::PI);
        if (attempt == kRandomPointTries) return 0;
        math::vec3 candidate(point.x + std::cos(a) * r, point.y, point.z + std::sin(a) * r);
        if (!map.IsInside(candidate)) continue;
        if (const map::Cell* cell = map.GetGridMap().PeekCellAtPoint(candidate)) {
            candidate.y = cell->GetTerrainType() == kWaterTerrain
                              ? map::MapInfo::Instance().SeaLevel()
                              : cell->GetHeight();
        }
        return PushPoint(lua, candidate);
    }
}

// GetGroup (name): the group, or nothing.
int GetGroup(Lua& lua) {
    if (!lua.IsString(1)) lua.RaiseArgumentError(1);
    const boost::intrusive_ptr<Group> group =
        managers::GroupManager::Instance().Find(lua.ToString(1));
    return group ? group->PushToLua(lua) : 0;
}

// GetWaypoint (name): its point, or nothing (also for a name that is no string).
int GetWaypoint(Lua& lua) {
    if (!lua.IsString(1)) return 0;
    const WayPoint* wayPoint = managers::WayPointManager::Instance().Find(lua.ToString(1));
    return wayPoint != nullptr ? PushPoint(lua, wayPoint->Coords) : 0;
}

// GetMapSize ()
int GetMapSize(Lua& lua) {
    return lua.PushNumber(map::MapInfo::Instance().MapSize());
}

// GetZoneId (name): the zone's id, or nothing.
int GetZoneId(Lua& lua) {
    if (!lua.IsString(1)) lua.RaiseArgumentError(1);
    const std::int32_t id = map::GameMap::Instance().GetZones().GetZoneId(lua.ToString(1));
    return id >= 0 ? lua.PushInteger(id) : 0;
}

// GetPlayer (id or name): the player, or nothing.
int GetPlayer(Lua& lua) {
    const managers::ObjectManager& manager = managers::ObjectManager::Instance();
    if (lua.IsNumber(1)) return PushPlayer(lua, manager.GetPlayer(lua.ToInteger(1)));
    if (lua.IsString(1)) return PushPlayer(lua, manager.GetPlayerByName(lua.ToString(1)));
    lua.RaiseArgumentError(1);
}

// GetCurrentPlayer (): the null player when none is set.
int GetCurrentPlayer(Lua& lua) {
    return managers::ObjectManager::Instance().GetCurrentPlayer()->PushToLua(lua);
}

} // namespace scripts
